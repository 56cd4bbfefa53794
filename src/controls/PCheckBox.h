#pragma once
#include "QelvControlBase.h"
#include "XStandard.h"

#include <QStringList>

class TPCheckBoxDesigned;

// A tick box over a box printed on the form: prints "√" when checked. Boxes of one CheckGroup
// behave as radio buttons; linked boxes (by control ID) follow this box's state.
class TPCostomCheckBox : public TQelvPrintableControl<TXCheckBox> {
    Q_OBJECT
public:
    explicit TPCostomCheckBox(QWidget *owner = nullptr);

    int TextStyle = 0;      // stored only
    int CheckGroup = 0;     // 0 or less: no group
    int DbStoreFlag = 0;
    QStringList LinkedIds;  // control IDs of the boxes that follow this one
    TPCostomCheckBox *Link = nullptr;   // a reference kept only

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;

private:
    // Runs on every change of the checked state, by the user or by code.
    void ClickBehaviour();
};

class TPCheckBoxDesigned : public TQelvFontDesigned, public IQELVEvent, public IQELVDBStore {
    Q_OBJECT
public:
    explicit TPCheckBoxDesigned(TPCostomCheckBox *control) : TQelvFontDesigned(control), FControl(control) {}
    TPCostomCheckBox *Control() const { return FControl; }

    int GetTextStyle() override { return FControl->TextStyle; }
    void GetHelpText(QString &text) override;
    // Other controls reach this box's IQELVEvent through it.
    QObject *GetDesignObject() override { return this; }
    bool IsTextDesign() override { return false; }
    void SetTextStyle(int style) override { FControl->TextStyle = style; }

    // IQELVEvent: the new entry's index, or the index + 1 of an ID already listed.
    int AddLinkedId(const QString &id) override;
    // Removes the last entry equal to the ID.
    void RemoveLinkedId(const QString &id) override;

    // IQELVDBStore
    int GetStoreValueType() override { return SaveAsText ? svtText : svtBoolean; }
    void GetStoreValue(TDataStoreValue &value) override;
    int GetDbStoreFlag() override { return FControl->DbStoreFlag; }
    void SetDbStoreFlag(int value) override { FControl->DbStoreFlag = value; }
    // An unchecked box stores nothing.
    bool CanStore() override { return FControl->isChecked(); }
    void SetStoreValue(const TDataStoreValue &value) override;

    TPCostomCheckBox *Link = nullptr;
    QString DbStoreText;
    bool SaveAsText = false;

    static void RegisterPublished();

private:
    TPCostomCheckBox *FControl;
};

class TPCheckBoxPrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPCheckBoxPrintData(TPCostomCheckBox *control) : FControl(control) {}
    int GetPrintItemCount() override { return 1; }
    // The tick "√" when checked, else an empty text, in room for one character.
    PrintItem GetPrintItem(int index) override;

private:
    TPCostomCheckBox *FControl;
};

// The final class templates store.
class TQELVCheckBox : public TPCostomCheckBox {
    Q_OBJECT
public:
    explicit TQELVCheckBox(QWidget *owner = nullptr) : TPCostomCheckBox(owner) {}
};
