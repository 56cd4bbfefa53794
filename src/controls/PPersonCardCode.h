#pragma once
#include "PZipCodeEdit.h"

// The ID-card number: 18 cells taking any character, the last one only a digit or "X".
class TCustomPersonCardCodeEdit : public TPCustomZipCodeEdit {
    Q_OBJECT
public:
    explicit TCustomPersonCardCodeEdit(QWidget *owner = nullptr);
    int CellCount() const override { return 18; }
    QString ButtonHint() const override { return QStringLiteral("选择证件号码"); }
    void BuildCells() override;
};

class TPersonCardCodeEdit : public TCustomPersonCardCodeEdit {
    Q_OBJECT
public:
    explicit TPersonCardCodeEdit(QWidget *owner = nullptr) : TCustomPersonCardCodeEdit(owner) {}
};

// The cheque payment password: EditLen cells (at most 32), masked on screen. Its value is never
// stored, and its print items carry the secret mark so stored packages can be blanked.
class TCustomPassWordEdit : public TPCustomZipCodeEdit {
    Q_OBJECT
public:
    static constexpr int MaxEditLen = 32;
    explicit TCustomPassWordEdit(QWidget *owner = nullptr);
    int CellCount() const override { return FEditLen; }
    QString ButtonHint() const override { return QStringLiteral("支票支付密码"); }
    void InitCell(TXEdit *cell) override;
    int DefaultStoreFlag() const override { return FPasswordStoreFlag; }
    void SetStoreFlag(int flag) override { FPasswordStoreFlag = flag; }

    int EditLen() const { return FEditLen; }
    // At most 32; outside the designer the cells are rebuilt to that count.
    void SetEditLen(int value);

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;

private:
    int FEditLen = 0;
    int FPasswordStoreFlag = 0;
};

class TPassWordEdit : public TCustomPassWordEdit {
    Q_OBJECT
public:
    explicit TPassWordEdit(QWidget *owner = nullptr) : TCustomPassWordEdit(owner) {}
};

class TPPassWordEditDesigned : public TPZipCodeEditDesigned {
    Q_OBJECT
public:
    explicit TPPassWordEditDesigned(TCustomPassWordEdit *control) : TPZipCodeEditDesigned(control), FPassword(control) {}
    TCustomPassWordEdit *PasswordControl() const { return FPassword; }
    // The password stays out of every value column, whatever DbStoreFlag says.
    bool CanStore() override { return false; }
    void GetStoreValue(TDataStoreValue &value) override;
    void SetStoreValue(const TDataStoreValue &) override {}

    static void RegisterPublished();

private:
    TCustomPassWordEdit *FPassword;
};

// The cell items, each marked secret in memory.
class TPPassWordEditPrintData : public TPZipCodeEditPrintData {
public:
    explicit TPPassWordEditPrintData(TCustomPassWordEdit *control) : TPZipCodeEditPrintData(control) {}
    PrintItem GetPrintItem(int index) override;
};
