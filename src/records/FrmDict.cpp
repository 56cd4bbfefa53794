/*
 * Edits the data dictionary: categories in PP_DICTDIR and their entries in PP_DictDetail, shown
 * through the shared DictDirQuery and DictDetailQuery. TDataSetEventHook attaches the window's
 * handlers to those queries for as long as the window exists and restores the earlier handlers
 * afterwards. Scrolling a category reopens its entries, and opening or scrolling the entries fills
 * the two edits. Each add, edit or delete runs SQL, reloads the affected queries and then finds
 * the remembered rows again by INNERID; SQL failures are logged, not shown. Entry edits take two
 * steps: New or Edit records the pending statement and key, and Save runs it.
 */
#include "FrmDict.h"

#include "AppGlobals.h"
#include "DataSetModel.h"
#include "FileLog.h"
#include "MessageSink.h"
#include "PYCode.h"
#include "QELVInterface.h"
#include "XStandard.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QVBoxLayout>

// When true, OpenCategories lists only this AppId's categories; otherwise categories with no
// DIRTYPE are listed as well.
bool DictsPerApplication = false;

QString DictDirListSql()
{
    // AppId is formatted into the statement text, not bound as a parameter.
    return QStringLiteral("Select * from PP_DICTDIR where (DIRTYPE is null) or (DIRTYPE = %1) order by id;").arg(AppId);
}

QString DictDetailListSql()
{
    // DirId receives the category's INNERID, as OpenEntries passes it.
    return QStringLiteral("select * from PP_DictDetail where DirId = ? order by id");
}

namespace {
// Its parameters are InnerId, Title, DictData, PYM and DirId, in the order of the five-value list
// that Btn5Click builds for EditState 2.
const QString kAddEntrySql = QStringLiteral(
    "Insert into PP_DictDetail  (Id, InnerId, Title, DictData, PYM, DirId ) Values (GEN_ID(GEN_PP_DICTDETAIL_ID, 1), ?, ?, ?, ?, ?)");
// Its parameters are title, data and the entry's innerid.
const QString kEditEntrySql = QStringLiteral("Update PP_DictDetail Set Title = ?, DictData = ? where  innerid = ?");

QString CurrentText(TDataSet *dataSet, const QString &fieldName)
{
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return QString();
    const TField *field = dataSet->FindField(fieldName);
    return field ? field->AsString() : QString();
}

// Moves to the row whose field holds the text; a row that is gone leaves the cursor where it is.
void LocateText(TDataSet *dataSet, const QString &fieldName, const QString &value)
{
    // Skips the Locate when there is no value to find or when the current row already holds it.
    if (!dataSet || !dataSet->Active() || value.isEmpty() || CurrentText(dataSet, fieldName) == value)
        return;
    try {
        // Locate errors are logged and not passed on, so a missing row does not abort the caller's
        // reload.
        dataSet->Locate(fieldName, value);
    } catch (const std::exception &error) {
        LogError(QStringLiteral("Locate %1 = %2: %3").arg(fieldName, value, QString::fromUtf8(error.what())));
    }
}
} // namespace

// Centres the dialog on its owner window's frame; without a parent it uses the active window, and
// without either the primary screen's available area.
void CentreOnOwner(QDialog *dialog)
{
    QRect area;
    if (QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : QApplication::activeWindow())
        area = owner->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    dialog->setWindowState(Qt::WindowNoState);
}

void LogSwallowedSqlFailure(const QString &sql, int errorMark)
{
    // Logs the SQL with only the error text added since errorMark; a mark that is negative or
    // beyond the end logs the whole of LastSqlError.
    const QString message = errorMark >= 0 && errorMark <= LastSqlError.size() ? LastSqlError.mid(errorMark) : LastSqlError;
    LogError(sql + QStringLiteral("\r\n") + message.trimmed());
}

// Stores a reference to the shared pointer variable together with its current value. The installed
// handler holds only a weak_ptr to the window's handler, so once FHandler is reset a call through
// any remaining copy does nothing. FPrevious keeps the event's earlier handler for the destructor.
TDataSetEventHook::TDataSetEventHook(TFireBirdQuery *&sharedQuery, TMember event, std::function<void()> handler)
    : FShared(sharedQuery), FQuery(sharedQuery), FEvent(event),
      FHandler(std::make_shared<std::function<void()>>(std::move(handler)))
{
    // With no query yet there is nothing to hook, and the destructor then restores nothing.
    if (!FQuery)
        return;
    FPrevious = FQuery->*FEvent;
    std::weak_ptr<std::function<void()>> weak = FHandler;
    FQuery->*FEvent = [weak](TDataSet *) {
        if (const auto handler = weak.lock())
            (*handler)();
    };
}

