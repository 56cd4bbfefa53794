/*
 * Runs a row of one-character line edits (cells) on a panel. The zip code control uses it, and so
 * do the other cell kinds that override its virtual slots. BuildCells makes the cells, SetUpCell
 * and SetCellLook give each one its size, validator, colour and font, and ArrangeCells spreads
 * them over CellsAreaWidth on every resize or move. An event filter moves focus from cell to cell
 * as keys are typed, and SetZipCodeStr fills the cells one character each with signals blocked.
 * CellPrintItem turns each cell into its own text print item at the cell's offset, applying the
 * decimal point, zero fill and currency sign rules.
 */
#include "PZipCodeEdit.h"

#include "Colors.h"
#include "PrintItem.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <cmath>

namespace {
// Background of the last two cells when fraction cells are marked.
constexpr TColor FractionCellColor = 0x00DAECCC;
// Colour of the plain dividing lines in the flat style.
constexpr TColor LedgerLineColor = 0x00D8D8D8;

void SetCellColor(TXEdit *cell, TColor color)
{
    SetPaletteColor(cell, QPalette::Base, TColorToQColor(color));
}

// True only for text that toLongLong accepts with no surrounding whitespace, so empty text fails.
// On failure, value is set to 0, so callers can read it either way. Example: " 5" fails, "5" gives
// 5.
bool IsInteger(const QString &text, qint64 *value = nullptr)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (text.trimmed() != text)
        ok = false;
    if (value)
        *value = ok ? number : 0;
    return ok;
}
} // namespace

// Skips leading spaces only, then requires 1 to 18 characters that are all ASCII digits, so the
// number fits a signed 64-bit value. Example: "  0123" passes, while "", "   " and "12.5" fail.
bool IsCellNumberText(const QString &text)
{
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    if (i == text.size() || text.size() - i > 18)
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    return true;
}

QString CellKindCaption(const QWidget *control)
{
    static const struct {
        const char *ClassName;
        const char *Caption;
    } Rows[] = {
        {"TQELVZIPCODEEDIT", "邮政编码控件"},
        {"TQELVCNMONEYEDIT", "代收货款"},
        {"TPASSWORDEDIT", "支付密码"},
        {"TQELVCURRENCYEDIT", "货币数字输入控件"},
    };
    // The upper-cased class name is compared with each row, and any class not listed gets the last
    // caption.
    const QString name = QString::fromLatin1(control->metaObject()->className()).toUpper();
    for (const auto &row : Rows)
        if (name == QLatin1String(row.ClassName))
            return QString::fromUtf8(row.Caption);
    return QStringLiteral("证件号码控件");
}

TPCustomZipCodeEdit::TPCustomZipCodeEdit(QWidget *owner, bool cellsShareLook)
    : TQelvPrintableControl<QWidget>(owner), FCellsShareLook(cellsShareLook)
{
    // Cells are not built here. During this constructor, virtual calls reach only the base's
    // CellCount and InitCell, so each concrete class calls RebuildCells from its own constructor.
    // For the same reason, ButtonHint here is the base's.
    FontCharset = 134;
    setAutoFillBackground(false);
    resize(284, 30);
    FButton = new QToolButton(this);
    FButton->resize(20, 20);
    FButton->setText(QStringLiteral("..."));
    QFont buttonFont = FButton->font();
    buttonFont.setPointSize(8);
    FButton->setFont(buttonFont);
    FButton->setToolTip(ButtonHint());
    FButton->hide();
    RefreshFont();
    RegisterDesignedControl();
}

TPCustomZipCodeEdit::~TPCustomZipCodeEdit()
{
    ReleaseParts();
    for (TXEdit *cell : FCells)
        cell->removeEventFilter(this);
}

void TPCustomZipCodeEdit::RebuildCells()
{
    // The tooltip is set again because ButtonHint now reaches the subclass. Old cells are freed
    // before new ones are built, and ArrangeCells comes last because it places whatever FCells
    // holds.
    FButton->setToolTip(ButtonHint());
    FreeCells();
    BuildCells();
    ArrangeCells();
}

