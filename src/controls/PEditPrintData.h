#pragma once
#include "PEdit.h"

// The text field's print builder: one item for a single-line field, one per line for a wrapped one.
class TPEditPrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPEditPrintData(TPCostomEdit *control) : FControl(control) {}

    // With AutoWrapble on it rebuilds the lines that GetPrintItem reads.
    int GetPrintItemCount() override;
    // Raises std::out_of_range for a wrapped field's index outside the lines.
    PrintItem GetPrintItem(int index) override;
    // Fills the lines from StarStr + text + EndStr; nullptr measures with the field's own canvas.
    void BuildLines(const TControlCanvas *canvas);
    QString GetLine(int index) const;
    const QStringList &Lines() const { return FLines; }

    // Word mode: each word keeps its separator; blank words are dropped.
    static QStringList SplitWords(const QString &text);

private:
    TPCostomEdit *FControl;
    QStringList FLines;
};

// While on, phone fields (store flags 6, 7 and 14) print ' , " ‘ ” as blanks. Off at start; the
// settings code sets it.
extern bool BoMaskPhoneSymbols;
// The text with those characters blanked when the switch is on; unchanged when it is off.
QString BlankPhoneQuotes(const QString &text);
