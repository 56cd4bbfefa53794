/*
 * Declares the supplier window, its public controls and handlers, and the shared SupplierEditMode.
 * The window owns SupplierData and IdsPerson and frees them, along with its two queries, in the
 * destructor. FSupplierQuery serves the supplier list and the supplier writes; FCheckQuery runs
 * only the uniqueness counts.
 */
#pragma once
#include <QDialog>
#include <QVariantList>

class QAction;
class QTabWidget;
class TFireBirdQuery;
class TWenkDataSet;
class TWenkDbGrid;
class TWenkSqlDbCombobox;
class TXButton;
class TXEdit;
class TXMemo;
class TXRadioGroup;

// One edit mode for both panels of the supplier window: 0 new, 1 edit, 4 idle.
extern int SupplierEditMode;

// "供应商": this program's live suppliers, unique by name and registration numbers, with contacts.
class TMupo_Supplier_Frm : public QDialog {
    Q_OBJECT
public:
    explicit TMupo_Supplier_Frm(QWidget *owner = nullptr);
    ~TMupo_Supplier_Frm() override;

    QTabWidget *PageControl;
    TWenkDbGrid *WenkDbGrid1;
    TWenkDbGrid *WenkDbGrid2;
    // Stays null until the first open of FSupplierQuery and is replaced on every later open. Check
    // it for null before use, as HasCurrentSupplier does.
    TWenkDataSet *SupplierData = nullptr;
    // Holds the current supplier's live contacts. It is closed when there is no current supplier.
    TWenkDataSet *IdsPerson;

    TXEdit *SUPPLYNAME, *SUPPLYADDR, *SUPPLYPHONE, *SUPPLYFAX, *ORGANIZEID, *BUSINESSID, *TAXID, *BANKNAME,
        *BANKACCOUNT, *ZIPCODE, *WEBSITE;
    TXMemo *DESCRIPT;
    TXEdit *PERSONNAME2, *PHONE2, *MPHONE2, *IMQQ2, *IMMSN2, *EMAIL2;
    TXMemo *DESCRIPT2;
    TWenkSqlDbCombobox *JOB2;
    TXRadioGroup *SEX2;             // "男", "女", "未知"

    QAction *AcNew, *AcEdit, *AcCancel, *AcNew2, *AcEdit2, *AcCancle2;
    TXButton *MupoNew, *MupoEdit, *MupoSave, *MupoDel, *MupoCancle;
    TXButton *MupoNew2, *MupoEdit2, *MupoSave2, *MupoDel2, *MupoCancle2;

    void AcNewExecute();
    void AcEditExecute();
    void AcCancelExecute();
    void MupoSaveClick();
    void MupoDelClick();
    void AcNew2Execute();
    void AcEdit2Execute();
    void AcCancle2Execute();
    void MupoSave2Click();
    void MupoDel2Click();
    void PageControlChange();

    // Mode 0 is new and clears the inputs, 1 is edit, and any other value is idle.
    void SetSupplierMode(int mode);
    void SetContactMode(int mode);
    bool CheckUnique();
    void ShowSupplier();
    void ShowContact();
    bool LoadSuppliers();

private:
    void BuildControls();
    void SupplierAfterOpen();
    void IdsSupplierAfterScroll();
    bool HasCurrentSupplier() const;
    bool HasCurrentContact() const;
    int CurrentSupplierSid() const;
    QString ContactListSql() const;
    bool RunSupplierStatement(const QString &statement, const QVariantList &params);

    TFireBirdQuery *FSupplierQuery = nullptr;
    TFireBirdQuery *FCheckQuery = nullptr;
};