void TPCustomZipCodeEdit::AllocCells()
{
    // A negative count is clamped to zero. The new entries are null until BuildCells fills them.
    FCells.resize(qMax(CellCount(), 0));
}

QString TPCustomZipCodeEdit::GetValueText() const
{
    QString text;
    GetCellText(text);
    return text;
}

void TPCustomZipCodeEdit::BuildCells()
{
    AllocCells();
    // Before the cells are made, so each takes the look as it is made rather than as a change.
    ApplySharedLook();
    // Each cell is set up and given the key filter and a textChanged hook before it is stored.
    // InitCell then lets the kind add its own state.
    for (int i = 0; i < FCells.size(); ++i) {
        auto *cell = new TXEdit(this);
        SetUpCell(cell, i);
        cell->installEventFilter(this);
        connect(cell, &QLineEdit::textChanged, this, [this] { CellEdited(); });
        FCells[i] = cell;
        InitCell(cell);
        cell->show();
    }
    // Reset to the 12-pixel width that SetUpCell gives each cell.
    FZipCodeEditWidth = 12;
}

void TPCustomZipCodeEdit::SetUpCell(TXEdit *cell, int index)
{
    // Only the top is set here; ArrangeCells decides the left.
    cell->move(cell->x(), 2);
    cell->setFrame(false);
    cell->setAlignment(Qt::AlignCenter);
    SetCellLook(cell, index);
    // Setting the length re-runs the whole text change even when it holds already.
    if (cell->maxLength() != 1)
        cell->setMaxLength(1);
    cell->resize(12, 18);
    cell->setFocusPolicy(Qt::StrongFocus);
    // Index 17 never gets the digit validator, so an ID number's check cell can take X. Every
    // other cell is digits-only unless letters are allowed.
    SetDigitsOnly(cell, !FLettersAllowed && index != 17);
}

void TPCustomZipCodeEdit::SetDigitsOnly(TXEdit *cell, bool digitsOnly)
{
    if (digitsOnly == (cell->validator() != nullptr))
        return;   // the only validator a cell gets is the digit one
    // One validator serves every cell of the control: a line edit only reads its validator.
    if (digitsOnly && !FDigitValidator)
        FDigitValidator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]?")), this);
    // Removing the validator leaves the shared one parented to the control, ready for later cells.
    cell->setValidator(digitsOnly ? FDigitValidator : nullptr);
}

TColor TPCustomZipCodeEdit::SharedCellColor() const
{
    return FFlatStyle ? clWhite : clInfoBk;
}

void TPCustomZipCodeEdit::ApplySharedLook()
{
    // Does nothing when each cell keeps its own look. Otherwise it sets the font and Base colour
    // on the panel, and the cells take them from it because they set none of their own.
    if (!FCellsShareLook)
        return;
    ApplyQelvFont(this, Font);
    SetPaletteColor(this, QPalette::Base, TColorToQColor(SharedCellColor()));
}

void TPCustomZipCodeEdit::SetCellLook(TXEdit *cell, int index)
{
    const TColor color = NewCellColor(index);
    // A cell sharing the control's look writes only a background of its own (a fraction cell's),
    // or changes one it has.
    if (!FCellsShareLook || color != SharedCellColor() || cell->testAttribute(Qt::WA_SetPalette))
        SetCellColor(cell, color);
    if (!FCellsShareLook)
        ApplyQelvFont(cell, Font);
}

void TPCustomZipCodeEdit::ApplyCellLook()
{
    // Re-applies colours and fonts to the existing cells after the flat style or the font changes.
    ApplySharedLook();
    for (int i = 0; i < FCells.size(); ++i)
        SetCellLook(FCells[i], i);
}

