/*
 * Builds the advanced filter dialog by hand. It has three rows, each a column list, an operator
 * list and a value edit that shares its place with a hidden date picker, plus join lists for rows
 * two and three and three buttons. The opener fills the parallel caption and field-name lists,
 * hands over the dataset and calls PrepareColumns before ShowModal. Picking a column looks up the
 * field's type and swaps the row's value edit for the date picker on date and time fields. After
 * the dialog closes, ApplyConditions walks the rows through Row and turns each filled row into one
 * typed filter condition on the memory dataset.
 */
#include "WenkSqlDbSearch.h"

#include "FormatSettings.h"
#include "MessageSink.h"
#include "ProgramClock.h"
#include "WenkSqlDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// Operator items and the operator text each gives; "部分包含(Like)" acts as "<=" on numbers and
// dates in the list, and is turned into a text or same-day condition when applied.
struct TOperatorItem {
    const char *Caption;
    const char *Operator;
};
// The list order is the operator box's index: ApplyConditions reads Operator at the chosen index,
// so the Like entry must stay at the index kLikeItem holds.
const TOperatorItem kOperatorItems[] = {
    {"大于(>)", ">"}, {"大于并等于(>=)", ">="}, {"等于(=)", "="}, {"不相等(<>)", "<>"},
    {"小于(<)", "<"}, {"小于并等于(<=)", "<="}, {"部分包含(Like)", "<="},
};
constexpr int kLikeItem = 6;
const char *const kJoinItems[] = {"并且(And)", "或者(Or)"};

// Pixel places of the condition rows; the constructor reads entry i for row i, and the three rows
// share their left edges and step 40 pixels down, matching the join lists at 64 and 104.
struct TRowPlace {
    int Top;
    int ColumnLeft, OperatorLeft, ValueLeft;
};
const TRowPlace kRowPlaces[] = {{24, 120, 288, 470}, {64, 120, 288, 470}, {104, 120, 288, 470}};
constexpr int kRowHeight = 21;

// Makes a non-editable drop-down of the shared row height at the given place, named so it can be
// found by object name.
QComboBox *NewList(QWidget *parent, const char *name, int left, int top, int width)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(false);
    box->setGeometry(left, top, width, kRowHeight);
    return box;
}

QPushButton *NewButton(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, top, 75, 25);
    return button;
}

// Only these four types get the date picker and a whole-day date condition; every other type goes
// through the value edit.
bool IsDateType(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

} // namespace

