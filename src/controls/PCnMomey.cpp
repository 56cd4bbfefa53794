/*
 * A money control built on the zip-code cells: five display-only cells show the amount typed into
 * a separate integer input box, which has a caption beside it. Each input change runs
 * OnValueChange, which notifies OnMoneyChange and writes the reversed capital digits into the
 * cells from the right. SetValueText and GetValueText go through the input box. PlaceInputControls
 * lays out the caption and input box from the last cell; it runs again on each resize and when the
 * caption is shown or hidden.
 */
#include "PCnMomey.h"

#include "ChineseNumerals.h"
#include "Colors.h"
#include "MessageBoxes.h"
#include "PrintItem.h"


// The input box and caption keep the page's font: each cell takes its own.
TCustomCnMoneyEdit::TCustomCnMoneyEdit(QWidget *owner) : TPCustomZipCodeEdit(owner, false)
{
    // Rebuilt in this constructor's body, where the virtual CellCount already resolves to this
    // class's 5; during the base constructor it would not.
    RebuildCells();
    resize(width(), 50);
    FCellsAtTop = true;
    FInput = new TQelvBaseEdit(this);
    // Whole yuan from 0 to 99999: a sign or a sixth digit never gets in.
    FInput->SetDisplayFormat(dfInteger);
    FInput->SetMaxLength(5);
    FInput->SetHasMaxValue(true);
    FInput->SetMaxValue(MaxMoney);
    FInput->SetHasMinValue(true);
    FInput->SetMinValue(0);
    FInput->resize(50, FInput->sizeHint().height());
    FCaption = new QLabel(QStringLiteral("输入金额->"), this);
    QPalette captionPalette = FCaption->palette();
    captionPalette.setColor(QPalette::WindowText, TColorToQColor(clBlue));
    FCaption->setPalette(captionPalette);
    FCaption->resize(65, FCaption->sizeHint().height());
    FInput->OnChange = [this](QObject *) { OnValueChange(); };
    HideButton();
    SetZipCodeEditWidth(35);
    ArrangeCells();
    PlaceInputControls();
    resize(150, height());
    FMoneyStoreFlag = 1101;
}

void TCustomCnMoneyEdit::InitCell(TXEdit *cell)
{
    // The cells only display: they are read-only, have no validator and lack this control's event
    // filter, so the amount can be typed only in the input box.
    cell->setReadOnly(true);
    cell->setValidator(nullptr);
    cell->removeEventFilter(this);
}

int TCustomCnMoneyEdit::InputValue() const
{
    // Reads 0 while the input box does not exist yet.
    return FInput ? FInput->AsInteger() : 0;
}

void TCustomCnMoneyEdit::SetValueText(const QString &text)
{
    bool ok = false;
    // Unparsable text counts as 0 and is accepted. Examples: "12.0" gives 12, "12.5" fails the
    // whole-number test, and "-3" and "100000" are out of range.
    const double value = text.trimmed().toDouble(&ok);
    const double number = ok ? value : 0;
    if (number < 0 || number > MaxMoney || number != double(qint64(number))) {
        // Both the input and the cells are emptied before the warning, so no old amount stays
        // visible.
        FInput->clear();
        SetZipCodeStr(QString());
        ShowWarning(QStringLiteral("代收货款金额[%1]无效：只能是0到%2的整数").arg(text).arg(MaxMoney));
        return;
    }
    FInput->SetText(QString::number(qint64(number)));
}

QString TCustomCnMoneyEdit::GetValueText() const
{
    return QString::number(InputValue());
}

void TCustomCnMoneyEdit::OnValueChange()
{
    // The outside listener hears of the change before the cells are redrawn.
    if (OnMoneyChange)
        OnMoneyChange(this);
    QString digits;
    // Example: 305 gives the capitals of 5, 0 and 3, in that order.
    ReversedCapitalDigits(InputValue(), digits);
    digits.remove(QStringLiteral("元")).remove(QStringLiteral("角")).remove(QStringLiteral("分"));
    // Example: 305 leaves 3 characters, so "￥" makes 4; a five-digit amount such as 12345 fills
    // every cell and gets no "￥".
    if (digits.size() < CellCount())
        digits += QStringLiteral("￥");
    // The last cell holds the units digit: the reversed text fills the cells from the right.
    SetZipCodeStr(QString());
    // Because the cells are emptied first, no digit of an earlier, longer amount stays behind. For
    // 305 the cells from the right take 5, 0, 3 and "￥", and the first cell stays empty.
    for (int i = 0; i < CellsLength() && i < digits.size(); ++i) {
        TXEdit *cell = Cells(CellsLength() - 1 - i);
        // Blocks the cell's signals so that writing the digit does not run the cell's own change
        // handling.
        const QSignalBlocker block(cell);
        cell->setText(digits.mid(i, 1));
    }
}

void TCustomCnMoneyEdit::PlaceInputControls()
{
    if (!FCaption || !FInput || CellsLength() == 0)
        return;
    const TXEdit *last = Cells(CellsLength() - 1);
    // The gap leaves room for the 65-pixel caption. Example: with the last cell at x 100 and width
    // 35, the caption spans 137 to 201 and the input starts at 203 plus UiMoneyOffSetX; with the
    // caption hidden, it starts at 138.
    const int gap = FCaption->isHidden() ? 3 : 68;
    const int x = last->x() + last->width() + gap;
    // BoShowMoneyEditRight chooses only the vertical place (the last cell's row or the bottom
    // edge) and the caption's x; the input's x always follows the last cell.
    if (BoShowMoneyEditRight) {
        FCaption->setGeometry(last->x() + last->width() + 2, last->y(), 65, FCaption->height());
        FInput->move(FInput->x(), last->y());
    } else {
        FCaption->setGeometry(2, height() - FCaption->height() - 2, 65, FCaption->height());
        FInput->move(FInput->x(), height() - FInput->height() - 2);
    }
    FInput->setGeometry(x + UiMoneyOffSetX, FInput->y(), 50, FInput->height());
}