TColor TPCustomZipCodeEdit::NewCellColor(int index) const
{
    // The flat style's white wins over the fraction mark.
    if (FFlatStyle)
        return clWhite;
    // The last two cells are the fraction cells. With 6 cells, indexes 4 and 5 get
    // FractionCellColor.
    if (FMarkFractionCells && index >= FCells.size() - 2)
        return FractionCellColor;
    return clInfoBk;
}

bool TPCustomZipCodeEdit::RenewCells()
{
    // Reuses the current cells instead of deleting them, running the same set-up, look and
    // InitCell steps as BuildCells. A count that no longer matches CellCount, or any cell holding
    // text, leaves everything untouched.
    if (FCells.size() != qMax(CellCount(), 0))
        return false;
    for (const TXEdit *cell : FCells)
        if (!cell->text().isEmpty())
            return false;
    ApplySharedLook();
    for (int i = 0; i < FCells.size(); ++i) {
        SetUpCell(FCells[i], i);
        InitCell(FCells[i]);
        FCells[i]->show();
    }
    FZipCodeEditWidth = 12;
    return true;
}

void TPCustomZipCodeEdit::FreeCells()
{
    // Every entry must be a live cell or null, since deleting null does nothing.
    for (TXEdit *cell : FCells)
        delete cell;
    FCells.clear();
}

void TPCustomZipCodeEdit::CellEdited()
{
    // Skipped while SetZipCodeStr fills the cells, so filling from code is not reported as an
    // edit.
    if (FCellChangeHandler && !FUpdating)
        FCellChangeHandler();
}

// Returns the leftmost cell whose text is an integer above zero, or -1 when there is none. Empty
// and "0" cells are passed over. Example: cells "", "0", "3", "5" give 2.
int TPCustomZipCodeEdit::FirstNonZeroCell() const
{
    for (int i = 0; i < FCells.size(); ++i) {
        qint64 value = 0;
        if (IsInteger(FCells[i]->text(), &value) && value > 0)
            return i;
    }
    return -1;
}

void TPCustomZipCodeEdit::GetCellText(QString &text) const
{
    // Appends to text rather than replacing it. Empty cells add nothing, so the result can be
    // shorter than the cell count.
    for (const TXEdit *cell : FCells)
        text += cell->text();
}

void TPCustomZipCodeEdit::SetOnBtnClick(std::function<void()> handler)
{
    // Drops every earlier connection from the button to this control first, so only the latest
    // handler runs. An empty handler leaves the button unconnected.
    FButton->disconnect(this);
    if (handler)
        connect(FButton, &QToolButton::clicked, this, [handler] { handler(); });
}

void TPCustomZipCodeEdit::SetZipCodeStr(const QString &value)
{
    FZipCodeStr = value;
    FUpdating = true;
    // All cells are cleared first so a shorter value leaves no old characters behind.
    for (TXEdit *cell : FCells) {
        const QSignalBlocker block(cell);
        cell->clear();
    }
    // One character per cell from the left. Characters past the last cell are dropped, though
    // FZipCodeStr keeps the whole value. Example: 7 characters fill 6 cells and the seventh is
    // lost.
    for (int i = 0; i < FCells.size() && i < value.size(); ++i) {
        const QSignalBlocker block(FCells[i]);
        FCells[i]->setText(value.mid(i, 1));
    }
    FUpdating = false;
}

qint64 TPCustomZipCodeEdit::CellsAmount() const
{
    // Each place in ten-thousandths: the last cell is fen (100), then jiao (1000), yuan (10000)...
    qint64 amount = 0;
    // Example: cells 1, 2, 3 give 3×100 + 2×1000 + 1×10000 = 12300, which is 1.23. A cell that is
    // not an integer adds 0.
    qint64 weight = 100;
    for (int i = int(FCells.size()) - 1; i >= 0; --i) {
        qint64 digit = 0;
        IsInteger(FCells[i]->text(), &digit);
        amount += digit * weight;
        weight *= 10;
    }
    return amount;
}

void TPCustomZipCodeEdit::SetLettersAllowed(bool value)
{
    FLettersAllowed = value;
    // Only turning letters on touches existing cells. Cells built later read FLettersAllowed in
    // SetUpCell.
    if (value)
        for (TXEdit *cell : FCells)
            cell->setValidator(nullptr);
}

