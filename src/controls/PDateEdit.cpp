/*
 * A date control made of three drop-down lists for year, month and day and a button that selects
 * today, with unit captions beside the lists. Each list reads its entries from a TDatePartModel
 * that holds the numbers and spells each one through PartText in the current date style only when
 * first asked for; ApplyDateStyle refills the models only when the style or base year changed.
 * SetDate selects the numbers without signals and pushes the date to the controls listed in
 * Followers, while a choice by hand is checked by CheckHandChange first. Layout places the lists
 * by percentage positions and offsets; the designed object stores and links the date, and the
 * print data gives one item per printed part.
 */
#include "PDateEdit.h"

#include "ChineseNumerals.h"
#include "Colors.h"
#include "MessageBoxes.h"
#include "PrintItem.h"
#include "ProgramClock.h"

#include <QGuiApplication>
#include <QPainter>
#include <QAbstractListModel>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {
const QStringList DateStyleNames = {"DSCNNum", "DSCNChar", "DSENNum", "DSENChar", "DSCNSTDChar"};

bool IsEnglishStyle(TQELVDS style)
{
    return style == DSENNum || style == DSENChar;
}

double NoDate()
{
    // 1 January 1900 is what Date() returns when the lists give no valid day.
    return DateToTDateTime(QDate(1900, 1, 1));
}

// The local date without QDateTime's look at the time zone file on every reading.
QDate Today()
{
    QDate date;
    QTime time;
    ProgramLocalNow(date, time);
    return date;
}

// The first year of the year list in a year.
int BaseYearOf(const QDate &today)
{
    // Three years back from today, never before 2000: 2024 gives 2021 and 2002 gives 2000; the
    // 1900 branch also ends at 2000.
    const int thisYear = today.year();
    return qMax(thisYear < 1904 ? 1900 : thisYear - 3, 2000);
}

// The unit of the list widths for a font and kind of style. Measuring shapes the text anew for
// every font object, so the units are kept for the program's run; fonts added to the program, or
// a new application object, start them again.
int ListWidthUnit(const TFont &font, bool chinese)
{
    // A measured unit, keyed by font name, size, style and the kind of style.
    struct TMeasured {
        QString FontName;
        int FontSize, FontStyle;
        bool Chinese;
        int Unit;
    };
    static std::vector<TMeasured> measured;
    static QPointer<QGuiApplication> watched;
    // A new application object empties the cache and connects its font-database signal, which
    // empties it again on each change.
    if (watched != qGuiApp) {
        measured.clear();
        watched = qGuiApp;
        if (qGuiApp)
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { measured.clear(); });
    }
    for (const TMeasured &entry : measured)
        if (entry.Chinese == chinese && entry.FontSize == font.Size() && entry.FontStyle == font.Style() && entry.FontName == font.Name())
            return entry.Unit;
    const QFontMetrics metrics(QelvQFont(font));
    // Chinese styles use half the width of a two-character sample, others the width of ten digits
    // divided by 9.
    const int unit = chinese ? metrics.horizontalAdvance(QStringLiteral("阊羼")) / 2
                             : metrics.horizontalAdvance(QStringLiteral("1234567890")) / 9;
    // Past 64 entries the cache starts over rather than dropping single entries.
    if (measured.size() >= 64)
        measured.clear();
    measured.push_back({font.Name(), font.Size(), font.Style(), chinese, unit});
    return unit;
}

const int PartFirsts[3] = {0, 1, 1};   // the year's first is the base year
const int PartLasts[3] = {100, 12, 31};  // the year's last is the base year + 100

// A date part's numbers, each spelt when first asked for: the 144 entries of a date control cost
// no item objects of their own, made and freed with every template page.
class TDatePartModel : public QAbstractListModel {
public:
    using TSpelling = std::function<QString(int)>;
    explicit TDatePartModel(QObject *owner) : QAbstractListModel(owner) {}

    // The numbers first to last, in place of every entry.
    void Fill(int first, int last, TSpelling spelling)
    {
        // A reset: views drop their rows and selection, and every text becomes null so it is spelt
        // again with the new spelling.
        beginResetModel();
        FSpelling = std::move(spelling);
        FNumbers.clear();
        for (int number = first; number <= last; ++number)
            FNumbers.push_back(number);
        FTexts.assign(FNumbers.size(), QString());
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A flat list: no row has children.
        return parent.isValid() ? 0 : int(FNumbers.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return QVariant();
        const size_t row = size_t(index.row());
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            // A null text means not yet spelt; FTexts is mutable so this const read can keep the
            // spelling, while a text set through setData is kept as given.
            if (FTexts[row].isNull() && FSpelling)
                FTexts[row] = FSpelling(FNumbers[row]);
            return FTexts[row];
        }
        // UserRole gives the number itself, which findData and currentData read.
        return role == Qt::UserRole ? QVariant(FNumbers[row]) : QVariant();
    }

