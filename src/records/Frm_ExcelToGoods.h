#pragma once
#include "ExcelToDbInfo.h"
#include "XStandard.h"

#include <QDialog>
#include <QList>

class QLabel;
class TIntEdit;
class TPNGButton;
class TWenkDataSet;
class TXScrollBox;

// A combo box of sheet columns that carries the import target it maps.
class TExcelComboBox : public TXComboBox {
    Q_OBJECT
public:
    explicit TExcelComboBox(QWidget *owner = nullptr) : TXComboBox(owner) {}
    TExcelToDbInfo Info;
};

// Imports the rows of one worksheet into one table by a column mapping the user sets up. The goods
// import; subclasses change the targets, the statements and the duplicate caption.
class TExcelToGoods_Frm : public QDialog {
    Q_OBJECT
public:
    explicit TExcelToGoods_Frm(QWidget *owner = nullptr);
    ~TExcelToGoods_Frm() override;
    // Calls the virtual set-up once the subclass is complete.
    void Initialize();

    QLabel *XLabel1;
    TXEdit *XEdit1;                 // the workbook's path
    TPNGButton *PNGButton2;         // "选择模版文件"
    TXComboBox *XComboBox1;         // sheets
    TXScrollBox *XScrollBox1;
    QWidget *MappingPanel;          // the scroll box's content: the mapping rows
    TXRadioGroup *XRadioGroup1;     // "插入 " / "忽略"
    TIntEdit *IntEdit1;             // value for invalid numbers
    TXButton *XButton1;             // "导入数据"
    TXButton *XButton2;             // "关闭"

    QList<TExcelToDbInfo> Targets;
    QList<TExcelComboBox *> MappingBoxes;
    QString DuplicateSql;           // one parameter: the text compared with DuplicateField
    QString DuplicateField;         // the target the duplicate check compares
    QString InsertHead;
    QString ValuesHead;
    QString WholeSql;               // never set here
    bool WithAppId = true;

    QString WorkbookPath() const { return FPath; }
    TWenkDataSet *SheetData() const { return FSheetData; }

    void PNGButton2Click();
    void XComboBox1Change();
    void XButton1Click();
    void ClearImportLists();
    void FillColumnNames(TExcelComboBox *box);
    // Opens a workbook as the file dialog would have chosen it.
    bool OpenWorkbookFile(const QString &path);

    virtual void BuildTargets();
    virtual void SetImportSql();
    virtual void SetDuplicateCaption();

protected:
    // The target of a configured caption: its text in PP_CONFIG, else the built-in one.
    static TExcelToDbInfo GoodsTarget(const char *fieldName, int captionId, const char *caption, int kind,
                                      bool required);

private:
    QString FPath;
    TWenkDataSet *FSheetData = nullptr;
    QList<QLabel *> FMappingLabels;
};

// Opens the goods import modally and frees it.
void ShowExcelToGoods(QWidget *owner);
