#pragma once
#include "DataSet.h"
#include "StringList.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QFrame;
class QLineEdit;
class QPushButton;

// "高级过滤": three condition rows (column, operator, value) over a grid's columns; rows 2 and 3
// join with "并且(And)" or "或者(Or)". Confirming turns the rows into filter conditions of the
// grid's memory dataset.
class TDbSearchFrm : public QDialog {
public:
    explicit TDbSearchFrm(QWidget *parent = nullptr);

    // The opener fills both lists in the same order (a grid column's title and its field name).
    TStringList &CaptionList() { return FCaptionList; }
    TStringList &FieldNameList() { return FFieldNameList; }
    // The column boxes take the caption list.
    void PrepareColumns();
    void SetDataSet(TDataSet *dataSet) { FDataSet = dataSet; }
    TDataSet *DataSet() const { return FDataSet; }
    bool Confirmed() const { return FConfirmed; }
    // Shows the form modally through the message sink, centred on its parent.
    int ShowModal();

    // A date column shows the row's date picker instead of its value edit.
    void FC1Change();
    void FC2Change();
    void FC3Change();
    void XOk2Click();           // "重置查询"
    void OkBtnExt1Click();      // "查询"
    void BtnCloseClick();       // "退出": confirms as well
    void CancelBtnExt1Click();  // closes only
    // Turns the rows into conditions of the memory dataset; false (and no conditions) when a value
    // does not convert to its column's number type, or the dataset is not a memory dataset.
    bool ApplyConditions();

    QComboBox *FC1, *FC2, *FC3;     // columns
    QComboBox *VS1, *VS2, *VS3;     // operators
    QLineEdit *VC1, *VC2, *VC3;     // values
    QDateEdit *DC1, *DC2, *DC3;     // date values
    QComboBox *VL1, *VL2;           // joins of rows 2 and 3
    QPushButton *XBitBtn1, *BtnSave, *BtnClose;
    QFrame *XBevel1;

private:
    struct TRow {
        QComboBox *Column;
        QComboBox *Operator;
        QLineEdit *Value;
        QDateEdit *Date;
        QComboBox *Join;
    };
    TRow Row(int index) const;
    void RowChange(int index);
    TFieldType FieldTypeOfCaption(const QString &caption, bool exactName) const;

    TStringList FCaptionList;
    TStringList FFieldNameList;
    TDataSet *FDataSet = nullptr;
    bool FConfirmed = false;
};