    // The list's findData: a number is looked for among the numbers, not through a variant per row.
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits,
                          Qt::MatchFlags flags) const override
    {
        // The fast path takes only what a combo box's findData asks: one exact, case-sensitive hit
        // on an Int in UserRole from a top-level row of column 0; anything else goes to the base
        // search.
        if (role != Qt::UserRole || flags != (Qt::MatchExactly | Qt::MatchCaseSensitive) || hits != 1
            || value.typeId() != QMetaType::Int || start.parent().isValid() || start.column() != 0)
            return QAbstractListModel::match(start, role, value, hits, flags);
        // The search starts at the given row, clamped into the list, and does not wrap round to
        // earlier rows.
        const auto from = FNumbers.begin() + qBound(0, start.row(), int(FNumbers.size()));
        const auto found = std::find(from, FNumbers.end(), value.toInt());
        if (found == FNumbers.end())
            return {};
        return {index(int(found - FNumbers.begin()))};
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return false;
        const size_t row = size_t(index.row());
        // Text and number are set separately; a combo box inserting an item, as SelectNumber does,
        // sets them after insertRows.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            FTexts[row] = value.toString();
        else if (role == Qt::UserRole)
            FNumbers[row] = value.toInt();
        else
            return false;
        emit dataChanged(index, index, {role});
        return true;
    }

    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override
    {
        if (parent.isValid() || row < 0 || row > rowCount() || count < 1)
            return false;
        beginInsertRows(parent, row, row + count - 1);
        // New rows hold number 0 and a null text until setData fills them.
        FNumbers.insert(FNumbers.begin() + row, size_t(count), 0);
        FTexts.insert(FTexts.begin() + row, size_t(count), QString());
        endInsertRows();
        return true;
    }

    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override
    {
        // A range past the end is refused rather than clipped.
        if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount())
            return false;
        beginRemoveRows(parent, row, row + count - 1);
        FNumbers.erase(FNumbers.begin() + row, FNumbers.begin() + row + count);
        FTexts.erase(FTexts.begin() + row, FTexts.begin() + row + count);
        endRemoveRows();
        return true;
    }

private:
    TSpelling FSpelling;
    std::vector<int> FNumbers;
    mutable std::vector<QString> FTexts;
};

// A date part's list. Its drop-down is made when first opened: a font change before that only
// marks the font for it, where the plain list would build the drop-down and lay out every entry.
class TDatePartList : public TXComboBox {
public:
    // Takes a model already filled: the list then selects its first entry as it takes the model,
    // where filling it afterwards would reset the list once more.
    TDatePartList(QWidget *owner, TDatePartModel *model) : TXComboBox(owner), FModel(model)
    {
        // The height a list gets when made; asked with entries, the list would spell and measure
        // every one of them for its width.
        FFirstHeight = sizeHint().height();
        // The list takes ownership of the model, which was made without a parent.
        model->setParent(this);
        setModel(model);
    }

    TDatePartModel *Model() const { return FModel; }
    int FirstHeight() const { return FFirstHeight; }

    void showPopup() override
    {
        // A font set while the drop-down did not exist reaches the popup's container only now, and
        // the rows are laid out once with it.
        if (FFontPending) {
            FFontPending = false;
            view()->parentWidget()->setFont(font());
            view()->doItemsLayout();
        }
        FPopupMade = true;
        TXComboBox::showPopup();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // Before the first drop-down the list skips its own font handling, going straight to
        // QWidget's, and only marks the font; after that every change is handled as usual.
        if (event->type() == QEvent::FontChange && !FPopupMade) {
            FFontPending = true;
            QWidget::changeEvent(event);
            return;
        }
        TXComboBox::changeEvent(event);
    }

private:
    TDatePartModel *FModel;
    int FFirstHeight = 0;
    bool FFontPending = false;
    bool FPopupMade = false;
};

IQELVEvent *LinkEventsOf(QWidget *control)
{
    // Null unless the control is an element whose design object takes IQELVEvent.
    auto *element = dynamic_cast<IQELVElment *>(control);
    if (!element || !element->GetDesign())
        return nullptr;
    QObject *designObject = element->GetDesign()->GetDesignObject();
    return designObject ? Supports<IQELVEvent>(AsInterface(designObject)) : nullptr;
}
} // namespace

