#pragma once
#include "PEdit.h"

// The text field's design object: what the inspector edits and the template stores, property by
// property; it reads and writes the field itself except for the few values it keeps.
class TPEditDesigned : public TQelvFontDesigned,
                       public IQELVHotKey,
                       public IQELVBakcGroundColor,
                       public IQELVExprFloatValue,
                       public IQELVRunData,
                       public IQELVDBStore,
                       public IQELVEvent,
                       public IQELVDataBind {
    Q_OBJECT
public:
    explicit TPEditDesigned(TPCostomEdit *control);
    ~TPEditDesigned() override;
    TPCostomEdit *Control() const { return FControl; }

    QString Expr;
    int HotKeyIndex = 0;

    // IQELVDesign / IQELVTextDesign
    int GetTextStyle() override { return FControl->TextStyle; }
    void GetHelpText(QString &text) override;
    bool IsTextDesign() override { return true; }
    void SetTextStyle(int style) override { FControl->TextStyle = style; }
    void SetControlName(const QString &name) override;

    // IQELVHotKey
    int GetHotKeyIndex() override { return HotKeyIndex; }
    void FocusControl() override;
    bool IsFocused() override;
    // IQELVBakcGroundColor
    TColor GetBakcGroundColor() override { return FBakcGroundColor; }
    void SetBakcGroundColor(TColor color) override;
    // IQELVExprFloatValue
    double GetFloatValue() override;
    void SetFloatValue(double value) override;
    bool IsNumeric() override;
    bool AcceptsExpr() override;
    // IQELVRunData
    void SetRunValue(const QString &value) override { FControl->SetText(value); }
    // IQELVDBStore
    int GetStoreValueType() override;
    void GetStoreValue(TDataStoreValue &value) override;
    int GetDbStoreFlag() override;
    void SetDbStoreFlag(int value) override;
    bool CanStore() override { return true; }
    void SetStoreValue(const TDataStoreValue &value) override;
    // IQELVEvent
    int AddLinkedId(const QString &id) override;
    void RemoveLinkedId(const QString &id) override { FControl->RemoveFollower(id); }
    // IQELVDataBind
    int GetBindType() override { return FKeptBindType; }
    void SetBindType(int value) override;
    QString GetBindSource() override { return FBindSource; }
    void SetBindSource(const QString &value) override;
    QString GetBindTable() override { return FBindTable; }
    void SetBindTable(const QString &value) override { FBindTable = value; }
    QString GetBindCaption() override { return QStringLiteral("文字编辑框"); }
    void SetBindField(const QString &value) override { FBindField = value; }
    QString GetBindField() override { return FBindField; }
    QString GetBindValue() override { return FBindValue; }
    void SetBindValue(const QString &value) override;

    // DateLinkId: the ID of the followed text field, or empty. Writing it leaves the previous
    // source and registers with the new one.
    QString GetDateLinkId() const;
    void SetDateLinkId(const QString &id);
    QString DateLinkIdText() const { return FDateLinkId; }

    static void RegisterPublished();

private:
    // Leaves the source found for the link ID (FindControlById of it).
    void UnlinkFromSource(QWidget *source);
    TPCostomEdit *FControl;
    int FKeptBindType = -1;
    QString FBindSource, FBindTable, FBindField, FBindValue;
    QString FDateLinkId;
    int FKeptStoreFlag = -1;
    TColor FBakcGroundColor;
};

// The sorting-code field's design object: the text field's properties and its three settings.
class TPAreaEditDesigned : public TPEditDesigned {
    Q_OBJECT
public:
    explicit TPAreaEditDesigned(TPCostomAreaEdit *control) : TPEditDesigned(control), FArea(control) {}
    TPCostomAreaEdit *AreaControl() const { return FArea; }

    static void RegisterPublished();

private:
    TPCostomAreaEdit *FArea;
};

// The decimals of goods prices, which SetFloatValue writes into decimal-format fields.
extern int PriceDecimals;