TDataSetEventHook::~TDataSetEventHook()
{
    // Resetting first makes the weak pointer expire before the earlier handler is put back.
    FHandler.reset();
    // The shared query may have gone with the connection; then there is nothing to put back.
    if (FQuery && FShared == FQuery)
        FQuery->*FEvent = FPrevious;
}

TDictGrid::TDictGrid(QWidget *owner) : QTableView(owner), FModel(new TDataSetModel(this))
{
    // Read-only with whole-row single selection; the model feeds the view from a data set.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setStretchLastSection(true);
    FModel->BindView(this);
}

void TDictGrid::ShowDataSet(TDataSet *dataSet, const QList<QPair<QString, QString>> &columns)
{
    QList<TDbGridColumn> list;
    for (const auto &[fieldName, title] : columns) {
        TDbGridColumn column;
        column.FieldName = fieldName;
        column.Title = title;
        // A single column gets 160 and several columns get 110 each. Example: the category grid's
        // one Title column is 160 wide.
        column.Width = columns.size() == 1 ? 160 : 110;
        list.append(column);
    }
    FModel->SetDataSet(dataSet);
    FModel->SetColumns(list);
}

TFrmDicts::TFrmDicts(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmDicts"));
    setWindowTitle(QStringLiteral("数据字典"));
    resize(760, 500);

    auto make = [](auto *widget, const char *name, const QString &text = QString()) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setText(text);
        return widget;
    };
    DBGrid1 = new TDictGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid2 = new TDictGrid(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    XLabel1 = make(new TXLabel(this), "XLabel1", QStringLiteral("字典标题"));
    XLabel2 = make(new TXLabel(this), "XLabel2", QStringLiteral("字典数据"));
    XLabel3 = make(new TXLabel(this), "XLabel3");
    XEdit1 = make(new TXEdit(this), "XEdit1");
    XEdit1->setMaxLength(25);
    XEdit2 = make(new TXEdit(this), "XEdit2");
    XEdit2->setMaxLength(255);
    Btn1 = make(new TXButton(this), "Btn1", QStringLiteral("新建"));
    Btn2 = make(new TXButton(this), "Btn2", QStringLiteral("修改"));
    Btn3 = make(new TXButton(this), "Btn3", QStringLiteral("取消"));
    Btn4 = make(new TXButton(this), "Btn4", QStringLiteral("删除"));
    Btn5 = make(new TXButton(this), "Btn5", QStringLiteral("保存"));
    XBitBtn1 = make(new TXButton(this), "XBitBtn1", QStringLiteral("+添加分类"));
    XBitBtn2 = make(new TXButton(this), "XBitBtn2", QStringLiteral("-删除分类"));
    XBitBtn5 = make(new TXButton(this), "XBitBtn5", QStringLiteral("关闭"));
    QPalette blue = XLabel3->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    XLabel3->setPalette(blue);

    auto *left = new QVBoxLayout;
    left->addWidget(DBGrid1, 1);
    auto *categoryButtons = new QHBoxLayout;
    categoryButtons->addWidget(XBitBtn1);
    categoryButtons->addWidget(XBitBtn2);
    left->addLayout(categoryButtons);
    DBGrid1->setFixedWidth(200);

    auto *edits = new QGridLayout;
    edits->addWidget(XLabel1, 0, 0);
    edits->addWidget(XEdit1, 0, 1);
    edits->addWidget(XLabel2, 1, 0);
    edits->addWidget(XEdit2, 1, 1);
    auto *entryButtons = new QHBoxLayout;
    for (TXButton *button : {Btn1, Btn2, Btn3, Btn4, Btn5})
        entryButtons->addWidget(button);
    entryButtons->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(XLabel3, 1);
    bottom->addWidget(XBitBtn5);

    auto *right = new QVBoxLayout;
    right->addWidget(DBGrid2, 1);
    right->addLayout(edits);
    right->addLayout(entryButtons);
    right->addLayout(bottom);

    auto *main = new QHBoxLayout(this);
    main->addLayout(left);
    main->addLayout(right, 1);

    connect(XBitBtn1, &QPushButton::clicked, this, &TFrmDicts::XBitBtn1Click);
    connect(XBitBtn2, &QPushButton::clicked, this, &TFrmDicts::XBitBtn2Click);
    connect(Btn1, &QPushButton::clicked, this, &TFrmDicts::Btn1Click);
    connect(Btn2, &QPushButton::clicked, this, &TFrmDicts::Btn2Click);
    connect(Btn3, &QPushButton::clicked, this, &TFrmDicts::Btn3Click);
    connect(Btn4, &QPushButton::clicked, this, &TFrmDicts::Btn4Click);
    connect(Btn5, &QPushButton::clicked, this, &TFrmDicts::Btn5Click);
    connect(XBitBtn5, &QPushButton::clicked, this, &TFrmDicts::XBitBtn5Click);
    connect(XEdit1, &QLineEdit::textChanged, this, &TFrmDicts::XEdit1Change);
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, &TFrmDicts::DBGrid2DblClick);

    CentreOnOwner(this);
    FormCreate();
}

