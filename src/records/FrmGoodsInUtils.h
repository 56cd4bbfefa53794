#pragma once
#include <QDialog>
#include <QVariantList>

class QLabel;
class TFireBirdQuery;
class TFloatEdit;
class TIntEdit;
class TWenkDataSet;
class TWenkDbGrid;
class TWenkSqlDbSearch;
class TXButton;
class TXCheckBox;
class TXComboBox;
class TXEdit;
class TXRadioGroup;
class TXSpeedButton;
class TPNGButton;

// Edit mode of the record windows: 0 new, 1 edit, 4 idle.
extern int GoodsEditMode;

// The caption id of a goods field: AppId * 100000 + id is its PP_CONFIG row.
constexpr int kGoodsCaptionFirst = 10000;
constexpr int kGoodsCaptionCount = 14;

// "商品管理": the live goods of this program, added as intake rows, edited, deleted and renamed.
class TFrmGoodsIn : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGoodsIn(QWidget *owner = nullptr);
    ~TFrmGoodsIn() override;

    TWenkDbGrid *WenkDbGrid1;
    TWenkSqlDbSearch *WenkSqlDbSearch1;
    TWenkDataSet *GoodsData = nullptr;

    TXEdit *GOODSNAME;
    TFloatEdit *PriceF;
    TXEdit *SELLBARCODE;
    TXEdit *GOODSSN1;
    TXEdit *GOODSSN2;
    TXEdit *EdUnit;
    TXEdit *MODELNAME1, *MODELNAME2, *MODELNAME3, *MODELNAME4;
    TIntEdit *MODELNAME5;
    TXEdit *MODELNAME6, *MODELNAME7;
    TXEdit *Descript;
    // Hidden, still read by the save.
    TXComboBox *SUPPLIER;
    TXRadioGroup *ILOWARNING;
    TIntEdit *ILOWARNINGAMOUNT;
    TFloatEdit *AMOUNTF;
    TXCheckBox *CheckStock;     // "启用库存"

    QLabel *CaptionLabels[kGoodsCaptionCount];      // by caption id - 10000
    TXSpeedButton *XSpeedButtons[kGoodsCaptionCount];

    TXButton *BtnNew, *BtnEdit, *BtnCancle, *BtnSave, *BtnDel, *cyBitBtn1, *BtnClose;
    TPNGButton *PNGButton16, *PNGButton1;

    void BtnNewClick();
    void BtnEditClick();
    void BtnCancleClick();
    void BtnSaveClick();
    void BtnDelClick();
    void cyBitBtn1Click();
    void XSpeedButton1Click(int tag);
    void PNGButton16Click();
    void PNGButton1Click();

    void SetEditMode(int mode);
    void ApplyCaptions();
    void ShowGoods();
    static QString ListSql();

private:
    void BuildControls();
    void GoodsAfterOpen();
    void NewGoodsDataSet();
    bool HasCurrentGoods() const;
    bool RunAndRefresh(const QString &statement, const QVariantList &params);

    TFireBirdQuery *FGoodsQuery = nullptr;
};