TPCustomDateEdit::TPCustomDateEdit(QWidget *owner) : TQelvPrintableControl<QWidget>(owner)
{
    resize(284, 30);
    // Fixed places until the first layout moves the lists.
    static const int Widths[3] = {90, 70, 60};
    static const int Lefts[3] = {0, 80, 140};
    // One reading of the clock for the lists and the date.
    const QDate today = Today();
    // The same base year fills the year list here and is recorded below, so ApplyDateStyle finds
    // the list already filled.
    const int baseYear = BaseYearOf(today);
    for (int part = 0; part < 3; ++part) {
        auto *model = new TDatePartModel(nullptr);
        const int offset = part == 0 ? baseYear : 0;
        // The spelling reads FDateStyle when a row is first asked for, so a text follows the style
        // current at that moment; a refill clears the texts.
        model->Fill(PartFirsts[part] + offset, PartLasts[part] + offset, [this, part](int number) { return PartText(part, number); });
        auto *list = new TDatePartList(this, model);
        FLists[part] = list;
        list->setEditable(false);
        list->setGeometry(Lefts[part], 0, Widths[part], list->FirstHeight());
        // activated comes only from a choice by the user, so only hand changes are checked.
        connect(FLists[part], &QComboBox::activated, this, [this] { CheckHandChange(); });
    }
    FTodayButton = new QToolButton(this);
    FTodayButton->setText(QStringLiteral("今"));
    FTodayButton->resize(20, 20);
    FTodayButton->setToolTip(QStringLiteral("设置为今天"));
    // The button selects today through SetDate, which also pushes the date to the followers.
    connect(FTodayButton, &QToolButton::clicked, this, [this] { SetDate(Today()); });
    // Records what the models hold; ApplyDateStyle compares style, base year and list sizes with
    // these to skip a refill.
    FFilledStyle = int(DSCNNum);
    FFilledBaseYear = baseYear;
    Font.SetColor(clBlack);
    // While a template is read, its font properties follow: the font is given to the lists once,
    // after them.
    RefreshFont();
    // Same style and base year as just filled, so the lists are not refilled; BoNow then selects
    // today.
    ApplyDateStyle(DSCNNum, today);
    RegisterDesignedControl();
    // From here on resize and move events lay the control out; during construction they did not.
    FLayoutReady = true;
    // BoNow starts set, so SetDateStyle above showed today already.
    SetShowNowBtn(true);
}

TPCustomDateEdit::~TPCustomDateEdit()
{
    // LinkedByText names the control that last linked to this one; if it still points here, its
    // link is cleared.
    if (auto *follower = dynamic_cast<TPCustomDateEdit *>(FindControlById(LinkedByText)))
        if (follower != this && follower->Link() == this)
            follower->ClearLink();
    ReleaseParts();
}

void TPCustomDateEdit::Refresh()
{
    // Fonts first, so the layout uses the widths measured with them.
    FontChanged();
    LayOut();
    hide();
    show();
}

QString TPCustomDateEdit::PartText(int part, int number) const
{
    QString text;
    // DSCNNum pads month and day to two digits, 3 becoming "03"; DSENNum does not pad; DSENChar
    // spells only the month; DSCNSTDChar spells all three parts; any other value gives the plain
    // number.
    switch (FDateStyle) {
    case DSCNNum:
        return part == 0 ? QString::number(number) : QString::number(number).rightJustified(2, QLatin1Char('0'));
    case DSCNChar:
        return part == 0 ? CapitalDigitsText(number) : part == 1 ? ChequeMonthText(number) : ChequeDayText(number);
    case DSENNum:
        return QString::number(number);
    case DSENChar:
        return part == 1 ? EnglishMonthText(number) : QString::number(number);
    case DSCNSTDChar:
        if (part == 0)
            return LowerDigitsText(number);
        if (part == 1)
            MonthNumeralText(number, text);
        else
            DayNumeralText(number, text);
        return text;
    }
    return QString::number(number);
}

void TPCustomDateEdit::SetListWidths()
{
    const bool chinese = FDateStyle == DSCNChar || FDateStyle == DSCNSTDChar;
    // The year list is 4 units plus 25 pixels, month and day 3 units in Chinese styles and 2
    // otherwise: a unit of 8 gives 57 for the year and 49 or 41 for the others.
    const int w = ListWidthUnit(Font, chinese);
    FLists[0]->resize(4 * w + 25, FLists[0]->height());
    const int partWidth = (chinese ? 3 : 2) * w + 25;
    FLists[1]->resize(partWidth, FLists[1]->height());
    FLists[2]->resize(partWidth, FLists[2]->height());
}

void TPCustomDateEdit::SetDateStyle(TQELVDS style)
{
    ApplyDateStyle(style, Today());
}

void TPCustomDateEdit::ApplyDateStyle(TQELVDS style, const QDate &today)
{
    FDateStyle = style;
    SetListWidths();
    const int baseYear = BaseYearOf(today);
    const bool english = IsEnglishStyle(style);
    // Positions are percentages of the width: Chinese styles put year, month and day at 0, 33 and
    // 66; English styles put the month first, the day at 33 and the year at 66.
    const int positions[3] = {english ? 66 : 0, english ? 0 : 33, english ? 33 : 66};
    const QString units[3] = {english ? QStringLiteral("Y") : QStringLiteral("年"), english ? QStringLiteral("M") : QStringLiteral("月"),
                              english ? QStringLiteral("D") : QStringLiteral("日")};
    for (int part = 0; part < 3; ++part) {
        FPositions[part] = positions[part];
        FUnits[part].Text = units[part];
        if (FUnits[part].Label)
            FUnits[part].Label->setText(units[part]);
    }
    // A template names its style twice and the constructor filled the lists already: lists that
    // hold this style's numbers only start again from their first entry, unless today's date
    // is selected next anyway.
    const bool filled = FFilledStyle == int(style) && FFilledBaseYear == baseYear &&
                        FLists[0]->count() == 101 && FLists[1]->count() == 12 && FLists[2]->count() == 31;
    // 101, 12 and 31 entries are the counts Fill makes; a year inserted by SelectNumber makes 102,
    // and the year list is then refilled.
    for (int part = 0; part < 3; ++part) {
        if (filled) {
            // With BoNow the current entries stay, since today is selected below.
            if (!FBoNow)
                FLists[part]->setCurrentIndex(0);
            continue;
        }
        // Only the year list is shifted by the base year.
        const int offset = part == 0 ? baseYear : 0;
        // The list takes its first entry as current, as when the entries were added one by one.
        static_cast<TDatePartList *>(FLists[part])->Model()->Fill(PartFirsts[part] + offset, PartLasts[part] + offset,
                                                                  [this, part](int number) { return PartText(part, number); });
        FLists[part]->setCurrentIndex(0);
    }
    FFilledStyle = int(style);
    FFilledBaseYear = baseYear;
    // After a refill BoNow selects today again; without it the lists stay at their first entries.
    if (FBoNow)
        SetDate(today);
    LayOut();
}