TFrmDicts::~TFrmDicts()
{
    // The queries outlive the window: take its handlers off before anything else goes.
    FHooks.clear();
}

void TFrmDicts::FormCreate()
{
    ResetButtons();
    // The hooks are installed before OpenCategories, so any event raised by the first open already
    // reaches this window.
    if (DictDirQuery) {
        FHooks.push_back(std::make_unique<TDataSetEventHook>(DictDirQuery, &TDataSet::AfterScroll,
                                                             [this] { CategoryAfterScroll(); }));
        DBGrid1->ShowDataSet(DictDirQuery, {{QStringLiteral("Title"), QStringLiteral("分类")}});
    }
    if (DictDetailQuery) {
        FHooks.push_back(std::make_unique<TDataSetEventHook>(DictDetailQuery, &TDataSet::AfterScroll,
                                                             [this] { EntryAfterScroll(); }));
        FHooks.push_back(std::make_unique<TDataSetEventHook>(DictDetailQuery, &TDataSet::AfterOpen,
                                                             [this] { EntryAfterOpen(); }));
        DBGrid2->ShowDataSet(DictDetailQuery, {{QStringLiteral("id"), QStringLiteral("序号")},
                                               {QStringLiteral("Title"), QStringLiteral("字典标题")},
                                               {QStringLiteral("DictData"), QStringLiteral("字典数据")}});
    }
    // Categories are opened only when both queries exist, because a category scroll reopens the
    // entries.
    if (DictDirQuery && DictDetailQuery)
        OpenCategories();
    setWindowState(Qt::WindowNoState);
}

bool TFrmDicts::OpenCategories()
{
    if (!DictDirQuery)
        return false;
    const int mark = LastSqlError.size();
    // DictsPerApplication narrows the list to this application's categories; otherwise
    // DictDirListSql also includes rows with no DIRTYPE. A failure is logged and gives false.
    const QString sql = DictsPerApplication
        ? QStringLiteral("Select * from PP_DICTDIR where (DIRTYPE = %1) order by id;").arg(AppId)
        : DictDirListSql();
    if (OpenSql(DictDirQuery, sql, false))
        return true;
    LogSwallowedSqlFailure(sql, mark);
    return false;
}

bool TFrmDicts::OpenEntries(const QString &categoryInnerId)
{
    if (!DictDetailQuery)
        return false;
    const int mark = LastSqlError.size();
    if (OpenSql(DictDetailQuery, DictDetailListSql(), false, {categoryInnerId}))
        return true;
    LogSwallowedSqlFailure(DictDetailListSql(), mark);
    return false;
}

QString TFrmDicts::CurrentCategoryInnerId() const
{
    return CurrentText(DictDirQuery, QStringLiteral("INNERID"));
}

QString TFrmDicts::CurrentEntryInnerId() const
{
    return CurrentText(DictDetailQuery, QStringLiteral("INNERID"));
}

void TFrmDicts::GoBackTo(const QString &categoryInnerId, const QString &entryInnerId)
{
    // Moving to the category loads its entries through CategoryAfterScroll.
    LocateText(DictDirQuery, QStringLiteral("INNERID"), categoryInnerId);
    // The entry is located second: moving to the category can reopen the entries, which would lose
    // an entry position set earlier.
    LocateText(DictDetailQuery, QStringLiteral("INNERID"), entryInnerId);
}

void TFrmDicts::ResetButtons()
{
    // Back to browsing: New, Edit and Delete enabled, editing off, the pending statement cleared
    // and EditState 0.
    SetEditing(false);
    PendingSql = {};
    EditState = 0;
}

