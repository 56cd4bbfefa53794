/*
 * Declares the client record window and the client import window. TFrmClient pairs a grid and a
 * search box with one edit per client detail, a client type choice and buttons, each with its own
 * click handler. The shared ClientEditMode value records whether the window is entering a new
 * client, editing one or idle. TExcelToClient_Frm reuses the goods import window and replaces only
 * its targets, import statements and duplicate caption.
 */
#pragma once
#include "Frm_ExcelToGoods.h"

#include <QDialog>
#include <QVariantList>

class QLabel;
class TFireBirdQuery;
class TWenkDataSet;
class TWenkDbGrid;
class TWenkSqlDbSearch;
class TXButton;
class TXEdit;
class TXMemo;
class TXRadioGroup;
class TPNGButton;

// Edit mode of the client window: 0 new, 1 edit, 4 idle.
extern int ClientEditMode;

// "客户信息": clients added and updated through SP_APP_COMMON_ADDCLIENT, deleted, imported.
class TFrmClient : public QDialog {
    Q_OBJECT
public:
    explicit TFrmClient(QWidget *owner = nullptr);
    ~TFrmClient() override;

    TWenkDbGrid *WenkDbGrid1;
    TWenkSqlDbSearch *WenkSqlDbSearch1;
    TWenkDataSet *ClientData = nullptr;

    TXEdit *EdName, *EdPersonId, *EdAddr1, *EdPhone, *EdMPhone, *EdFax, *EdQQ, *EdMSN, *EdEmail, *EdBank,
        *EdAccount, *EdWeb, *EdZipCode;
    TXMemo *EdDescript;
    QLabel *LbPersonId;
    TXRadioGroup *RdClientType;     // 0 "个人", 1 "公司"

    TXButton *BtnNew, *BtnEdit, *BtnCancle, *BtnSave, *BtnDel, *cyBitBtn1, *BtnClose;
    TPNGButton *PNGButton16, *PNGButton1;

    void BtnNewClick();
    void BtnEditClick();
    void BtnCancleClick();
    void BtnSaveClick();
    void BtnDelClick();
    void cyBitBtn1Click();
    void RdClientTypeClick();
    void PNGButton16Click();
    void PNGButton1Click();

    void SetEditMode(int mode);
    void ShowClient();

private:
    void BuildControls();
    void ClientAfterOpen();
    void NewClientDataSet();
    bool HasCurrentClient() const;
    bool RunAndRefresh(const QString &statement, const QVariantList &params);

    TFireBirdQuery *FClientQuery = nullptr;
};

// The client import: the targets and statements of APP_COMM_CLIENT.
class TExcelToClient_Frm : public TExcelToGoods_Frm {
    Q_OBJECT
public:
    // Only forwards the owner to the goods import window; every client-specific setting comes from
    // the three overrides below.
    explicit TExcelToClient_Frm(QWidget *owner = nullptr) : TExcelToGoods_Frm(owner) {}
    void BuildTargets() override;
    void SetImportSql() override;
    void SetDuplicateCaption() override;
};