QDate TPCustomDateEdit::SelectedDate() const
{
    int numbers[3];
    for (int part = 0; part < 3; ++part) {
        // A list without a selection gives an invalid date; numbers that make no day, such as
        // 2023, 2 and 30, do too, and Date() then returns NoDate.
        if (FLists[part]->currentIndex() < 0)
            return QDate();
        numbers[part] = FLists[part]->currentData().toInt();
    }
    return QDate(numbers[0], numbers[1], numbers[2]);
}

double TPCustomDateEdit::Date() const
{
    const QDate date = SelectedDate();
    return date.isValid() ? DateToTDateTime(date) : NoDate();
}

void TPCustomDateEdit::SelectNumber(int part, int number)
{
    TXComboBox *list = FLists[part];
    // Signals are blocked, so setting the date in code never reaches CheckHandChange.
    const QSignalBlocker block(list);
    const int at = list->findData(number);
    if (at >= 0) {
        list->setCurrentIndex(at);
        return;
    }
    // A month or day not in its list leaves that list as it was; only a year is added.
    if (part != 0)
        return;
    // A year before the base year (an old record): it joins the list rather than being lost.
    int insertAt = 0;
    // Years are kept ascending: with the list starting at 2021, 1998 goes in at row 0, and a year
    // past the end is appended.
    while (insertAt < list->count() && list->itemData(insertAt).toInt() < number)
        ++insertAt;
    list->insertItem(insertAt, PartText(0, number), number);
    list->setCurrentIndex(insertAt);
}

void TPCustomDateEdit::SetDate(double date)
{
    // FDate keeps the value even when it is no valid day; then the lists stay as they are and
    // their current date is pushed.
    FDate = date;
    const QDate day = DateOfTDateTime(date);
    if (day.isValid()) {
        SelectNumber(0, day.year());
        SelectNumber(1, day.month());
        SelectNumber(2, day.day());
    }
    PushDateToFollowers();
}

void TPCustomDateEdit::SetDate(const QDate &date)
{
    SetDate(DateToTDateTime(date));
}

void TPCustomDateEdit::CheckHandChange()
{
    int numbers[3];
    for (int part = 0; part < 3; ++part)
        numbers[part] = qMax(FLists[part]->currentIndex() < 0 ? 1 : FLists[part]->currentData().toInt(), 1);
    if (QDate::isValid(numbers[0], numbers[1], numbers[2])) {
        static const char *const Units[3] = {"年", "月", "日"};
        // A valid choice sets each list's tool tip to its text with its unit, then pushes the
        // date.
        for (int part = 0; part < 3; ++part)
            FLists[part]->setToolTip(FLists[part]->currentText() + QString::fromUtf8(Units[part]));
        PushDateToFollowers();
        return;
    }
    // An invalid choice is only warned about: it stays selected and nothing is pushed. For 2023, 2
    // and 30 the day exceeds February's 28 days, and the warning names month 2 and the 28 days.
    const int days = QDate(numbers[0], numbers[1], 1).daysInMonth();
    if (numbers[2] > days)
        ShowWarning(QStringLiteral("无效的日期\r\n") + QString::number(numbers[1]) + QStringLiteral("月为[") + QString::number(days)
                    + QStringLiteral("]天"));
    else
        ShowWarning(QStringLiteral("无效的日期"));
}

void TPCustomDateEdit::PushDateToFollowers()
{
    // Date controls linked in a cycle: the one already pushing takes the date but stops there.
    if (FPushing || Followers.isEmpty())
        return;
    FPushing = true;
    // Read once, so every follower gets the same value, NoDate when the lists hold no valid day.
    const double date = Date();
    for (const QString &id : Followers) {
        QWidget *control = FindControlById(id);
        // Missing controls and controls without a "Date" property are skipped.
        if (!control || !PublishesProperty(control, QStringLiteral("Date")))
            continue;
        SetPublishedValue(control, QStringLiteral("Date"), date);
        // Elements are refreshed so the new date shows.
        if (auto *element = dynamic_cast<IQELVElment *>(control))
            element->Refresh();
    }
    FPushing = false;
}

void TPCustomDateEdit::SetLink(TPCustomDateEdit *source)
{
    // The source records this control as its LinkedByText, which the source's destructor uses;
    // only the last control linked is recorded there.
    FLink = source;
    FLinkText = source ? source->ID() : QString();
    if (source)
        source->LinkedByText = ID();
}