void TFrmDicts::SetEditing(bool editing)
{
    // New, Edit and Delete are always in the opposite state to Cancel, Save and the two edits.
    Btn1->setEnabled(!editing);
    Btn2->setEnabled(!editing);
    Btn4->setEnabled(!editing);
    Btn3->setEnabled(editing);
    Btn5->setEnabled(editing);
    XEdit1->setEnabled(editing);
    XEdit2->setEnabled(editing);
}

void TFrmDicts::SetPickMode()
{
    // Hides every editing control and makes a double-click on an entry accept the dialog, for
    // callers that use the window to pick an entry.
    for (QWidget *widget : std::initializer_list<QWidget *>{XBitBtn1, XBitBtn2, XEdit1, XEdit2, XLabel1, XLabel2, Btn1,
                                                            Btn2, Btn5, Btn3, Btn4})
        widget->hide();
    XLabel3->setText(QStringLiteral("请选择一条数据,请在字典表设置中修改数据"));
    PickMode = true;
}

void TFrmDicts::CategoryAfterScroll()
{
    OpenEntries(CurrentCategoryInnerId());
}

void TFrmDicts::EntryAfterOpen()
{
    ShowCurrentEntry();
}

void TFrmDicts::EntryAfterScroll()
{
    ShowCurrentEntry();
}

void TFrmDicts::ShowCurrentEntry()
{
    // The title first: its change handler copies it into the data edit.
    XEdit1->setText(CurrentText(DictDetailQuery, QStringLiteral("Title")).trimmed());
    // The data is set after the title, so it replaces the copy that the title's change handler
    // made.
    XEdit2->setText(CurrentText(DictDetailQuery, QStringLiteral("DictData")).trimmed());
}

void TFrmDicts::XEdit1Change()
{
    // Typing a title copies it into the data edit, replacing any data typed before.
    XEdit2->setText(XEdit1->text());
}

void TFrmDicts::XBitBtn1Click()
{
    QString name;
    // A cancelled input is treated as empty input.
    if (!MessageSink()->InputQuery(QStringLiteral("提示"), QStringLiteral("请输入新分类名称"), name))
        name.clear();
    if (name.trimmed().isEmpty()) {
        MessageSink()->MessageBox(QStringLiteral("请输入有效的分类名称"), QStringLiteral("提示"), MB_ICONERROR);
        return;
    }
    // Names of 25 characters or more are refused. Example: a 25-character name fails the >= 25
    // check.
    if (name.length() >= 25) {
        MessageSink()->MessageBox(QStringLiteral("新分类名称过长，最长25"), QStringLiteral("错误"), MB_ICONERROR);
        return;
    }
    if (!DictDirQuery)
        return;
    DictDirQuery->DisableControls();
    const QString remembered = CurrentCategoryInnerId();
    // The duplicate check runs on DictDirQuery itself and replaces its rows; OpenCategories
    // reloads the list afterwards on every path.
    const QString checkSql = QStringLiteral("select * from  PP_DictDir where Title = ? and  (DIRTYPE = ?)");
    int mark = LastSqlError.size();
    if (!OpenSql(DictDirQuery, checkSql, false, {name, AppId})) {
        LogSwallowedSqlFailure(checkSql, mark);
    } else if (DictDirQuery->IsEmpty()) {
        // INNERID comes from NewUniqueId and DIRTYPE is this AppId.
        const QString insertSql = QStringLiteral(
            "insert into PP_DictDir (Id, title, innerid, DIRTYPE) Values (GEN_ID(GEN_PP_DICTDIR_ID, 1), ?, ?, ?)");
        mark = LastSqlError.size();
        if (!ExecSql(DictDirQuery, insertSql, true, {name, NewUniqueId(), AppId}))
            LogSwallowedSqlFailure(insertSql, mark);
    } else {
        MessageSink()->MessageBox(QStringLiteral("分类名称已存在"), QString(), MB_ICONERROR);
    }
    OpenCategories();
    // Goes back to the category that was current before; the new category is not selected.
    GoBackTo(remembered, QString());
    DictDirQuery->EnableControls();
}