void TPCustomZipCodeEdit::SetFlatStyle(bool value)
{
    FFlatStyle = value;
    // Turning the flat style on also makes the panel fill its own background. The window colour is
    // set to white either way, and ApplyCellLook then picks each cell's colour again.
    if (value)
        setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    ApplyCellLook();
}

void TPCustomZipCodeEdit::SetZipCodeEditWidth(int value)
{
    FZipCodeEditWidth = value;
    // These widths can be replaced later: ArrangeCells recomputes the stored width, and paintEvent
    // restores fixed sizes outside the flat style.
    for (TXEdit *cell : FCells)
        cell->resize(value, cell->height());
    RefreshView();
}

void TPCustomZipCodeEdit::ArrangeCells()
{
    const int area = CellsAreaWidth();
    FButton->hide();
    // The button is hidden and parked at the right edge of the cell area.
    FButton->move(area, FButton->y());
    const int cellCount = int(FCells.size());
    const int slotCount = qMax(cellCount, FMinimumSlots);
    // Extended precision in this order: i × pitch must land on whole numbers where the form expects.
    const long double pitchExtended = (100.0L / slotCount) * ((long double)(area - 2) / 100.0L);
    const double pitch = double(pitchExtended);
    for (int i = 0; i < cellCount; ++i) {
        TXEdit *cell = FCells[i];
        const int left = int(std::trunc(i * pitch)) + FLeftMargin;
        // Cells are centred vertically unless FCellsAtTop puts them one pixel down.
        const int top = FCellsAtTop ? 1 : qMax((height() - cell->height()) / 2, 0);
        cell->move(left, top);
    }
    // In the flat style the stored width is the pitch less 3 (46.83 gives 43), and it is also
    // applied to the cells. Otherwise it is the area less 5 shared among the gaps, for example
    // (283 − 5) / 5 = 55 for 6 cells, and it is stored only.
    if (FFlatStyle)
        FZipCodeEditWidth = int(std::trunc(pitch - 3));
    else if (cellCount > 1)
        FZipCodeEditWidth = (area - 5) / (cellCount - 1);
    else if (cellCount == 1)
        FZipCodeEditWidth = area - 5;   // one cell: the whole area less the margins
    if (FFlatStyle)
        for (TXEdit *cell : FCells)
            cell->resize(qMax(FZipCodeEditWidth, 1), cell->height());
    // The button is centred vertically on the panel.
    FButton->move(FButton->x(), (height() - FButton->height()) / 2);
    RefreshView();
}

void TPCustomZipCodeEdit::RefreshView()
{
    // Only schedules a repaint; cell positions are not recomputed.
    update();
}

void TPCustomZipCodeEdit::FontChanged()
{
    ApplyCellLook();
    RefreshView();
}

void TPCustomZipCodeEdit::resizeEvent(QResizeEvent *event)
{
    // The pitch and the vertical centring depend on the panel's size, so each resize re-lays out
    // the cells.
    QWidget::resizeEvent(event);
    ArrangeCells();
}

void TPCustomZipCodeEdit::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    ArrangeCells();
}