QString TPCustomDateEdit::DateLinkId()
{
    // The ID is given only while a control with the recorded ID exists; otherwise the link is
    // cleared, so this getter can change state.
    if (!FLinkText.isEmpty() && FindControlById(FLinkText))
        return FLink ? FLink->ID() : QString();
    ClearLink();
    return QString();
}

void TPCustomDateEdit::SetBoNow(bool value)
{
    // Clearing the flag keeps the date selected.
    FBoNow = value;
    if (value)
        SetDate(Today());
}

void TPCustomDateEdit::SetShowNowBtn(bool value)
{
    FTodayButtonFlag = value;
    FTodayButton->setVisible(value);
}

void TPCustomDateEdit::SetShowDateTimeLabel(bool value)
{
    FShowDateTimeLabel = value;
    ShowUnitLabels(value);
}

void TPCustomDateEdit::ShowUnitLabels(bool visible)
{
    for (int part = 0; part < 3; ++part) {
        TUnitCaption &unit = FUnits[part];
        // A label is made only when first shown; until then only the text and place in FUnits
        // exist, and paintEvent draws them.
        if (!unit.Label) {
            if (!visible)
                continue;
            unit.Label = new QLabel(unit.Text, this);
            unit.Label->setGeometry(unit.Rect);
            ApplyQelvFont(unit.Label, Font);
            // In the place among its siblings it would have had when made with its list.
            unit.Label->stackUnder(part < 2 ? static_cast<QWidget *>(FLists[part + 1]) : FTodayButton);
        }
        unit.Label->setVisible(visible);
    }
}

void TPCustomDateEdit::MoveUnit(int part, const QPoint &place)
{
    // The place is kept even without a label, for paintEvent and for a label made later.
    FUnits[part].Rect.moveTo(place);
    if (FUnits[part].Label)
        FUnits[part].Label->move(place);
}

void TPCustomDateEdit::LayOutHorizontally()
{
    // Each list starts at its percentage of the width less 5, truncated, plus its offset: a width
    // of 284 and position 33 give 92, plus OffSetMonth and 1 for the month in Chinese styles. Its
    // unit caption follows right after the list.
    const int usable = width() - 5;
    const int offsets[3] = {OffSetYear + 2, OffSetMonth + 1, OffSetDay + 1};
    for (int part = 0; part < 3; ++part) {
        const int left = int(std::trunc(double(usable) / 100.0 * FPositions[part])) + offsets[part];
        FLists[part]->move(left, FLists[part]->y());
        MoveUnit(part, QPoint(left + FLists[part]->width(), FUnits[part].Rect.y()));
    }
    // The today button ends 2 pixels short of the right edge.
    FTodayButton->move(width() - FTodayButton->width() - 2, FTodayButton->y());
}

void TPCustomDateEdit::LayOut()
{
    RunOrDefer(this, TRefreshKind::Layout, [this] { LayOutNow(); });
}

void TPCustomDateEdit::LayOutNow()
{
    // Children are hidden while they move and shown again at the end.
    for (int part = 0; part < 3; ++part) {
        FLists[part]->hide();
        if (FUnits[part].Label)
            FUnits[part].Label->hide();
    }
    FTodayButton->hide();
    // Lists sit 3 pixels above the bottom edge: height 30 and list height 22 give a top of 5; unit
    // captions go 3 pixels lower and the button 2.
    const int top = qMax(height() - FLists[0]->height(), 0) - 3;
    for (int part = 0; part < 3; ++part) {
        FLists[part]->move(FLists[part]->x(), top);
        MoveUnit(part, QPoint(FUnits[part].Rect.x(), top + 3));
    }
    FTodayButton->move(FTodayButton->x(), top + 2);
    // Vertical places first, then the horizontal ones from the lists' current widths; fonts and
    // new widths follow.
    LayOutHorizontally();
    for (TXComboBox *list : FLists)
        ApplyQelvFont(list, Font);
    SetListWidths();
    for (int part = 0; part < 3; ++part)
        FLists[part]->show();
    ShowUnitLabels(FShowDateTimeLabel);
    FTodayButton->setVisible(FTodayButtonFlag);
}

void TPCustomDateEdit::FontChanged()
{
    for (int part = 0; part < 3; ++part) {
        // A null list stops the loop, and the widths are then not set.
        if (!FLists[part])
            return;
        ApplyQelvFont(FLists[part], Font);
        if (FUnits[part].Label)
            ApplyQelvFont(FUnits[part].Label, Font);
    }
    SetListWidths();
}

void TPCustomDateEdit::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A gray border, then every unit caption at its place, whether or not its label was made.
    painter.setPen(TColorToQColor(clGray));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setFont(QelvQFont(Font));
    painter.setPen(TColorToQColor(Font.Color()));
    const QFontMetrics metrics(painter.font());
    for (const TUnitCaption &unit : FUnits)
        painter.drawText(unit.Rect.x() + 1, unit.Rect.y() + metrics.ascent(), unit.Text);
}

void TPCustomDateEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only once construction is done.
    if (FLayoutReady)
        LayOut();
}

void TPCustomDateEdit::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (FLayoutReady)
        LayOut();
}

