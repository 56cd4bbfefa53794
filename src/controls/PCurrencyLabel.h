#pragma once
#include "QelvControlBase.h"

#include <QPointer>

class TPCostomCurrencyEdit;

enum TQELVCurrencyMoneyFlagType { CMFT_CN, CMFT_US, CMFT_UR, CMFT_EN };
// Scoped: the text field's link enumeration uses the same value names.
enum class TQELVCurrencyEditLink { CLNone, CLOne };

// A label that draws its display text on its bottom edge ("￥" when the text is empty).
class TCustomQELVCurrencyLabel : public QWidget {
    Q_OBJECT
public:
    explicit TCustomQELVCurrencyLabel(QWidget *owner = nullptr) : QWidget(owner) {}
    QString DisplayText() const { return FDisplayText; }
    QString LinkedEditId;   // written by the currency edit's Link

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual QFont DrawFont() const { return font(); }
    virtual QColor DrawColor() const { return Qt::black; }
    virtual int Alignment() const { return 1; }
    QString FDisplayText;
};

// The currency label: an amount spelt in capitals with "整", as figures, or one capital digit.
class TPCostomCurrencyLabel : public TQelvPrintableControl<TCustomQELVCurrencyLabel> {
    Q_OBJECT
public:
    explicit TPCostomCurrencyLabel(QWidget *owner = nullptr);
    ~TPCostomCurrencyLabel() override;

    void Refresh() override { hide(); show(); }

    int TextStyle() const { return FTextStyle; }
    void SetTextStyle(int value);
    qint64 Momey() const { return FDisplayAmount; }
    // The amount in ten-thousandths; with BoShowSub only the chosen digit is kept.
    void SetMomey(qint64 amount);
    void BuildCaption();
    void SetDisplayText(const QString &text) { FDisplayText = text; update(); }

    TPCostomCurrencyEdit *Link() const { return FLink; }
    void SetLink(TPCostomCurrencyEdit *edit) { FLink = edit; }
    void ClearLink() { FLink = nullptr; }
    // Links the label to the currency edit carrying that ID (after leaving the previous one).
    void LinkToEdit(const QString &id);

    bool BoNum = false;
    bool ShowMoneyFlag = false;
    int MoneyFlagType = CMFT_CN;
    bool ForceShowEndText = true;
    bool ShowKFlag = false;
    bool ShowDigits = false;
    bool BoShowSub = false;
    int SubIndex = 0;
    bool DigitPresent = false;
    bool SmartForceShowEndText = true;
    QString StarStr;
    QString EndStr;
    bool BoMoneyStyle1 = false;

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;
    void FontChanged() override;
    QFont DrawFont() const override { return QelvQFont(Font); }
    QColor DrawColor() const override;
    int Alignment() const override { return FTextStyle; }

private:
    void LeaveLinkedEdit();
    int FTextStyle = 1;
    qint64 FDisplayAmount = 0;
    QPointer<TPCostomCurrencyEdit> FLink;
};

class TQELVCurrencyLabel : public TPCostomCurrencyLabel {
    Q_OBJECT
public:
    explicit TQELVCurrencyLabel(QWidget *owner = nullptr) : TPCostomCurrencyLabel(owner) {}
};

class TPCurrencyLabelDesigned : public TQelvFontDesigned, public IQELVDBStore {
    Q_OBJECT
public:
    explicit TPCurrencyLabelDesigned(TPCostomCurrencyLabel *label);
    TPCostomCurrencyLabel *Label() const { return FLabel; }

    int GetTextStyle() override { return FLabel->TextStyle(); }
    void GetHelpText(QString &text) override;
    bool IsTextDesign() override { return true; }
    void SetTextStyle(int style) override { FLabel->SetTextStyle(style); }

    int GetStoreValueType() override { return svtText; }
    void GetStoreValue(TDataStoreValue &value) override;
    int GetDbStoreFlag() override { return DbStoreFlag; }
    void SetDbStoreFlag(int value) override { DbStoreFlag = value; }
    bool CanStore() override { return true; }
    void SetStoreValue(const TDataStoreValue &value) override;

    int DbStoreFlag = -1;
    static void RegisterPublished();

private:
    TPCostomCurrencyLabel *FLabel;
};

class TPCurrencyLabelPrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPCurrencyLabelPrintData(TPCostomCurrencyLabel *label) : FLabel(label) {}
    int GetPrintItemCount() override { return 1; }
    PrintItem GetPrintItem(int index) override;

private:
    TPCostomCurrencyLabel *FLabel;
};