void TCustomCnMoneyEdit::resizeEvent(QResizeEvent *event)
{
    TPCustomZipCodeEdit::resizeEvent(event);
    // Runs after the base handler, so the input box follows the cells as the base left them.
    PlaceInputControls();
}

std::unique_ptr<TQelvBaseDesigned> TCustomCnMoneyEdit::NewDesign()
{
    return std::make_unique<TPCnMoneyEditDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TCustomCnMoneyEdit::NewPrintData()
{
    return std::make_unique<TPCnMoneyEditPrintData>(this);
}

void TCustomCnMoneyEdit::RegisterPublished()
{
    using C = TCustomCnMoneyEdit;
    RegisterPublishedProperties(&staticMetaObject, {
        BoolProperty<C>("BoShowMoneyEditRight", [](const C *c) { return c->BoShowMoneyEditRight; },
                        [](C *c, bool v) { c->BoShowMoneyEditRight = v; }),
        BoolProperty<C>("BoPrintSmallMoney", [](const C *c) { return c->BoPrintSmallMoney; },
                        [](C *c, bool v) { c->BoPrintSmallMoney = v; }),
        NumProperty<C>("PrintSmallMoneyOffSetX", [](const C *c) { return c->PrintSmallMoneyOffSetX; },
                       [](C *c, qint64 v) { c->PrintSmallMoneyOffSetX = int(v); }),
        NumProperty<C>("PrintSmallMoneyOffSetY", [](const C *c) { return c->PrintSmallMoneyOffSetY; },
                       [](C *c, qint64 v) { c->PrintSmallMoneyOffSetY = int(v); }),
        NumProperty<C>("UiMoneyOffSetX", [](const C *c) { return c->UiMoneyOffSetX; }, [](C *c, qint64 v) { c->UiMoneyOffSetX = int(v); }),
    });
}

void TPCnMoneyEditDesigned::RegisterPublished()
{
    using D = TPCnMoneyEditDesigned;
    RegisterPublishedProperties(&staticMetaObject, {
        BoolProperty<D>("BoShowMoneyEditRight", [](const D *d) { return d->MoneyControl()->BoShowMoneyEditRight; },
                        [](D *d, bool v) {
                            d->MoneyControl()->BoShowMoneyEditRight = v;
                            // Turning off the right placement also hides the caption.
                            if (!v)
                                d->MoneyControl()->CaptionLabel()->hide();
                        }),
        BoolProperty<D>("BoShowMoneylabel", [](const D *d) { return !d->MoneyControl()->CaptionLabel()->isHidden(); },
                        [](D *d, bool v) {
                            d->MoneyControl()->CaptionLabel()->setVisible(v);
                            // Placed again because the input's gap depends on whether the caption
                            // shows.
                            d->MoneyControl()->PlaceInputControls();
                        }),
        BoolProperty<D>("BoPrintSmallMoney", [](const D *d) { return d->MoneyControl()->BoPrintSmallMoney; },
                        [](D *d, bool v) { d->MoneyControl()->BoPrintSmallMoney = v; }),
        NumProperty<D>("PrintSmallMoneyOffSetX", [](const D *d) { return d->MoneyControl()->PrintSmallMoneyOffSetX; },
                       [](D *d, qint64 v) { d->MoneyControl()->PrintSmallMoneyOffSetX = int(v); }),
        NumProperty<D>("PrintSmallMoneyOffSetY", [](const D *d) { return d->MoneyControl()->PrintSmallMoneyOffSetY; },
                       [](D *d, qint64 v) { d->MoneyControl()->PrintSmallMoneyOffSetY = int(v); }),
        NumProperty<D>("UiMoneyOffSetX", [](const D *d) { return d->MoneyControl()->UiMoneyOffSetX; },
                       [](D *d, qint64 v) { d->MoneyControl()->UiMoneyOffSetX = int(v); }),
    });
}

int TPCnMoneyEditPrintData::GetPrintItemCount()
{
    // One item per cell, plus one for the typed figures when BoPrintSmallMoney is set.
    return FMoney->CellsLength() + (FMoney->BoPrintSmallMoney ? 1 : 0);
}

PrintItem TPCnMoneyEditPrintData::GetPrintItem(int index)
{
    if (!FMoney->BoPrintSmallMoney || index < FMoney->CellsLength())
        return CellPrintItem(index);
    // Any index past the extra item gives an empty item.
    if (index != FMoney->CellsLength())
        return PrintItem();
    const TQelvBaseEdit *input = FMoney->InputBox();
    const QString text = input->text();
    TPrintItemRecipe recipe;
    // Across, the item starts at the input box's x plus the print offset; down, it uses only the
    // offset.
    recipe.OffsetX = input->x() + FMoney->PrintSmallMoneyOffSetX;
    recipe.OffsetY = FMoney->PrintSmallMoneyOffSetY;
    recipe.DataSize = int(PrintTextByteSize(text));
    PrintItem item = NewControlPrintItem(FMoney, FMoney->GetDesign(), recipe);
    TRect unrotated = GetPrintRect(FMoney);
    // The control's print rectangle is moved by the input box's place in the control. Example:
    // Left 200 and Top 50, with the input at (203, 10), give Left 403 and Top 60.
    unrotated.Left += input->x();
    unrotated.Right += input->x();
    unrotated.Top += input->y();
    unrotated.Bottom += input->y();
    item.SetUnrotatedRect(unrotated);
    SetPrintItemText(item, text);
    return item;
}