std::unique_ptr<TQelvBaseDesigned> TPCustomDateEdit::NewDesign()
{
    return std::make_unique<TPDateEditDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCustomDateEdit::NewPrintData()
{
    return std::make_unique<TPDateEditPrintData>(this);
}

void TPCustomDateEdit::RegisterPublished()
{
    using C = TPCustomDateEdit;
    // The style is clamped to the five styles. DateLinkId is read-only here, and reading it can
    // clear a stale link.
    RegisterPublishedProperties(&staticMetaObject, {
        NumProperty<C>("TextStyle", [](const C *c) { return c->TextStyle; }, [](C *c, qint64 v) { c->TextStyle = int(v); }),
        IdPublished<C>(),
        EnumProperty<C>("DateStyle", DateStyleNames, [](const C *c) { return c->DateStyle(); },
                        [](C *c, int v) { c->SetDateStyle(TQELVDS(qBound(0, v, 4))); }),
        FloatProperty<C>("Date", [](const C *c) { return c->Date(); }, [](C *c, double v) { c->SetDate(v); }),
        NumProperty<C>("OffSetYear", [](const C *c) { return c->OffSetYear; }, [](C *c, qint64 v) { c->OffSetYear = int(v); }),
        NumProperty<C>("OffSetMonth", [](const C *c) { return c->OffSetMonth; }, [](C *c, qint64 v) { c->OffSetMonth = int(v); }),
        NumProperty<C>("OffSetDay", [](const C *c) { return c->OffSetDay; }, [](C *c, qint64 v) { c->OffSetDay = int(v); }),
        BoolProperty<C>("BoNow", [](const C *c) { return c->BoNow(); }, [](C *c, bool v) { c->SetBoNow(v); }),
        BoolProperty<C>("ShowNowBtn", [](const C *c) { return c->ShowNowBtn(); }, [](C *c, bool v) { c->SetShowNowBtn(v); }),
        CharProperty<C>("DateLinkId", [](const C *c) { return const_cast<C *>(c)->DateLinkId(); }, [](C *, const QString &) {}),
        BoolProperty<C>("ShowDateTimeLabel", [](const C *c) { return c->ShowDateTimeLabel(); },
                        [](C *c, bool v) { c->SetShowDateTimeLabel(v); }),
        BoolProperty<C>("BoShortYear", [](const C *c) { return c->BoShortYear; }, [](C *c, bool v) { c->BoShortYear = v; }),
        BoolProperty<C>("BoPrintYear", [](const C *c) { return c->BoPrintYear; }, [](C *c, bool v) { c->BoPrintYear = v; }),
        BoolProperty<C>("BoPrintMonth", [](const C *c) { return c->BoPrintMonth; }, [](C *c, bool v) { c->BoPrintMonth = v; }),
        BoolProperty<C>("BoPrintDay", [](const C *c) { return c->BoPrintDay; }, [](C *c, bool v) { c->BoPrintDay = v; }),
        CharProperty<C>("AppendYear", [](const C *c) { return c->AppendYear; }, [](C *c, const QString &v) { c->AppendYear = v; }),
        CharProperty<C>("AppendMonth", [](const C *c) { return c->AppendMonth; }, [](C *c, const QString &v) { c->AppendMonth = v; }),
        CharProperty<C>("AppendDay", [](const C *c) { return c->AppendDay; }, [](C *c, const QString &v) { c->AppendDay = v; }),
        PaperIndexPublished<C>(),
    });
}

TPDateEditDesigned::TPDateEditDesigned(TPCustomDateEdit *control) : TQelvFontDesigned(control), FControl(control) {}

TPDateEditDesigned::~TPDateEditDesigned()
{
    // Destroying the designed object takes this control's ID out of its source's linked IDs.
    LeaveSource();
}

void TPDateEditDesigned::GetHelpText(QString &text)
{
    text = QStringLiteral("日期输入控件") + ControlNameTail(FControl);
}

// Each of these font setters lays the control out again, as list widths depend on the font.
void TPDateEditDesigned::SetFontName(const QString &name) { TQelvFontDesigned::SetFontName(name); FControl->LayOut(); }
void TPDateEditDesigned::SetFontSize(int size) { TQelvFontDesigned::SetFontSize(size); FControl->LayOut(); }
void TPDateEditDesigned::SetFontBold(bool value) { TQelvFontDesigned::SetFontBold(value); FControl->LayOut(); }
void TPDateEditDesigned::SetFontItalic(bool value) { TQelvFontDesigned::SetFontItalic(value); FControl->LayOut(); }
void TPDateEditDesigned::SetFontUnderLine(bool value) { TQelvFontDesigned::SetFontUnderLine(value); FControl->LayOut(); }
void TPDateEditDesigned::SetFontStrikeOut(bool value) { TQelvFontDesigned::SetFontStrikeOut(value); FControl->LayOut(); }
void TPDateEditDesigned::SetFontColor(TColor color) { TQelvFontDesigned::SetFontColor(color); FControl->LayOut(); }
void TPDateEditDesigned::SetFontExtStyle(int value) { TQelvFontDesigned::SetFontExtStyle(value); FControl->LayOut(); }

void TPDateEditDesigned::GetStoreValue(TDataStoreValue &value)
{
    value.Clear();
    // As a date the value is NoDate when the lists give no valid day.
    if (DbSaveAsDate) {
        value.ValueType = svtDateTime;
        value.DateTimeValue = FControl->Date();
        return;
    }
    value.ValueType = svtText;
    // As text the three list texts are joined in the current style: DSCNNum with 2024, 03 and 05
    // gives "20240305".
    value.TextValue = FControl->YearList()->currentText() + FControl->MonthList()->currentText() + FControl->DayList()->currentText();
}

void TPDateEditDesigned::SetStoreValue(const TDataStoreValue &value)
{
    if (DbSaveAsDate) {
        FControl->SetDate(value.DateTimeValue);
        return;
    }
    // Text is read as "yyyy-MM-dd" or as eight digits "yyyyMMdd"; zero parts, invalid days and
    // other texts leave the date unchanged.
    const QString text = value.TextValue.trimmed();
    QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() && text.size() == 8) {
        const int year = text.mid(0, 4).toInt(), month = text.mid(4, 2).toInt(), day = text.mid(6, 2).toInt();
        if (year != 0 && month != 0 && day != 0)
            date = QDate(year, month, day);
    }
    if (date.isValid())
        FControl->SetDate(date);
}

