#pragma once
#include "AdoConnection.h"
#include "FrmDict.h"

#include <QDialog>
#include <memory>
#include <vector>

class TXButton;
class TXCheckBox;
class TXEdit;
class TXGroupBox;
class TXLabel;
class TXMemo;
class TXPageControl;
class TXRadioButton;

// The hints of the connection buttons.
extern const QString DataBindFileHint;      // kinds 0 and 2
extern const QString DataBindConnHint;      // kind 1

// The connection strings of the workbook tries and the initial texts of the data-link dialog.
QString JetExcelConnectionString(const QString &file, bool excel8);
QString OdbcExcelConnectionString(const QString &file);
// The data-link dialog: an input box preset with the text; cancelling gives the preset back.
QString EditConnectionString(const QString &initial);

// The sample workbook that ships beside the program, and the one the detection opens.
extern const QString TestWorkbookName;
// A bound workbook as stored, perhaps as a Windows path: when the file is missing and it is the
// sample workbook, the copy beside the program; any other path as it stands.
QString LocateBoundWorkbook(const QString &file);

// One try of the detection: connect, list the tables, open the first; 1 when that worked, else -1.
int TryExcelConnection(TAdoConnection *connection, TAdoQuery *query, QStringList *tables, bool bracketed);
// Which provider opens workbooks here: 1, 2 or 3 by the try that worked first; -1 when the file is
// missing or nothing opens it.
int DetectExcelConnection(const QString &fileName);

// "新建数据库联接": kind, title and connection of a new source, tested before it is saved.
class TFrmNewConns : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNewConns(QWidget *owner = nullptr);

    TXGroupBox *GroupBox1;          // 数据源类型
    TXRadioButton *Rb1, *Rb6, *Rb2, *Rb3, *Rb4, *Rb5;
    TXLabel *XLabel1, *XLabel2;
    TXEdit *XEdit1;                 // title
    TXEdit *XEdit2;                 // path or connection string (read-only)
    TXLabel *MsgLbl;
    TXButton *XBitBtn1;             // 选择连接
    TXButton *BtnSave;              // 确定
    TXButton *BtnClose;             // 取消

    bool Confirmed = false;
    int Kind = -1;                  // 0 Excel, 1 connection string, 2 CSV
    TAdoConnection TestConnection;

    void FormCreate();
    void Rb1Click();
    void Rb2Click();
    void XBitBtn1Click();
    void XBitBtn2Click();
    void XBitBtn5Click();
};

// "Sql编辑": the read and write statements of a source.
class TConnsSqlEdit_Frm : public QDialog {
    Q_OBJECT
public:
    explicit TConnsSqlEdit_Frm(QWidget *owner = nullptr);

    TXPageControl *PageControl1;
    TXCheckBox *cb_ReadSql;
    TXMemo *ReadSqlMemo;
    TXCheckBox *cb_WriteSQL;
    TXCheckBox *Cb_WriteSqlTrans;
    TXCheckBox *CB_BOSAVEWRITESQLERROR;
    TXButton *XButton1, *XButton2, *XButton3;
    TXMemo *WriteSqlMemo;

    void XButton1Click();
    void XButton2Click();
    void XButton3Click();

private:
    static void CopyPlaceholder(const QString &placeholder);
};

// "外部数据源设置": lists, creates, renames, re-points and deletes the rows of PP_DataBind, over the
// shared DataBindQuery.
class TFrmDataBinds : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDataBinds(QWidget *owner = nullptr);
    ~TFrmDataBinds() override;

    TDictGrid *DBGrid1;
    TXLabel *XLabel1, *XLabel2;
    TXEdit *XEdit1;                 // title
    TXEdit *XEdit2;                 // path or connection string (read-only)
    TXButton *BtnNew, *BtnEdit, *BtnDel, *XBitBtn1, *BtnClose;
    TXButton *SqlEditBtn;           // hidden
    TXButton *Button1;              // hidden

    void FormCreate();
    void MainAqr1AfterOpen();
    void MainAqr1AfterScroll();
    void XBitBtn2Click();           // 新建
    void Btn2Click();               // 修改标题
    void XBitBtn1Click();           // 选择连接
    void XBitBtn3Click();           // 删除
    void XBitBtn5Click();           // 关闭
    void SqlEditBtnClick();
    void Button1Click();

    // The value as the window shows it (passwords hidden).
    static QString ShownValue(const QString &value);
    // The stored value of the current row (the edit shows it masked).
    QString CurrentValue() const;

private:
    bool OpenList(bool withSemicolon);
    QString CurrentText(const QString &fieldName) const;
    // Runs an update of the current row, reloads and returns to it; a failure is shown.
    void RunRowUpdate(const QString &sql, const TSqlParams &params);
    void ShowCurrentRow();

    std::vector<std::unique_ptr<TDataSetEventHook>> FHooks;
    QString FValue;                 // the real value behind XEdit2
};
