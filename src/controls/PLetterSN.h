#pragma once
#include "QelvControlBase.h"
#include "XAdditional.h"

class TPLetterSNDesigned;

enum TLetterSNType { LSTStd };
// The display name of a numbering rule.
QString LetterSNTypeName(TLetterSNType type);

// The printed text of the serial kinds: the text, then " " and the date and time when asked for,
// of now pushed on by a fixed and a random number of seconds.
QString AppendPrintMoment(const QString &text, bool appendDate, bool appendTime, int appendTimeSec,
                          int randAppendTimeSec);
// The text item of the serial kinds: the design object's font and rotation, its TextStyle.
PrintItem NewSerialTextItem(QWidget *control, IQELVDesign *design, const QString &text);

// The waybill number: the number of the current waybill, moved on by one with every printed job
// and kept in Config.ini section "LetterSN" under the control's ID. It stores, never prints.
class TPCostomLetterSN : public TQelvPrintableControl<TXLabeledEdit> {
    Q_OBJECT
public:
    explicit TPCostomLetterSN(QWidget *owner = nullptr);

    int TextStyle() const { return FTextStyle; }
    void SetTextStyle(int value);
    bool PrintFlag = true;
    bool BoAppendDate = false;
    bool BoAppendTime = false;
    int AppendTimeSec = 0;
    int RandAppendTimeSec = 0;
    bool AutoEmpty = false;
    int SNLength = 0;
    bool BoAbc() const { return FBoAbc; }
    // Letters and symbols allowed: switches the digits-only input off (clearing it leaves it).
    void SetBoAbc(bool value);
    TLetterSNType LetterSNType() const { return FLetterSNType; }
    void SetLetterSNType(TLetterSNType value);
    bool DigitsOnly() const;
    void SetDigitsOnly(bool value);

    QString PrintText() const;
    // The Config.ini key: the ID upper-cased and trimmed.
    QString ConfigKey() const { return ID().trimmed().toUpper(); }
    // Before a page goes to the printer: empties, keeps or counts the number up, then saves it
    // (file and folder synced). Raises, with the number as it was, when it cannot be saved or
    // when its stored value could not be read.
    void NextAutoValue();
    // The page did not print: the number and Config.ini go back to the page's number.
    void GiveBackNumber();
    void KeepNumbers() { FPageNumbers.clear(); }
    // Why Config.ini could not be read when the page was built, empty when it was: an unknown
    // stored number never starts again from the text left empty, so it neither moves on nor is saved.
    QString StoreReadFailure;
    // The standard rule: the last six characters (all of a shorter text) count up by one, padded
    // with "0" to the old length; a part that is no number counts as 0.
    static QString AdvanceNumber(const QString &text);

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;

private:
    int FTextStyle = 1;
    bool FBoAbc = false;
    TLetterSNType FLetterSNType = LSTStd;
    QString FBaseCaption;
    // Per NextAutoValue not yet given back or kept: the text before it, and whether it saved its
    // number.
    struct TPageNumber {
        QString Text;
        bool Saved = false;
    };
    QList<TPageNumber> FPageNumbers;
};

class TPLetterSNDesigned : public TQelvFontDesigned, public IQelvAutoValue, public IQELVDBStore {
    Q_OBJECT
public:
    explicit TPLetterSNDesigned(TPCostomLetterSN *control) : TQelvFontDesigned(control), FControl(control) {}
    TPCostomLetterSN *Control() const { return FControl; }

    int GetTextStyle() override { return FControl->TextStyle(); }
    void GetHelpText(QString &text) override;
    QObject *GetDesignObject() override { return nullptr; }
    bool IsTextDesign() override { return true; }
    void SetTextStyle(int style) override { FControl->SetTextStyle(style); }

    void NextAutoValue() override { FControl->NextAutoValue(); }
    void GiveBackAutoValue() override { FControl->GiveBackNumber(); }
    void KeepAutoValue() override { FControl->KeepNumbers(); }

    int GetStoreValueType() override { return svtText; }
    void GetStoreValue(TDataStoreValue &value) override;
    int GetDbStoreFlag() override { return DbStoreFlag; }
    void SetDbStoreFlag(int value) override { DbStoreFlag = value; }
    bool CanStore() override { return true; }
    void SetStoreValue(const TDataStoreValue &value) override { FControl->setText(value.TextValue); }

    int DbStoreFlag = 31;

    static void RegisterPublished();

private:
    TPCostomLetterSN *FControl;
};

class TPLetterSNPrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPLetterSNPrintData(TPCostomLetterSN *control) : FControl(control) {}
    // A waybill number is archived, not printed: a job takes no item from it.
    int GetPrintItemCount() override { return 0; }
    PrintItem GetPrintItem(int index) override;

private:
    TPCostomLetterSN *FControl;
};