int TPDateEditDesigned::AddLinkedId(const QString &id)
{
    // Duplicates are found without regard to case, and the existing index is returned.
    for (int i = 0; i < FControl->Followers.size(); ++i)
        if (FControl->Followers.at(i).compare(id, Qt::CaseInsensitive) == 0)
            return i;
    FControl->Followers.append(id);
    return int(FControl->Followers.size()) - 1;
}

void TPDateEditDesigned::RemoveLinkedId(const QString &id)
{
    // Removal compares with case and drops only the last match.
    const int at = FControl->Followers.lastIndexOf(id);
    if (at >= 0)
        FControl->Followers.removeAt(at);
}

void TPDateEditDesigned::LeaveSource()
{
    if (FDateLinkId.isEmpty())
        return;
    QWidget *source = FindControlById(FDateLinkId);
    // A control linked to itself has no entry to remove.
    if (source == FControl)
        return;
    if (IQELVEvent *events = LinkEventsOf(source))
        events->RemoveLinkedId(FControl->ID());
}

void TPDateEditDesigned::SetDateLinkId(const QString &id)
{
    // The old source drops this ID before the new one is looked up; an unknown ID clears the link
    // but stays in FDateLinkId.
    LeaveSource();
    FDateLinkId = id;
    QWidget *source = FindControlById(id);
    if (!source) {
        FControl->SetLink(nullptr);
        return;
    }
    // Only a date edit becomes the link, but any control whose design takes IQELVEvent gets this
    // ID as a follower; one whose design does not leaves the control unlinked.
    if (auto *date = dynamic_cast<TPCustomDateEdit *>(source))
        FControl->SetLink(date);
    IQELVEvent *events = LinkEventsOf(source);
    if (events)
        events->AddLinkedId(FControl->ID());
    else
        FControl->SetLink(nullptr);
}

