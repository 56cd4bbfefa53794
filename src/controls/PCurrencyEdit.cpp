/*
 * Keeps a money amount in ten-thousandths of a yuan and shows it as whole fen digits in the flat
 * cells of the zip-code edit it extends, right-aligned with spaces in front. A change made by
 * SetFloatValue, or by the user through the cell handler, converts the cells' amount to yuan and
 * writes it into the "Momey" property of the controls listed in LinkedIds. The designed object
 * stores that amount as an Int64, serves it as a float in yuan and publishes one flag per cell
 * count. The print data gives one item per cell plus one for the decimal point, or none.
 */
#include "PCurrencyEdit.h"

#include "Colors.h"
#include "ConfigIni.h"
#include "FormatSettings.h"
#include "MessageBoxes.h"
#include "PCurrencyLabel.h"
#include "PrintItem.h"

#include <cmath>

namespace {
// The places a currency edit may start at, by the number of cells.
const struct {
    // Name is the published flag and Cells the count it selects, so "IsHM" means 11 cells and
    // "IsHundred" 5.
    const char *Name;
    int Cells;
} PlaceRows[] = {
    {"IsHM", 11}, {"Is10000K", 10}, {"Is1000K", 9}, {"Is100K", 8}, {"IsTenK", 7}, {"IsK", 6}, {"IsHundred", 5},
};

// Round half to even, as the rounding of the money routines does.
qint64 RoundHalfEven(double value)
{
    // Under the default rounding mode nearbyint sends ties to the even neighbour: 2.5 gives 2 and
    // 3.5 gives 4.
    return qint64(std::nearbyint(value));
}
} // namespace

TPCostomCurrencyEdit::TPCostomCurrencyEdit(QWidget *owner) : TPCustomZipCodeEdit(owner)
{
    // The cells are made last, once the font and style they take are set.
    Font.SetColor(clBlack);
    Font.SetSize(9);
    Font.SetName(QStringLiteral("MS Sans Serif"));
    FontCharset = 134;
    HideButton();
    FMinimumSlots = 6;
    FLeftMargin = 2;
    FMarkFractionCells = true;
    // Runs after the user changed a cell: the linked controls get the new amount before
    // OnValueChange is called.
    FCellChangeHandler = [this] {
        PushAmountToLinks();
        if (OnValueChange)
            OnValueChange(this);
    };
    SetFlatStyle(true);
    // Outside the designer this builds and arranges the 11 cells; in the designer SetCellCount
    // only stores the count, hence the arranging below.
    SetCellCount(11);
    if (DesignerOpen)
        ArrangeCells();   // elsewhere SetCellCount arranged the cells it made
}

TPCostomCurrencyEdit::~TPCostomCurrencyEdit()
{
    if (FLink)
        FLink->ClearLink();
}

void TPCostomCurrencyEdit::SetCellCount(int count)
{
    FCellCount = count;
    if (!DesignerOpen) {
        // A template repeats the count the constructor built: those cells serve again.
        if (RenewCells()) {
            ArrangeCells();
            return;
        }
        FreeCells();
        BuildCells();
        ArrangeCells();
    }
}

void TPCostomCurrencyEdit::SetMoney(qint64 amount)
{
    FAmount = amount;
    // Ten-thousandths divided by 100 are fen: 123456, which is 12.3456 yuan, gives 1234 fen and
    // the digits "1234".
    const qint64 fen = amount / 100;   // whole fen, the remainder dropped
    const QString digits = QString::number(fen);
    // Higher digits would be lost and a sign has no cell: such an amount is refused outright.
    FRefused = amount < 0 || digits.size() > CellCount();
    if (FRefused) {
        SetZipCodeStr(QString());
        ShowWarning(QStringLiteral("金额%1超出了货币输入框的位数").arg(FixedDecimalsText(double(amount) / 10000.0, 2)));
        return;
    }
    // Spaces fill the unused cells from the left: "1234" in 11 cells becomes seven spaces and the
    // four digits.
    SetZipCodeStr(digits.rightJustified(CellCount(), QLatin1Char(' ')));
}

void TPCostomCurrencyEdit::SetFloatValue(double yuan, bool round)
{
    // Yuan become ten-thousandths first, so 1.23 yuan gives 12300, shown as 123 fen; SetMoney
    // itself never pushes to the links.
    SetMoney(RoundHalfEven(yuan * 10000.0));
    if (round && !FRefused) {
        // The cells hold whole fen already: this changes nothing, as stored templates expect.
        const double fen = std::nearbyint(double(RoundedCellsAmount()) / 100.0);
        SetMoney(RoundHalfEven(fen / 100.0 * 10000.0));
    }
    PushAmountToLinks();
    if (yuan != 0)
        TraceIfEnabled(QStringLiteral("Edit.SetFValue(%1)-->").arg(ID()) + FloatToStr(yuan));
}

void TPCostomCurrencyEdit::PushAmountToLinks()
{
    if (Updating())
        return;
    // The cells' amount, not FAmount, is sent, divided into yuan: cells showing 1234 fen send
    // 12.34.
    const double yuan = double(CellsAmount()) / 10000.0;
    for (const QString &id : LinkedIds) {
        QWidget *control = FindControlById(id);
        // IDs naming no control, or a control without a "Momey" property, are skipped; the rest
        // still get the amount.
        if (!control || !PublishesProperty(control, QStringLiteral("Momey")))
            continue;
        SetPublishedValue(control, QStringLiteral("Momey"), yuan);
        control->hide();
        control->show();
        control->update();
    }
}

void TPCostomCurrencyEdit::SetLink(TPCostomCurrencyLabel *label)
{
    FLink = label;
    if (label)
        label->LinkedEditId = ID();
}