void TPCustomZipCodeEdit::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Outside the flat style, each paint forces every cell back to a fixed size: 12×18 for the
    // class named TQELVCNMONEYEDIT and 18×18 for any other.
    const bool cnMoney = QString::fromLatin1(metaObject()->className()).toUpper() == QLatin1String("TQELVCNMONEYEDIT");
    if (!FFlatStyle)
        for (TXEdit *cell : FCells)
            if (cell->size() != QSize(cnMoney ? 12 : 18, 18))
                cell->resize(cnMoney ? 12 : 18, 18);
    const QRect client = rect();
    // The flat style paints a white box with a gray border and one line just left of every cell
    // except the first.
    if (FFlatStyle) {
        painter.fillRect(client, Qt::white);
        painter.setPen(TColorToQColor(clGray));
        painter.drawRect(client.adjusted(0, 0, -1, -1));
        const int count = int(FCells.size());
        for (int i = count - 1; i >= 1; --i) {
            // The line before the second-to-last cell is red, every third line to the left of it
            // is black, and the rest are light. Example: with 8 cells, the lines before cells 6
            // and 3 are red and black.
            TColor color = LedgerLineColor;
            if (i == count - 2)
                color = clRed;
            else if (i == count - 1)
                color = LedgerLineColor;
            else if ((count - 2 - i) % 3 == 0)
                color = clBlack;
            painter.setPen(TColorToQColor(color));
            const int x = FCells[i]->x() - 1;
            painter.drawLine(x, 1, x, height() - 1);
        }
        return;
    }
    painter.setPen(TColorToQColor(clBlack));
    painter.drawRect(client.adjusted(0, 0, -1, -1));
}

bool TPCustomZipCodeEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in one of this control's own cells reach CellKeyPress. A true result
    // consumes the event, and everything else goes to the base filter.
    if (event->type() == QEvent::KeyPress)
        if (auto *cell = qobject_cast<TXEdit *>(watched))
            if (const int index = int(FCells.indexOf(cell)); index >= 0 && CellKeyPress(index, static_cast<QKeyEvent *>(event)))
                return true;
    return QWidget::eventFilter(watched, event);
}

bool TPCustomZipCodeEdit::CellKeyPress(int k, QKeyEvent *key)
{
    const int last = int(FCells.size()) - 1;
    const QString text = key->text();
    const bool backspace = key->key() == Qt::Key_Backspace;
    const QChar c = text.size() == 1 ? text[0] : QChar();
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    // The check digit of an ID number: only the ID-card edit has such a box.
    if (k == 17 && FCheckDigitCell) {
        // In the check cell, digits, X, x and backspace pass. Any other key that carries text is
        // cancelled, while keys without text pass.
        if (digit || c == QLatin1Char('X') || c == QLatin1Char('x') || backspace)
            return false;
        return !text.isEmpty();
    }
    // The key event keeps its receiver: the current cell still takes (or refuses) the character.
    if ((digit || letter) && k + 1 <= last) {
        FCells[k + 1]->setFocus();
        return false;
    }
    if (backspace && k - 1 >= 0) {
        FCells[k - 1]->setFocus();
        return false;
    }
    return false;
}

