/*
 * Builds the single-table editor dialog, takes the opener's configuration, loads rows and turns
 * editor contents into statement values. The constructor builds all widgets and two queries. The
 * opener then calls the Set* and AddField calls, which fill Settings and FFields. OpenData loads
 * the optional root list and then the main rows: each query result is copied into a fresh
 * in-memory data set that the grid shows. Moving to a new root row reloads the main rows, filtered
 * by that row's key. The public members named after settings are references into Settings, so both
 * spellings change the same value. For each field, EditorSqlValue reads the matching editor and
 * pairs a literal with a bound value; the free Build*Sql functions take these lists and turn them
 * into statements.
 */
#include "Frm_SingleTable_Edit.h"

#include "DataSetModel.h"
#include "ExcelHelp.h"
#include "FileLog.h"
#include "HintEdit.h"
#include "MessageBoxes.h"
#include "NumEdit.h"
#include "ProgramClock.h"
#include "WenkDbGrid.h"
#include "WenkSqlCombobox.h"
#include "WenkSqlDb.h"
#include "WenkSqlNavigator.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLocale>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// Dynamic property that holds a field's index on its editor and its label; EditorOf and LabelOf
// search by it.
const char *const TagProperty = "Tag";

// Only the WindowText role is replaced, so the rest of the label's palette stays as it was.
void SetLabelColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

// The dialog is parented to owner, so Qt deletes it along with owner; without an owner the caller
// must delete it.
TSingleTable_Edit_Frm *NewSingleTableEditor(QWidget *owner)
{
    return new TSingleTable_Edit_Frm(owner);
}

// BuildLayout must run first, because SetShowRoot uses the left panel and the outer splitter.
// FMainData starts as an empty set, so MainData() is not null before OpenData.
TSingleTable_Edit_Frm::TSingleTable_Edit_Frm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("编辑"));
    BuildLayout();
    FMainQuery = NewQuery();
    FRootQuery = NewQuery();
    FMainData = std::make_unique<TWenkDataSet>();
    SetShowRoot(false);
    SetEditMode(4);
}

// The grids are detached before the data sets are freed, so neither grid keeps a pointer to a
// freed set; the queries are freed last.
TSingleTable_Edit_Frm::~TSingleTable_Edit_Frm()
{
    MainDbGrid->SetDataSet(nullptr);
    RootDbGrid->SetDataSet(nullptr);
    FMainData.reset();
    FRootData.reset();
    FreeQuery(FMainQuery);
    FreeQuery(FRootQuery);
}