void TFrmDicts::XBitBtn2Click()
{
    if (MessageSink()->MessageBox(QStringLiteral("确定删除?\r\n删除将导致子项无效!"), QStringLiteral("提示"),
                                  MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!DictDirQuery)
        return;
    DictDirQuery->DisableControls();
    const QString remembered = CurrentCategoryInnerId();
    // Without a current category there is nothing to delete (an empty key would match nothing useful).
    if (!remembered.isEmpty()) {
        // Only the PP_DictDir row is deleted; its entries stay in PP_DictDetail, as the prompt
        // warns.
        const QString sql = QStringLiteral("delete from  PP_DictDir where innerid = ?");
        const int mark = LastSqlError.size();
        if (!ExecSql(DictDirQuery, sql, true, {remembered}))
            LogSwallowedSqlFailure(sql, mark);
    }
    OpenCategories();
    XEdit1->clear();
    XEdit2->clear();
    // The deleted category's INNERID no longer exists, so the cursor stays where the reload put
    // it.
    GoBackTo(remembered, QString());
    DictDirQuery->EnableControls();
}

void TFrmDicts::Btn1Click()
{
    SetEditing(true);
    XEdit1->clear();
    XEdit2->clear();
    // The category is fixed now: the entry lands there even if the user scrolls before saving.
    PendingSql = {kAddEntrySql, SqlSafeText(CurrentCategoryInnerId(), false)};
    // EditState 2 means insert and 1 means update; Btn5Click builds its parameters from this
    // value.
    EditState = 2;
}

void TFrmDicts::Btn2Click()
{
    SetEditing(true);
    // The key is taken now, so saving after scrolling still updates this entry.
    PendingSql = {kEditEntrySql, SqlSafeText(CurrentEntryInnerId(), false)};
    EditState = 1;
}

void TFrmDicts::Btn3Click()
{
    // Re-enables the buttons and sets EditState to 0, so a later Save does nothing; unlike
    // ResetButtons it leaves the edits enabled and PendingSql set.
    Btn1->setEnabled(true);
    Btn2->setEnabled(true);
    Btn4->setEnabled(true);
    Btn3->setEnabled(false);
    Btn5->setEnabled(false);
    EditState = 0;
}

void TFrmDicts::Btn5Click()
{
    // Save does nothing unless an insert or an update is pending.
    if (EditState != 1 && EditState != 2)
        return;
    if (!DictDetailQuery || PendingSql.IsEmpty()) {
        ResetButtons();
        return;
    }
    DictDetailQuery->DisableControls();
    const QString rememberedEntry = CurrentEntryInnerId();
    const QString rememberedCategory = CurrentCategoryInnerId();
    const QString title = XEdit1->text();
    const QString data = XEdit2->text();
    // An update passes title, data and key; an insert passes a new INNERID, title, data, pinyin
    // initials and the category key, in the order of kAddEntrySql's placeholders.
    const TSqlParams params = EditState == 1
        ? TSqlParams{title, data, PendingSql.Key}
        : TSqlParams{NewUniqueId(), title, data, PinyinInitials(title), PendingSql.Key};
    const int mark = LastSqlError.size();
    if (!ExecSql(DictDetailQuery, PendingSql.Text, true, params))
        LogSwallowedSqlFailure(PendingSql.Text, mark);
    // The categories are reopened only when they are closed; the entries are reloaded for the
    // current category every time.
    if (DictDirQuery && !DictDirQuery->Active())
        OpenCategories();
    OpenEntries(CurrentCategoryInnerId());
    GoBackTo(rememberedCategory, rememberedEntry);
    DictDetailQuery->EnableControls();
    ResetButtons();
}

void TFrmDicts::Btn4Click()
{
    if (MessageSink()->MessageBox(QStringLiteral("确定删除?"), QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!DictDetailQuery)
        return;
    DictDetailQuery->DisableControls();
    const QString category = CurrentCategoryInnerId();
    const QString entry = CurrentEntryInnerId();
    // The delete runs only when there is a current entry. Afterwards the entries and categories
    // are reloaded and GoBackTo returns to the category; the deleted entry's INNERID no longer
    // matches, so the entry cursor stays where the reload left it.
    if (!entry.isEmpty()) {
        const QString sql = QStringLiteral("delete from  PP_DictDetail where innerid = ?");
        const int mark = LastSqlError.size();
        if (!ExecSql(DictDetailQuery, sql, true, {entry}))
            LogSwallowedSqlFailure(sql, mark);
    }
    OpenEntries(category);
    XEdit1->clear();
    XEdit2->clear();
    OpenCategories();
    GoBackTo(category, entry);
    DictDetailQuery->EnableControls();
}

void TFrmDicts::DBGrid2DblClick()
{
    // Only in pick mode does a double-click close the dialog as accepted.
    if (PickMode)
        accept();
}

void TFrmDicts::XBitBtn5Click()
{
    reject();
}
