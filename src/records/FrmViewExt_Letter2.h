#pragma once
#include "FireBirdDb.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

class QLabel;
class QStatusBar;
class TIntEdit;
class TWenkDbGrid;
class TXButton;
class TXCheckBox;
class TXComboBox;
class TXDateTimePicker;
class TXEdit;
class TXGroupBox;
class TXLabel;

// The range of a batch delete: every waybill row, or the record numbers from and to.
struct TDeleteRange {
    bool All = true;
    qint64 From = 0;
    qint64 To = 0;
};

// The waybill rows of this program as text: filter by one field, by date and by number, export,
// copy, reprint the stored page of a row, delete, and give rows a new waybill number.
class TFrmViewExt_Letter2 : public QDialog {
    Q_OBJECT
public:
    // Longest waybill number this window writes.
    static constexpr int MaxNumberLength = 50;
    // Rows shown when the window opens.
    static constexpr int OpeningRows = 1000;

    explicit TFrmViewExt_Letter2(QWidget *owner = nullptr);
    ~TFrmViewExt_Letter2() override;

    TWenkDbGrid *DBGrid1;
    TXGroupBox *GroupBox1;          // "查询项"
    TXCheckBox *CheckBox1;          // "基本查询"
    TXComboBox *ComboBox1;          // the field
    TXEdit *Edit1;                  // the text ("查询条件")
    TXCheckBox *CheckBox4;          // "模糊查询"
    TXCheckBox *CheckBox2;          // "日期范围"
    TXDateTimePicker *DateTimePicker1;
    TXDateTimePicker *DateTimePicker2;
    TXCheckBox *CheckBox3;          // "打印编号"
    TIntEdit *IntEdit1;
    TIntEdit *IntEdit2;
    TXButton *BtnQuery;             // "查询"
    TXButton *BtnThisMonth;         // "本月"
    TXButton *BtnLastMonth;         // "上月"
    TXButton *BtnShowAll;           // "显示全部数据"
    TXButton *BtnPrint;             // "打印"
    TXButton *BtnEditSN;            // "修改单号"
    TXButton *BtnBatchEditSN;       // "批量修改单号"
    TXButton *BtnExport;            // "导出到Excel"
    TXButton *BtnDelete;            // "删除"
    TXButton *BtnBatchDelete;       // "批量删除"
    QAction *CopyAction;            // "复制到剪贴板(不含操作员)"
    TXLabel *LabelCount;
    QStatusBar *StatusBar1;

    // The range dialog of the batch delete (TAutoDel_Frm, "批量删除" by default); false when it was
    // left without confirming.
    std::function<bool(TDeleteRange &range)> AskDeleteRange;

    // The field list: captions as the combo box shows them and the column each stands for.
    const QStringList &FieldCaptions() const { return FFieldCaptions; }
    const QList<int> &FieldColumns() const { return FFieldColumns; }
    TFireBirdQuery *ListQuery() const { return FListQuery; }
    // The rows of this program, newest first.
    static QString BaseSql();
    // The statement the window opens with: the newest OpeningRows of them.
    static QString OpeningSql();

    void BtnQueryClick();
    void BtnThisMonthClick();
    void BtnLastMonthClick();
    void BtnShowAllClick();
    void BtnPrintClick();
    void BtnEditSNClick();
    void BtnBatchEditSNClick();
    void BtnExportClick();
    void BtnDeleteClick();
    void BtnBatchDeleteClick();
    void CopyActionClick();

private:
    void BuildFieldList();
    bool OpenList(const QString &sql, const TSqlParams &params = {});
    void ReopenList();
    void ReopenOnRow(qint64 id);
    void SetupColumns();
    // Stores a new number (cut to the longest allowed) and logs it when the update went through.
    void SaveNumber(qint64 id, const QString &oldNumber, const QString &newNumber);
    void SetMonth(int monthsBack);

    TFireBirdQuery *FListQuery = nullptr;
    TFireBirdQuery *FRowQuery = nullptr;
    QString FListSql;
    TSqlParams FListParams;
    QStringList FFieldCaptions;
    QList<int> FFieldColumns;
};