void TPCostomCurrencyEdit::RegisterPublished()
{
    using C = TPCostomCurrencyEdit;
    RegisterPublishedProperties(&staticMetaObject, {
        BoolProperty<C>("BoPrintLabel", [](const C *c) { return c->BoPrintLabel; }, [](C *c, bool v) { c->BoPrintLabel = v; }),
    });
}

std::unique_ptr<TQelvBaseDesigned> TPCostomCurrencyEdit::NewDesign()
{
    return std::make_unique<TPCurrencyEditDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomCurrencyEdit::NewPrintData()
{
    return std::make_unique<TPCurrencyEditPrintData>(this);
}

void TPCurrencyEditDesigned::GetStoreValue(TDataStoreValue &value)
{
    value.Clear();
    value.ValueType = svtInt64;
    // The stored amount is read back from the cells, so parts of FAmount below one fen are not
    // stored.
    value.Int64Value = FEdit->RoundedCellsAmount();
}

void TPCurrencyEditDesigned::SetStoreValue(const TDataStoreValue &value)
{
    if (value.ValueType == svtInt64)
        FEdit->SetMoney(value.Int64Value);
}

void TPCurrencyEditDesigned::SetBindSource(const QString &value)
{
    if (FBindType != -1)
        FBindSource = value;
}

int TPCurrencyEditDesigned::AddLinkedId(const QString &id)
{
    // An ID already listed is not appended again; a new one goes to the end and its index is
    // returned.
    const int at = FEdit->LinkedIds.indexOf(id);
    if (at >= 0)
        return at + 1;
    FEdit->LinkedIds.append(id);
    return int(FEdit->LinkedIds.size()) - 1;
}

void TPCurrencyEditDesigned::RemoveLinkedId(const QString &id)
{
    const int at = FEdit->LinkedIds.lastIndexOf(id);
    if (at >= 0)
        FEdit->LinkedIds.removeAt(at);
}

void TPCurrencyEditDesigned::RegisterPublished()
{
    using D = TPCurrencyEditDesigned;
    QList<TPublishedProperty> rows;
    // One flag per row of PlaceRows: it reads true only when the cell count equals that row's, and
    // setting it true switches to that count.
    for (const auto &place : PlaceRows) {
        const int cells = place.Cells;
        const bool isHM = cells == 11;
        rows << BoolProperty<D>(QString::fromLatin1(place.Name), [cells](const D *d) { return d->Edit()->CellCount() == cells; },
                                [cells, isHM](D *d, bool v) {
                                    // Clearing a flag changes nothing, except for IsHM, which
                                    // falls back to 10 cells.
                                    if (v)
                                        d->Edit()->SetCellCount(cells);
                                    else if (isHM)
                                        d->Edit()->SetCellCount(10);
                                });
    }
    rows << BoolProperty<D>("BoPrintLabel", [](const D *d) { return d->Edit()->BoPrintLabel; },
                            [](D *d, bool v) { d->Edit()->BoPrintLabel = v; })
         << BoolProperty<D>("BoPrintDot", [](const D *d) { return d->Edit()->DecimalPoint; },
                            [](D *d, bool v) {
                                // Turning the decimal point on also makes the font bold; turning
                                // it off leaves the font as it is.
                                d->Edit()->DecimalPoint = v;
                                if (v)
                                    d->SetFontBold(true);
                            })
         << BoolProperty<D>("BoPrintMoney", [](const D *d) { return d->Edit()->CurrencySign; },
                            [](D *d, bool v) { d->Edit()->CurrencySign = v; })
         << BoolProperty<D>("BoPrintZero2", [](const D *d) { return d->Edit()->ZeroFill; },
                            [](D *d, bool v) { d->Edit()->ZeroFill = v; })
         << BoolProperty<D>("BoRound", [](const D *d) { return d->BoRound; }, [](D *d, bool v) { d->BoRound = v; })
         << BoolProperty<D>("BoPrintJiao", [](const D *d) { return d->Edit()->BoPrintJiao; },
                            [](D *d, bool v) { d->Edit()->BoPrintJiao = v; })
         << BoolProperty<D>("BoPrintFen", [](const D *d) { return d->Edit()->BoPrintFen; },
                            [](D *d, bool v) { d->Edit()->BoPrintFen = v; })
         << NumProperty<D>("HotKeyIndex", [](const D *d) { return d->HotKeyIndex; }, [](D *d, qint64 v) { d->HotKeyIndex = int(v); });
    RegisterPublishedProperties(&staticMetaObject, rows);
}

int TPCurrencyEditPrintData::GetPrintItemCount()
{
    // Nothing prints when the label flag is off, when the amount was refused, or when the cells
    // hold zero and ZeroFill is off.
    if (!FEdit->BoPrintLabel || FEdit->AmountRefused() || (!FEdit->ZeroFill && FEdit->RoundedCellsAmount() == 0))
        return 0;
    // One item per cell, at least one, plus one for the decimal point: 11 cells with the point
    // give 12.
    return qMax(FEdit->CellCount(), 1) + (FEdit->DecimalPoint ? 1 : 0);
}

PrintItem TPCurrencyEditPrintData::GetPrintItem(int index)
{
    // With a CellsLength of 11 the fen cell has index 10 and the jiao cell index 9; the flags
    // blank those items instead of dropping them.
    const int last = FEdit->CellsLength() - 1;
    if ((FEdit->BoPrintFen && index == last) || (FEdit->BoPrintJiao && index == last - 1) || FEdit->AmountRefused())
        return PrintItem();
    return CellPrintItem(index);
}