TDbSearchFrm::TDbSearchFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DbSearchFrm"));
    setWindowTitle(QStringLiteral("高级过滤"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    resize(619, 194);

    // Pointers to the member fields let one loop create all three rows and store each widget in
    // its own member.
    QComboBox **columns[] = {&FC1, &FC2, &FC3};
    QComboBox **operators[] = {&VS1, &VS2, &VS3};
    QLineEdit **values[] = {&VC1, &VC2, &VC3};
    QDateEdit **dates[] = {&DC1, &DC2, &DC3};
    static const char *const names[3][4] = {{"FC1", "VS1", "VC1", "DC1"}, {"FC2", "VS2", "VC2", "DC2"},
                                            {"FC3", "VS3", "VC3", "DC3"}};
    for (int i = 0; i < 3; ++i) {
        const TRowPlace &place = kRowPlaces[i];
        *columns[i] = NewList(this, names[i][0], place.ColumnLeft, place.Top, 150);
        // The first row's operator box sits one pixel higher, as the form always had it.
        *operators[i] = NewList(this, names[i][1], place.OperatorLeft, i == 0 ? 23 : place.Top, 150);
        // The operator box then starts with no item chosen, and ApplyConditions skips a row whose
        // operator index stays -1.
        for (const TOperatorItem &item : kOperatorItems)
            (*operators[i])->addItem(QString::fromUtf8(item.Caption));
        (*operators[i])->setCurrentIndex(-1);
        auto *value = new QLineEdit(this);
        value->setObjectName(QLatin1String(names[i][2]));
        value->setGeometry(place.ValueLeft, place.Top, 129, kRowHeight);
        *values[i] = value;
        // The date picker takes the value edit's exact geometry and starts hidden, so a row shows
        // only one of the two until RowChange switches them; it starts at the program's current
        // date.
        auto *date = new QDateEdit(this);
        date->setObjectName(QLatin1String(names[i][3]));
        date->setDisplayFormat(FormatSettings().ShortDateFormat);
        date->setCalendarPopup(true);
        date->setDate(ProgramNow().date());
        date->setGeometry(value->geometry());
        date->hide();
        *dates[i] = date;
    }
    VL1 = NewList(this, "VL1", 16, 64, 90);
    VL2 = NewList(this, "VL2", 16, 104, 90);
    for (QComboBox *join : {VL1, VL2}) {
        for (const char *item : kJoinItems)
            join->addItem(QString::fromUtf8(item));
        // Each join starts on the first item, so a row joins with And unless the user picks Or.
        join->setCurrentIndex(0);
    }
    XBevel1 = new QFrame(this);
    XBevel1->setObjectName(QStringLiteral("XBevel1"));
    XBevel1->setFrameShape(QFrame::HLine);
    XBevel1->setFrameShadow(QFrame::Sunken);
    XBevel1->setGeometry(8, 144, 598, 2);
    XBitBtn1 = NewButton(this, "XBitBtn1", QStringLiteral("重置查询"), 16, 155);
    BtnSave = NewButton(this, "BtnSave", QStringLiteral("查询"), 432, 155);
    BtnClose = NewButton(this, "BtnClose", QStringLiteral("退出"), 528, 155);
    // Enter in the dialog presses the query button.
    BtnSave->setDefault(true);

    // Picking a column only swaps the value editor; nothing is filtered until ApplyConditions
    // runs.
    connect(FC1, &QComboBox::currentIndexChanged, this, [this] { FC1Change(); });
    connect(FC2, &QComboBox::currentIndexChanged, this, [this] { FC2Change(); });
    connect(FC3, &QComboBox::currentIndexChanged, this, [this] { FC3Change(); });
    connect(XBitBtn1, &QPushButton::clicked, this, [this] { XOk2Click(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { OkBtnExt1Click(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
}

// Any index other than 0 or 1 yields row three, and row one has no join list, so its Join is
// nullptr.
TDbSearchFrm::TRow TDbSearchFrm::Row(int index) const
{
    switch (index) {
    case 0: return TRow{FC1, VS1, VC1, DC1, nullptr};
    case 1: return TRow{FC2, VS2, VC2, DC2, VL1};
    default: return TRow{FC3, VS3, VC3, DC3, VL2};
    }
}

void TDbSearchFrm::PrepareColumns()
{
    for (QComboBox *box : {FC1, FC2, FC3}) {
        // Signals stay blocked while the list is refilled, so the clear and the reset to -1 do not
        // run RowChange for each column box.
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItems(FCaptionList.Items());
        box->setCurrentIndex(-1);
    }
}

// Centres on the parent's top-level window, or on the primary screen's free area when there is no
// parent; when neither gives a valid rectangle the dialog keeps its place, and the result is what
// the message sink's ExecDialog returns.
int TDbSearchFrm::ShowModal()
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = owner ? owner->geometry()
                             : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                 : QRect());
    if (area.isValid())
        move(area.center() - rect().center());
    return MessageSink()->ExecDialog(this);
}

// The caption's position in the caption list picks the field name at the same position, then every
// dataset field is compared with it; the last match wins and no match gives ftUnknown. Without
// exactName, surrounding spaces and case are ignored, so " Name" matches "NAME".
TFieldType TDbSearchFrm::FieldTypeOfCaption(const QString &caption, bool exactName) const
{
    // Without an open dataset no type can be read, so no column counts as a date.
    if (!FDataSet || !FDataSet->Active())
        return ftUnknown;
    const int position = FCaptionList.IndexOf(caption);
    if (position < 0 || position >= FFieldNameList.Count())
        return ftUnknown;
    const QString name = FFieldNameList[position];
    TFieldType type = ftUnknown;
    for (int i = 0; i < FDataSet->FieldCount(); ++i) {
        const TField *field = FDataSet->Fields(i);
        const bool same = exactName ? field->FieldName() == name
                                    : field->FieldName().trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0;
        if (same)
            type = field->DataType();
    }
    return type;
}

void TDbSearchFrm::RowChange(int index)
{
    const TRow row = Row(index);
    // Uses the exact name match, while ApplyConditions uses the loose one.
    const bool date = IsDateType(FieldTypeOfCaption(row.Column->currentText(), true));
    row.Date->setVisible(date);
    row.Value->setVisible(!date);
}

void TDbSearchFrm::FC1Change() { RowChange(0); }
void TDbSearchFrm::FC2Change() { RowChange(1); }
void TDbSearchFrm::FC3Change() { RowChange(2); }

void TDbSearchFrm::XOk2Click()
{
    for (int i = 0; i < 3; ++i) {
        const TRow row = Row(i);
        row.Column->setCurrentIndex(-1);
        // Reset clears every column, so ApplyConditions then skips all rows; operators go back to
        // the first item, not to -1.
        row.Operator->setCurrentIndex(0);
        if (row.Join)
            row.Join->setCurrentIndex(0);
    }
}

void TDbSearchFrm::OkBtnExt1Click()
{
    // FConfirmed is what the opener checks after ShowModal returns; accept alone does not set it.
    FConfirmed = true;
    accept();
}

void TDbSearchFrm::BtnCloseClick()
{
    // This close path sets FConfirmed as well, so the opener applies the rows after it too.
    FConfirmed = true;
    reject();
}

// The only close that leaves FConfirmed unchanged.
void TDbSearchFrm::CancelBtnExt1Click()
{
    reject();
}

bool TDbSearchFrm::ApplyConditions()
{
    // Only a memory dataset takes filter conditions; any other dataset gets nothing and the call
    // returns false.
    auto *data = dynamic_cast<TCustomWenkMemoryData *>(FDataSet);
    if (!data)
        return false;
    // Old conditions go first, so the dataset ends up holding only this dialog's rows.
    data->ClearFilterConditions();
    for (int i = 0; i < 3; ++i) {
        const TRow row = Row(i);
        // A row without a column or without an operator adds no condition and does not stop the
        // other rows.
        const int column = row.Column->currentIndex();
        const int item = row.Operator->currentIndex();
        if (column < 0 || column >= FFieldNameList.Count() || item < 0)
            continue;
        const QString fieldName = FFieldNameList[column];
        // Row one has no join and so is always And; rows two and three are Or only when their list
        // shows the second item.
        const bool alternative = row.Join && row.Join->currentText() == QLatin1String(kJoinItems[1]);
        const QString op = QString::fromLatin1(kOperatorItems[item].Operator);
        const bool like = item == kLikeItem;
        const QString text = row.Value->text();
        const TFieldType type = FieldTypeOfCaption(row.Column->currentText(), false);
        // Types matched by no branch below, such as blobs, add no condition yet still count as
        // converted.
        bool converted = true;
        if (IsTextFieldType(type) && !IsBlobFieldType(type)) {
            data->AddTextFilter(fieldName, text, alternative, op, true);
        } else if (IsDateType(type)) {
            // Dates compare by whole days in every row; "部分包含" means the same day.
            data->AddDateFilter(fieldName, QDateTime(row.Date->date(), QTime(0, 0)), alternative,
                                like ? QStringLiteral("=") : op, true);
        } else if (like && (IsFloatFieldType(type) || IsIntegerFieldType(type) || type == ftBoolean)) {
            // On a number column "部分包含" looks for the typed text in the column's text.
            data->AddTextFilter(fieldName, text, alternative, op, true);
        } else if (IsFloatFieldType(type)) {
            double value = 0;
            // For example "12.5" with ">" adds a float condition of 12.5, while "12a" fails and
            // ends the whole call.
            converted = TryStrToFloat(text, value);
            if (converted)
                data->AddFloatFilter(fieldName, value, alternative, op, true);
        } else if (type == ftLargeint) {
            qint64 value = 0;
            converted = TryStrToInt64(text.trimmed(), value);
            if (converted)
                data->AddIntFilter(fieldName, value, alternative, op, true);
        } else if (type == ftSmallint || type == ftInteger || type == ftWord || type == ftBoolean) {
            int value = 0;
            converted = TryStrToInt(text.trimmed(), value);
            if (converted)
                data->AddIntFilter(fieldName, value, alternative, op, true);
        }
        // One bad number drops every condition, those of earlier rows included, so the dataset
        // never keeps a partial set.
        if (!converted) {
            data->ClearFilterConditions();
            return false;
        }
    }
    return true;
}