std::unique_ptr<TQelvBaseDesigned> TPCustomZipCodeEdit::NewDesign()
{
    return std::make_unique<TPZipCodeEditDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCustomZipCodeEdit::NewPrintData()
{
    return std::make_unique<TPZipCodeEditPrintData>(this);
}

void TPCustomZipCodeEdit::RegisterPublished()
{
    using C = TPCustomZipCodeEdit;
    // ZipCodeStr goes through SetZipCodeStr so that reading a template fills the cells.
    // AsAddrPaser and PrintCellOffSetX are plain fields and cause no repaint.
    RegisterPublishedProperties(&staticMetaObject, {
        NumProperty<C>("TextStyle", [](const C *c) { return c->TextStyle(); }, [](C *c, qint64 v) { c->SetTextStyle(int(v)); }),
        IdPublished<C>(),
        NumProperty<C>("ZipCodeEditWidth", [](const C *c) { return c->ZipCodeEditWidth(); },
                       [](C *c, qint64 v) { c->SetZipCodeEditWidth(int(v)); }),
        CharProperty<C>("ZipCodeStr", [](const C *c) { return c->ZipCodeStr(); }, [](C *c, const QString &v) { c->SetZipCodeStr(v); }),
        PaperIndexPublished<C>(),
        BoolProperty<C>("AsAddrPaser", [](const C *c) { return c->AsAddrPaser; }, [](C *c, bool v) { c->AsAddrPaser = v; }),
        NumProperty<C>("PrintCellOffSetX", [](const C *c) { return c->PrintCellOffSetX; },
                       [](C *c, qint64 v) { c->PrintCellOffSetX = int(v); }),
    });
}

void TPZipCodeEditDesigned::GetHelpText(QString &text)
{
    text = CellKindCaption(FControl) + ControlNameTail(FControl);
}

void TPZipCodeEditDesigned::SetFontName(const QString &name)
{
    // Each font setter lets the font design base apply the change, then repaints the control.
    TQelvFontDesigned::SetFontName(name);
    FControl->RefreshView();
}

void TPZipCodeEditDesigned::SetFontSize(int size)
{
    TQelvFontDesigned::SetFontSize(size);
    // A size change re-lays out the cells instead of only repainting.
    FControl->ArrangeCells();
}

void TPZipCodeEditDesigned::SetFontBold(bool value)
{
    TQelvFontDesigned::SetFontBold(value);
    FControl->RefreshView();
}

void TPZipCodeEditDesigned::SetFontItalic(bool value)
{
    TQelvFontDesigned::SetFontItalic(value);
    FControl->RefreshView();
}

void TPZipCodeEditDesigned::SetFontUnderLine(bool value)
{
    TQelvFontDesigned::SetFontUnderLine(value);
    FControl->RefreshView();
}

void TPZipCodeEditDesigned::SetFontStrikeOut(bool value)
{
    TQelvFontDesigned::SetFontStrikeOut(value);
    FControl->RefreshView();
}

void TPZipCodeEditDesigned::SetFontColor(TColor color)
{
    TQelvFontDesigned::SetFontColor(color);
    FControl->RefreshView();
}

void TPZipCodeEditDesigned::SetFontExtStyle(int value)
{
    TQelvFontDesigned::SetFontExtStyle(value);
    FControl->RefreshView();
}

void TPZipCodeEditDesigned::GetStoreValue(TDataStoreValue &value)
{
    value.Clear();
    value.ValueType = svtText;
    // The joined cell text, in which empty cells add nothing.
    value.TextValue = FControl->GetValueText();
}

void TPZipCodeEditDesigned::SetBindValue(const QString &value)
{
    FBindValue = value;
    // Keeps the bound value and fills the cells through the kind's SetValueText, which for the zip
    // code control is SetZipCodeStr.
    FControl->SetValueText(value);
}

void TPZipCodeEditDesigned::WriteBounds(TBoundsEdge edge, int value)
{
    WriteBoundsEdge(FControl, edge, value);
    // Writing the top or the height also re-lays out the cells straight away.
    if (edge == TBoundsEdge::Top || edge == TBoundsEdge::Height)
        FControl->ArrangeCells();
}

void TPZipCodeEditDesigned::RegisterPublished()
{
    using D = TPZipCodeEditDesigned;
    // Builds one numeric row per edge, with a getter and a setter that capture that edge.
    auto bounds = [](const char *name, TBoundsEdge edge) {
        return NumProperty<D>(QString::fromLatin1(name), [edge](const D *d) { return ReadBoundsEdge(d->Control(), edge); },
                              [edge](D *d, qint64 v) { d->WriteBounds(edge, int(v)); });
    };
    QList<TPublishedProperty> rows;
    rows << NumProperty<D>("TextStyle", [](const D *d) { return d->Control()->TextStyle(); },
                           [](D *d, qint64 v) { d->Control()->SetTextStyle(int(v)); });
    rows << FontStylePublished<D>() << FontColorPublished<D>();
    rows << bounds("ATop", TBoundsEdge::Top) << bounds("ALeft", TBoundsEdge::Left) << bounds("AHeight", TBoundsEdge::Height)
         << bounds("AWidth", TBoundsEdge::Width);
    rows << FontExtStylePublished<D>() << ControlNamePublished<D>() << ControlIdPublished<D>();
    rows << BoolProperty<D>("AsAddrPaser", [](const D *d) { return d->Control()->AsAddrPaser; },
                            [](D *d, bool v) { d->Control()->AsAddrPaser = v; })
         << NumProperty<D>("PrintCellOffSetX", [](const D *d) { return d->Control()->PrintCellOffSetX; },
                           [](D *d, qint64 v) { d->Control()->PrintCellOffSetX = int(v); })
         << NumProperty<D>("DbStoreFlag", [](const D *d) { return const_cast<D *>(d)->GetDbStoreFlag(); },
                           [](D *d, qint64 v) { d->SetDbStoreFlag(int(v)); });
    RegisterPublishedProperties(&staticMetaObject, rows);
}

PrintItem TPZipCodeEditPrintData::CellPrintItem(int k)
{
    const int count = FControl->CellsLength();
    // An index outside the cells gives an empty item.
    if (k < 0 || k >= count)
        return PrintItem();
    TXEdit *cell = FControl->Cells(k);
    QString text = cell->text();
    const QString joined = FControl->GetValueText();
    const bool joinedIsNumber = IsCellNumberText(joined);
    const int firstNonZero = FControl->FirstNonZeroCell();
    // A cell that is empty or not an integer prints 0 once a non-zero digit stands to its left.
    // Example: cells "", "1", "", "5" print "", "1", "0", "5".
    auto zeroRule = [&] {
        if (firstNonZero >= 0 && firstNonZero < k && !IsInteger(cell->text()))
            text = QStringLiteral("0");
    };
    // Under the decimal point rule, the third cell from the end gets a trailing dot when the
    // joined text reads as a number, and the other cells take the zero rule. Example: 6 cells
    // holding 123456 print the fourth cell as "4.", so the row reads 1234.56.
    if (FControl->DecimalPoint) {
        if (k == count - 3) {
            if (joinedIsNumber)
                text += QLatin1Char('.');
        } else {
            zeroRule();
        }
    }
    // Under zero fill, when the joined text is not a number (empty text, for example), only the
    // last cell prints 0. Otherwise the zero rule applies.
    if (FControl->ZeroFill) {
        if (!joinedIsNumber) {
            if (k == count - 1)
                text = QStringLiteral("0");
        } else {
            zeroRule();
        }
    }
    // The sign goes in front of the cell just left of the first non-zero cell. Example: a first
    // non-zero cell at index 2 puts it before cell 1's text.
    if (FControl->CurrencySign && firstNonZero >= 0 && firstNonZero == k + 1)
        text = QStringLiteral("￥") + text;

    IQELVDesign *design = FControl->GetDesign();
    TPrintItemRecipe recipe;
    // The data area is sized from the final text, so every rule above has to run before the item
    // is made.
    recipe.DataSize = int(PrintTextByteSize(text));
    PrintItem item = NewControlPrintItem(FControl, design, recipe);
    // The control's print rect is shifted by the cell's offset within the panel, so the width and
    // height stay the control's.
    TRect unrotated = GetPrintRect(FControl);
    unrotated.Left += cell->x();
    unrotated.Right += cell->x();
    unrotated.Top += cell->y();
    unrotated.Bottom += cell->y();
    item.SetUnrotatedRect(unrotated);
    // At rotations 0 and 1800, the left moves by the cell's x plus PrintCellOffSetX and the top by
    // its y. At 900 and 2700, the top is the bottom edge less the cell's x plus the offset, and
    // the height becomes the cell's width. Any other rotation moves by the cell's offset alone.
    TRect rect = GetRotatedPrintRect(FControl, false, 0, 0);
    const int rotation = item.Rotation();
    if (rotation == 0 || rotation == 1800) {
        rect.Left += cell->x() + FControl->PrintCellOffSetX;
        rect.Top += cell->y();
    } else if (rotation == 900 || rotation == 2700) {
        rect.Top = rect.Bottom - cell->x() + FControl->PrintCellOffSetX;
        rect.Bottom = rect.Top + cell->width();
    } else {
        rect.Left += cell->x();
        rect.Top += cell->y();
    }
    item.SetRect(rect);
    SetPrintItemText(item, text);
    return item;
}