// Layout: a horizontal splitter holds the root list and the client area. Inside the client, a
// vertical splitter holds the upper part (search bar, title, main grid, buttons) above the edit
// panel, whose scroll area holds the editors.
void TSingleTable_Edit_Frm::BuildLayout()
{
    resize(800, 600);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    JvNetscapeSplitter1 = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(JvNetscapeSplitter1);

    Leftpanel = new QWidget(JvNetscapeSplitter1);
    auto *leftLayout = new QVBoxLayout(Leftpanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    RootDbGrid = new TWenkDbGrid(Leftpanel);
    RootDbGrid->SetReadOnly(true);
    leftLayout->addWidget(RootDbGrid);
    Leftpanel->resize(200, height());

    auto *client = new QWidget(JvNetscapeSplitter1);
    auto *clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    JvNetscapeSplitter2 = new QSplitter(Qt::Vertical, client);
    clientLayout->addWidget(JvNetscapeSplitter2);
    JvNetscapeSplitter1->addWidget(Leftpanel);
    JvNetscapeSplitter1->addWidget(client);
    // Extra width goes to the client side; the root list keeps the 200 px it was given.
    JvNetscapeSplitter1->setStretchFactor(1, 1);
    JvNetscapeSplitter1->setSizes({200, 600});

    auto *upper = new QWidget(JvNetscapeSplitter2);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    SearchBar = new TWenkSqlDbSearch(upper);
    SearchBar->setFixedHeight(26);
    upperLayout->addWidget(SearchBar);
    auto *titlePanel = new QWidget(upper);
    auto *titleLayout = new QHBoxLayout(titlePanel);
    XLabel1 = new TXLabel(titlePanel);
    XLabel1->setAlignment(Qt::AlignCenter);
    XLabel1->setWordWrap(true);
    ExcelExportBtn = new TXButton(titlePanel);
    ExcelExportBtn->setText(QStringLiteral("导出到Excel"));
    ExcelExportBtn->setVisible(false);
    titleLayout->addWidget(XLabel1, 1);
    titleLayout->addWidget(ExcelExportBtn);
    upperLayout->addWidget(titlePanel);
    MainDbGrid = new TWenkDbGrid(upper);
    MainDbGrid->SetReadOnly(true);
    MainDbGrid->SetAutoSizeColumns(false);
    MainDbGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The search bar works on the main grid.
    SearchBar->SetDbGrid(MainDbGrid);
    upperLayout->addWidget(MainDbGrid, 1);
    auto *buttonRow = new QHBoxLayout();
    // The buttons are added left to right in the order of the calls below, followed by a stretch.
    auto makeButton = [&](const char *caption) {
        auto *button = new TXButton(upper);
        button->setText(QString::fromUtf8(caption));
        buttonRow->addWidget(button);
        return button;
    };
    BtnNew = makeButton("添加");
    BtnEdit = makeButton("修改");
    BtnDel = makeButton("删除");
    BtnCancle = makeButton("取消");
    BtnSave = makeButton("保存");
    BtnClose = makeButton("关闭");
    buttonRow->addStretch();
    upperLayout->addLayout(buttonRow);

    EditPanel = new QWidget(JvNetscapeSplitter2);
    auto *editLayout = new QVBoxLayout(EditPanel);
    editLayout->setContentsMargins(0, 0, 0, 0);
    DbScrollBox = new QScrollArea(EditPanel);
    // Created without a parent; setWidget hands ownership to the scroll area.
    FEditorArea = new QWidget();
    DbScrollBox->setWidget(FEditorArea);
    editLayout->addWidget(DbScrollBox);
    JvNetscapeSplitter2->addWidget(upper);
    JvNetscapeSplitter2->addWidget(EditPanel);
    JvNetscapeSplitter2->setStretchFactor(0, 1);
    ResizeEditPanel(150);

    XPopupMenu1 = new TXPopupMenu(this);

    // New sets mode 0, Edit sets mode 1, and Cancel sets mode 4, which is also the mode the
    // constructor starts in.
    connect(BtnNew, &QPushButton::clicked, this, [this] { SetEditMode(0); });
    connect(BtnEdit, &QPushButton::clicked, this, [this] { SetEditMode(1); });
    connect(BtnCancle, &QPushButton::clicked, this, [this] { SetEditMode(4); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnDel, &QPushButton::clicked, this, [this] { BtnDelClick(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(ExcelExportBtn, &QPushButton::clicked, this, [this] { ExcelExportBtnClick(); });
    connect(MainDbGrid, &QAbstractItemView::doubleClicked, this, [this] { MainDbGridDblClick(); });
}

// Gives the edit panel height pixels and the rest to the upper part. The total is at least height
// + 200, so the upper part gets 200 px even before the splitter is laid out. Example: splitter
// height 0 and height 150 give sizes {200, 150}; a 600 px splitter gives {450, 150}.
void TSingleTable_Edit_Frm::ResizeEditPanel(int height)
{
    const int total = qMax(JvNetscapeSplitter2->height(), height + 200);
    JvNetscapeSplitter2->setSizes({total - height, height});
    EditPanel->resize(EditPanel->width(), height);
}

// --- The opener's calls -------------------------------------------------------------------

void TSingleTable_Edit_Frm::SetSelectMode(bool on)
{
    Settings.SelectMode = on;
    EditPanel->setVisible(!on);
    // Handle 1 sits between the upper part and the edit panel. Hiding it with the panel stops the
    // user from dragging the panel back into view. The count check keeps the index valid.
    if (JvNetscapeSplitter2->count() > 1)
        JvNetscapeSplitter2->handle(1)->setVisible(!on);
    for (TXButton *button : {BtnNew, BtnEdit, BtnDel, BtnCancle})
        button->setVisible(!on);
    // In select mode the Save button is relabelled for picking a row, and the editors return to
    // mode 4.
    if (on) {
        BtnSave->setText(QStringLiteral("选择"));
        SetEditMode(4);
    }
}

// Only shows or hides the panel. OpenData reads Settings.ShowRoot to decide whether to load the
// root list, so this must be called before OpenData.
void TSingleTable_Edit_Frm::SetShowRoot(bool on)
{
    Settings.ShowRoot = on;
    Leftpanel->setVisible(on);
    if (JvNetscapeSplitter1->count() > 1)
        JvNetscapeSplitter1->handle(1)->setVisible(on);
}

// One table name serves as the select source and as the insert, update and delete target.
void TSingleTable_Edit_Frm::SetTableName(const QString &table)
{
    SelectSource = UpdateTable = DeleteTable = InsertTable = table;
}

void TSingleTable_Edit_Frm::SetCopyMenu(bool on)
{
    Settings.CopyMenu = on;
    if (!on)
        return;
    // The menu pops up at the click point. The grid reports that point in viewport coordinates, so
    // it is mapped to global coordinates from the viewport.
    QAction *item = XPopupMenu1->addAction(QStringLiteral("复制文字到剪贴板"));
    connect(item, &QAction::triggered, this, [this] { N1Click(); });
    MainDbGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MainDbGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { XPopupMenu1->popup(MainDbGrid->viewport()->mapToGlobal(pos)); });
}

// Passing false only records the flag; it does not hide a button that is already shown.
void TSingleTable_Edit_Frm::SetExportEnabled(bool on)
{
    Settings.ExportEnabled = on;
    if (on)
        ExcelExportBtn->setVisible(true);
}

// The height stays as it is; FormWidth() reports the stored value.
void TSingleTable_Edit_Frm::SetFormWidth(int width)
{
    FFormWidth = width;
    resize(width, height());
}

// The colour is set through the palette. When leftAligned is false, the alignment already set is
// kept, which is centred after BuildLayout.
void TSingleTable_Edit_Frm::SetTitle(const QString &text, const QColor &color, int fontSize, bool leftAligned)
{
    XLabel1->setText(text);
    SetLabelColour(XLabel1, color);
    QFont font = XLabel1->font();
    font.setPointSize(fontSize);
    XLabel1->setFont(font);
    if (leftAligned)
        XLabel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Index equals the field's position in FFields, and callers use it for the other per-field calls.
// Example: the third AddField call returns 2.
int TSingleTable_Edit_Frm::AddField(const QString &fieldName, const QString &caption, const QString &hint,
                                    quint8 dataType, quint16 maxLength, bool readOnly, bool isUuid)
{
    TDbEditInfo info;
    info.FieldName = fieldName;
    info.Caption = caption;
    info.Hint = hint;
    info.DataType = dataType;
    info.MaxLength = maxLength;
    info.ReadOnly = readOnly;
    info.IsUuid = isUuid;
    info.Index = int(FFields.size());
    FFields.push_back(info);
    return info.Index;
}

// Out of range, info is reset to defaults with Found false. In range, it gets a copy with Found
// true, so Found tells the caller whether the index was valid.
void TSingleTable_Edit_Frm::GetFieldInfo(int index, TDbEditInfo &info) const
{
    info = TDbEditInfo();
    if (index < 0 || index >= int(FFields.size()))
        return;
    info = FFields[size_t(index)];
    info.Found = true;
}

// Out-of-range indexes are ignored. The stored copy always has Found cleared.
void TSingleTable_Edit_Frm::SetFieldInfo(int index, const TDbEditInfo &info)
{
    if (index < 0 || index >= int(FFields.size()))
        return;
    FFields[size_t(index)] = info;
    FFields[size_t(index)].Found = false;
}

// The field becomes a lookup. SetupGridColumns then matches it to a grid column by
// LookupDisplayName instead of FieldName.
void TSingleTable_Edit_Frm::SetFieldLookup(int index, const QString &lookupSql, const QString &codeField,
                                           const QString &nameField, const QString &lookupColumns,
                                           const QString &alias, const QString &displayName,
                                           const QString &linkField, int popupWidth)
{
    if (index < 0 || index >= int(FFields.size()))
        return;
    TDbEditInfo &info = FFields[size_t(index)];
    info.IsLookup = true;
    info.LookupSql = lookupSql;
    info.LookupCodeField = codeField;
    info.LookupNameField = nameField;
    info.LookupColumns = lookupColumns;
    info.LookupAlias = alias;
    info.LookupDisplayName = displayName;
    info.LookupLinkField = linkField;
    info.PopupWidth = popupWidth;
}

void TSingleTable_Edit_Frm::SetFieldOnChange(int index, const std::function<void()> &handler)
{
    // Only acts when an editor with this index exists and is a THintEdit. In every other case the
    // handler is dropped. An empty handler is skipped when the text changes.
    QWidget *editor = EditorOf(index);
    if (auto *edit = qobject_cast<THintEdit *>(editor))
        connect(edit, &QLineEdit::textChanged, this, [handler] { if (handler) handler(); });
}

// Linear search that returns the first match, or null. An editor without the property reads as 0,
// so it would match index 0.
QWidget *TSingleTable_Edit_Frm::EditorOf(int index) const
{
    for (QWidget *editor : FEditors)
        if (editor->property(TagProperty).toInt() == index)
            return editor;
    return nullptr;
}

TXLabel *TSingleTable_Edit_Frm::LabelOf(int index) const
{
    for (TXLabel *label : FLabels)
        if (label->property(TagProperty).toInt() == index)
            return label;
    return nullptr;
}

// --- Data -----------------------------------------------------------------------------------

qint64 TSingleTable_Edit_Frm::MasterKey() const
{
    // Returns 0 when there is no root set, it is closed or empty, or RootKeyField names no field;
    // otherwise returns the key of the current root row.
    if (!FRootData || !FRootData->Active() || FRootData->IsEmpty())
        return 0;
    const TField *key = FRootData->FindField(RootKeyField.trimmed());
    return key ? key->AsLargeInt() : 0;
}

QString TSingleTable_Edit_Frm::BuildSelectSql() const
{
    // Passes the current root key, so the main rows are filtered by the selected root row.
    return ::BuildSelectSql(FFields, Settings, MasterKey());
}

void TSingleTable_Edit_Frm::OpenRoot()
{
    // A fresh set is always attached; when the query fails to open it stays empty.
    auto data = std::make_unique<TWenkDataSet>();
    if (OpenSql(FRootQuery, RootSql, false))
        CopyDataSetToMemData(FRootQuery, data.get());
    // The grid switches to the new set before the move frees the old one, so it never points at
    // freed data.
    RootDbGrid->SetDataSet(data.get());
    FRootData = std::move(data);
    QList<TDbGridColumn> columns;
    for (const QString &name : FRootData->FieldNames()) {
        TDbGridColumn column;
        column.FieldName = name;
        // Only the RootNameField column is visible; the name is trimmed and compared
        // case-insensitively. Example: a 200 px grid gives width 165; any grid narrower than 85 px
        // gives 50.
        column.Visible = name.toUpper() == RootNameField.trimmed().toUpper();
        column.Title = RootCaption;
        column.TitleAlignment = Qt::AlignCenter;
        column.Alignment = Qt::AlignLeft | Qt::AlignVCenter;
        column.Width = qMax(RootDbGrid->width() - 35, 50);
        columns.append(column);
    }
    RootDbGrid->SetColumns(columns);
    // Every move to another root row reloads the main rows for that row's key.
    FRootData->AfterScroll = [this](TDataSet *) { RootAfterScroll(); };
}

void TSingleTable_Edit_Frm::OpenMain()
{
    auto data = std::make_unique<TWenkDataSet>();
    if (OpenSql(FMainQuery, BuildSelectSql(), false))
        CopyDataSetToMemData(FMainQuery, data.get());
    MainDbGrid->SetDataSet(data.get());
    FMainData = std::move(data);
    // Every move in the main rows refreshes the editors from the current row.
    FMainData->AfterScroll = [this](TDataSet *) { ShowCurrentRow(); };
}

void TSingleTable_Edit_Frm::OpenData()
{
    // The root list is loaded first so that MasterKey reads its current row when the main rows are
    // opened.
    if (Settings.ShowRoot)
        OpenRoot();
    OpenMain();
}

void TSingleTable_Edit_Frm::RootAfterScroll()
{
    // OpenMain replaces the data set, so the columns are built again before the editors are
    // refilled.
    OpenMain();
    SetupGridColumns();
    ShowCurrentRow();
}

void TSingleTable_Edit_Frm::SetupGridColumns()
{
    if (!FMainData || !FMainData->Active())
        return;
    QList<TDbGridColumn> columns;
    // Every field of the data set gets a column. It is hidden unless a shown entry in FFields
    // matches its name (trimmed, case-insensitive); the first match sets the caption, font and
    // width.
    for (const QString &name : FMainData->FieldNames()) {
        TDbGridColumn column;
        column.FieldName = name;
        column.Visible = false;
        for (const TDbEditInfo &info : FFields) {
            if (!info.Shown())
                continue;
            const QString shownName = info.IsLookup ? info.LookupDisplayName : info.FieldName;
            if (shownName.trimmed().toUpper() != name.trimmed().toUpper())
                continue;
            column.Visible = true;
            column.Title = info.Caption;
            column.TitleFontSet = true;
            column.TitleFont = MainDbGrid->font();
            column.TitleFont.setPointSize(11);
            column.TitleAlignment = Qt::AlignCenter;
            column.Width = SingleTableGridColumnWidth(info.Caption, info.MinWidth, info.DataType);
            break;
        }
        columns.append(column);
    }
    MainDbGrid->SetColumns(columns);
}

TRowKey TSingleTable_Edit_Frm::CurrentRowKey() const
{
    TRowKey key;
    // An empty key (IsText false, invalid Value) is returned when there is no data, KeyField names
    // no field, or there are no rows.
    const TField *field = FMainData ? FMainData->FindField(KeyField.trimmed()) : nullptr;
    if (!field || FMainData->IsEmpty())
        return key;
    key.IsText = IsTextFieldType(field->DataType());
    key.Text = field->AsString();
    // Text keys are bound as strings and all other keys as 64-bit integers.
    key.Value = key.IsText ? QVariant(key.Text) : QVariant(field->AsLargeInt());
    return key;
}

// --- Statements -----------------------------------------------------------------------------

TEditorSqlValue TSingleTable_Edit_Frm::EditorSqlValue(const TDbEditInfo &info) const
{
    TEditorSqlValue value;
    QWidget *editor = EditorOf(info.Index);
    if (!editor)
        return value;
    value.HasEditor = true;
    // The cast whose type matches first decides the value. For a combo, the code is trimmed and
    // parsed: " 12 " gives 12, while an empty or non-numeric code gives -1.
    if (auto *combo = qobject_cast<TWenkSqlDbCombobox *>(editor)) {
        bool ok = false;
        const qint64 code = combo->GetCodeValue().trimmed().toLongLong(&ok);
        value.Bound = ok ? code : qint64(-1);
        value.Literal = QString::number(value.Bound.toLongLong());
    } else if (auto *intEdit = qobject_cast<TIntEdit *>(editor)) {
        value.Bound = intEdit->Value();
        value.Literal = QString::number(value.Bound.toLongLong());
    } else if (auto *floatEdit = qobject_cast<TFloatEdit *>(editor)) {
        const double number = floatEdit->Value();
        value.Bound = number;
        // Formatted with the system locale to 15 significant digits.
        value.Literal = QLocale::system().toString(number, 'g', 15);
    } else if (auto *edit = qobject_cast<THintEdit *>(editor)) {
        value.Bound = edit->text();
        value.Literal = edit->text();
    } else if (auto *memo = qobject_cast<TXMemo *>(editor)) {
        value.Bound = memo->toPlainText();
        value.Literal = memo->toPlainText();
    } else if (auto *check = qobject_cast<TXCheckBox *>(editor)) {
        value.Bound = check->isChecked() ? 1 : 0;
        value.Literal = check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    } else if (auto *picker = qobject_cast<TXDateTimePicker *>(editor)) {
        value.Bound = picker->dateTime();
        value.Literal = DateToSqlText(true, picker->date());
    }
    // Text (1), date-time (11) and memo (18) literals are quoted, with inner quotes doubled.
    // Example: O'Brien becomes 'O''Brien'. A field without an editor still gets the empty text
    // quoted here.
    if (info.DataType == 1 || info.DataType == 11 || info.DataType == 18)
        value.Literal = QLatin1Char('\'') + QString(value.Literal).replace(QLatin1Char('\''), QStringLiteral("''")) +
                        QLatin1Char('\'');
    return value;
}

TSqlStatement TSingleTable_Edit_Frm::BuildInsertSql()
{
    std::vector<TEditorSqlValue> values;
    // One value per field, in FFields order, so values[i] belongs to columns[i]. The builder
    // writes each literal into that field's SqlValue, which is why FFields is passed as non-const.
    for (const TDbEditInfo &info : FFields)
        values.push_back(EditorSqlValue(info));
    return ::BuildInsertSql(FFields, Settings, values, MasterKey());
}

TSqlStatement TSingleTable_Edit_Frm::BuildUpdateSql()
{
    std::vector<TEditorSqlValue> values;
    for (const TDbEditInfo &info : FFields)
        values.push_back(EditorSqlValue(info));
    // The update targets the row whose key is current in the main data.
    return ::BuildUpdateSql(FFields, Settings, values, CurrentRowKey());
}

void TSingleTable_Edit_Frm::DeleteCurrentRow()
{
    const TSqlStatement statement = BuildDeleteSql(Settings, CurrentRowKey());
    // Records the length of LastSqlError beforehand, so the error message shows only the text
    // added by this call.
    const int errorMark = int(LastSqlError.size());
    if (!ExecAndRefresh(FMainQuery, statement.Text, BuildSelectSql(), statement.Params))
        ShowError(QStringLiteral("删除失败!\r\n") + LastSqlError.mid(errorMark), true, true);
}