void TPDateEditDesigned::RegisterPublished()
{
    using D = TPDateEditDesigned;
    // Writing an offset lays the control out again.
    auto laidOut = [](D *d) { d->Control()->LayOut(); };
    // QELVDateEditLink below only reports whether a link exists and ignores writes; DateLinkId
    // writes go through SetDateLinkId.
    QList<TPublishedProperty> rows;
    rows << NumProperty<D>("TextStyle", [](const D *d) { return d->Control()->TextStyle; },
                           [](D *d, qint64 v) { d->Control()->TextStyle = int(v); });
    rows << FontStylePublished<D>() << FontColorPublished<D>();
    rows << BoundsPublished<D>("ATop", TBoundsEdge::Top) << BoundsPublished<D>("ALeft", TBoundsEdge::Left)
         << BoundsPublished<D>("AHeight", TBoundsEdge::Height) << BoundsPublished<D>("AWidth", TBoundsEdge::Width)
         << FontExtStylePublished<D>();
    rows << NumProperty<D>("OffSetYear", [](const D *d) { return d->Control()->OffSetYear; },
                           [laidOut](D *d, qint64 v) { d->Control()->OffSetYear = int(v); laidOut(d); })
         << NumProperty<D>("OffSetMonth", [](const D *d) { return d->Control()->OffSetMonth; },
                           [laidOut](D *d, qint64 v) { d->Control()->OffSetMonth = int(v); laidOut(d); })
         << NumProperty<D>("OffSetDay", [](const D *d) { return d->Control()->OffSetDay; },
                           [laidOut](D *d, qint64 v) { d->Control()->OffSetDay = int(v); laidOut(d); })
         << BoolProperty<D>("BoNow", [](const D *d) { return d->Control()->BoNow(); }, [](D *d, bool v) { d->Control()->SetBoNow(v); })
         << BoolProperty<D>("ShowNowBtn", [](const D *d) { return d->Control()->ShowNowBtn(); },
                            [](D *d, bool v) { d->Control()->SetShowNowBtn(v); })
         << BoolProperty<D>("BoShortYear", [](const D *d) { return d->Control()->BoShortYear; },
                            [](D *d, bool v) { d->Control()->BoShortYear = v; })
         << BoolProperty<D>("BoPrintYear", [](const D *d) { return d->Control()->BoPrintYear; },
                            [](D *d, bool v) { d->Control()->BoPrintYear = v; })
         << BoolProperty<D>("BoPrintMonth", [](const D *d) { return d->Control()->BoPrintMonth; },
                            [](D *d, bool v) { d->Control()->BoPrintMonth = v; })
         << BoolProperty<D>("BoPrintDay", [](const D *d) { return d->Control()->BoPrintDay; },
                            [](D *d, bool v) { d->Control()->BoPrintDay = v; })
         << CharProperty<D>("AppendYear", [](const D *d) { return d->Control()->AppendYear; },
                            [](D *d, const QString &v) { d->Control()->AppendYear = v; })
         << CharProperty<D>("AppendMonth", [](const D *d) { return d->Control()->AppendMonth; },
                            [](D *d, const QString &v) { d->Control()->AppendMonth = v; })
         << CharProperty<D>("AppendDay", [](const D *d) { return d->Control()->AppendDay; },
                            [](D *d, const QString &v) { d->Control()->AppendDay = v; })
         << WithEnumType(EnumProperty<D>("QELVDateStyle", DateStyleNames, [](const D *d) { return d->Control()->DateStyle(); },
                            [](D *d, int v) { d->Control()->SetDateStyle(TQELVDS(qBound(0, v, 4))); }), "TQELVDS", "PDateEdit")
         << WithEnumType(EnumProperty<D>("QELVDateEditLink", {"DENone", "DEOne"}, [](const D *d) { return d->Control()->Link() ? DEOne : DENone; },
                            [](D *, int) {}), "TQELVDELink", "PDateEdit")
         << ControlNamePublished<D>() << ControlIdPublished<D>()
         << CharProperty<D>("DateLinkId", [](const D *d) { return d->Control()->Link() ? d->Control()->Link()->ID() : QString(); },
                            [](D *d, const QString &v) { d->SetDateLinkId(v); })
         << NumProperty<D>("DbStoreFlag", [](const D *d) { return d->StoreFlag; }, [](D *d, qint64 v) { d->StoreFlag = int(v); })
         << BoolProperty<D>("DbSaveAsDate", [](const D *d) { return d->DbSaveAsDate; }, [](D *d, bool v) { d->DbSaveAsDate = v; });
    RegisterPublishedProperties(&staticMetaObject, rows);
}

PrintItem TPDateEditPrintData::GetPrintItem(int index)
{
    // Index 0, 1 and 2 are year, month and day; a control without a parent prints nothing.
    if (index < 0 || index > 2 || !FControl->parentWidget())
        return PrintItem();
    const bool printed[3] = {FControl->BoPrintYear, FControl->BoPrintMonth, FControl->BoPrintDay};
    if (!printed[index])
        return PrintItem();
    const QString appended[3] = {FControl->AppendYear, FControl->AppendMonth, FControl->AppendDay};
    const TXComboBox *list = FControl->PartList(index);
    QString text = list->currentText();
    // A short year keeps the last two characters of the list's text, "2024" giving "24", in
    // whatever style it is spelt.
    if (index == 0 && FControl->BoShortYear && text.size() > 2)
        text = text.right(2);
    text += appended[index];

    TPrintItemRecipe recipe;
    recipe.WithHAlign = false;
    recipe.DataSize = int(PrintTextByteSize(text));
    PrintItem item = NewControlPrintItem(FControl, FControl->GetDesign(), recipe);
    const QRect c = FControl->geometry();
    const QRect p = list->geometry();
    // The unrotated place is the list's place within the control, offset by the control's place in
    // its parent.
    item.SetUnrotatedRect({c.left() + p.left(), c.top() + p.top(), c.left() + p.left() + p.width(), c.top() + p.top() + p.height()});
    const TRect r = GetRotatedPrintRect(FControl, false, 0, 0);
    TRect rect;
    // The quotient picks the placement: 0 and 2 offset the list's place, clamped at 0 on the left
    // and top, by the rotated rectangle's corner; 1 keeps the rotated rectangle's width and
    // mirrors the list's span across the control's width; 3 takes the list's left and width as the
    // vertical span; any other quotient offsets without clamping.
    switch (item.Rotation() / 900) {
    case 0:
    case 2:
        rect = {qMax(p.left(), 0) + r.Left, qMax(p.top(), 0) + r.Top, qMax(p.left(), 0) + r.Left + p.width(), p.top() + r.Top + p.height()};
        break;
    case 1:
        rect = {r.Left, c.width() - (p.left() + p.width()) + r.Top, r.Right, c.width() - p.left() + r.Top};
        break;
    case 3:
        rect = {r.Left, p.left() + r.Top, p.left() + r.Left + p.width(), p.left() + r.Top + p.width()};
        break;
    default:
        rect = {p.left() + r.Left, p.top() + r.Top, p.left() + r.Left + p.width(), p.top() + r.Top + p.height()};
    }
    item.SetRect(rect);
    SetPrintItemText(item, text);
    return item;
}
