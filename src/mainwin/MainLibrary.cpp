/*
 * Builds the template library tree from the database and carries out the user's edits to it.
 * OpenLibraryQueries loads every category and template row for AppId and indexes the rows by
 * parent id. BuildTemplateTree adds the root categories, and AddTreeChildren fills them
 * recursively, recording each template node and title for the recent-use links and DocList.txt.
 * New, rename, delete and move operations write through RunInOneTransaction and ExecBound, and
 * they change the tree only on success, or undo the change on failure. NodeData reaches each
 * node's record. A delegate colours nodes from the Items_Color settings, and a mouse filter places
 * TreeEdit beside the template under the pointer.
 */
#include "Main.h"
#include "MainLibraryNode.h"

#include "AppGlobals.h"
#include "AppFolder.h"
#include "CodePage.h"
#include "Colors.h"
#include "ConfigIni.h"
#include "FileLog.h"
#include "FileReplace.h"
#include "InputStrFrm.h"
#include "MainRibbon.h"
#include "MessageSink.h"
#include "MyLinkEx.h"
#include "XAdditional.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Courier pictures take indexes 4 to 19, sixteen in all.
constexpr int FirstCourierImage = 4;
constexpr int LastCourierImage = 19;

// Categories come in ascending id order and templates in descending order. Because AddTreeChildren
// inserts each child at position 0, the tree shows categories by descending id and templates by
// ascending id.
const QString CategorySql = QStringLiteral(
    "select ID, InnerID, ParaID, Title from  PP_List where (AppId = :AppId) order by id;");
const QString TemplateSql = QStringLiteral(
    "select ID, Md5, InnerID, ParaID, Title, ItemType from  PP_Items where  (APPID = :AppId) order by id Descending");

// The library's pictures: 0 category, 1 open category, 2 template, 4 to 19 the couriers' pictures
// of the courier list (a template whose title names a courier). Made once; the style's icons are
// costly to look up node by node.
QIcon LibraryIcon(int index)
{
    // Built on the first call only. Index 3, negative indexes, and courier indexes whose picture
    // is null all fall back to the file icon at 2.
    static const QIcon icons[] = {
        QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon),
        QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon),
        QApplication::style()->standardIcon(QStyle::SP_FileIcon),
    };
    static const QList<QIcon> couriers = [] {
        QList<QIcon> list;
        for (int courier = FirstCourierImage; courier <= LastCourierImage; ++courier)
            list << CourierIcon(courier);
        return list;
    }();
    if (index >= FirstCourierImage && index <= LastCourierImage && !couriers[index - FirstCourierImage].isNull())
        return couriers[index - FirstCourierImage];
    return icons[index >= 0 && index < 2 ? index : 2];
}

// The cell buttons' glyph: three cells of a row, the middle one being filled in.
QPixmap CellButtonGlyph()
{
    // Three 4x7 cell outlines at x 0, 5 and 10, with the middle one filled, and a line under them
    // at y 14.
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setPen(QColor(0x1f, 0x4e, 0x9a));
    for (int cell = 0; cell < 3; ++cell)
        painter.drawRect(cell * 5, 4, 4, 7);
    painter.fillRect(6, 5, 3, 6, QColor(0x1f, 0x4e, 0x9a));
    painter.drawLine(2, 14, 13, 14);
    painter.end();
    return glyph;
}

// Mouse moves over the tree place TreeEdit; leaving the tree hides it.
class TTreeMouseWatcher : public QObject {
public:
    // Parented to the main window, so it is deleted with it.
    explicit TTreeMouseWatcher(TFrmMain *main) : QObject(main), FMain(main) {}

protected:
    // Always returns false, so the tree still handles every event. Because the filter sits on the
    // viewport, positions are in viewport coordinates.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            FMain->PlaceTreeEdit(static_cast<QMouseEvent *>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave && FMain->TreeEdit)
            FMain->TreeEdit->hide();
        return false;
    }

private:
    TFrmMain *FMain;
};

// InnerID, ParaID and Md5 are cut to ShortTextLength and Title is trimmed but not cut; Md5 and
// ItemType are read only for templates, because only the template query selects them.
TRPItem RecordFromRow(TDataSet *query, quint8 kind)
{
    TRPItem data;
    data.Kind = kind;
    data.InnerId = query->FieldByName(QStringLiteral("InnerID"))->AsString().left(TRPItem::ShortTextLength);
    data.ParentId = query->FieldByName(QStringLiteral("ParaID"))->AsString().left(TRPItem::ShortTextLength);
    data.Title = query->FieldByName(QStringLiteral("Title"))->AsString().trimmed();
    data.DbId = query->FieldByName(QStringLiteral("ID"))->AsInteger();
    if (kind == TemplateKind) {
        data.Md5 = query->FieldByName(QStringLiteral("Md5"))->AsString().left(TRPItem::ShortTextLength);
        data.ItemType = query->FieldByName(QStringLiteral("ItemType"))->AsInteger();
    }
    return data;
}

// Looks at direct children only, comparing trimmed InnerIds. This keeps AddTreeChildren from
// adding a node twice when it runs again on a node, as it does on every click.
bool HasChildWithId(QTreeWidgetItem *node, const QString &innerId)
{
    for (int index = 0; index < node->childCount(); ++index)
        if (TRPItem *data = TFrmMain::NodeData(node->child(index)); data && data->InnerId.trimmed() == innerId)
            return true;
    return false;
}

bool QueryUsable(TFireBirdQuery *query)
{
    return query && query->Active() && !query->IsEmpty();
}

// The name rules of a new or renamed entry: blank (trimmed) and longer than 20 as typed.
bool CheckEntryName(const QString &name, const QString &blankMessage, const QString &longMessage)
{
    if (name.trimmed().isEmpty()) {
        ShowLibraryError(blankMessage);
        return false;
    }
    if (name.size() > 20) {
        ShowLibraryError(longMessage);
        return false;
    }
    return true;
}

} // namespace

// Text colour comes from the Items_Color entry under the node's trimmed InnerId, defaulting to 0;
// templates whose DbId is below 99 are drawn bold.
void TLibraryNodeDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    auto *tree = qobject_cast<QTreeWidget *>(parent());
    TRPItem *data = tree ? TFrmMain::NodeData(tree->itemFromIndex(index)) : nullptr;
    if (!data)
        return;
    const TColor color = GetConfigIni()->ReadInteger(QStringLiteral("Items_Color"), data->InnerId.trimmed(), 0);
    option->palette.setColor(QPalette::Text, TColorToQColor(color));
    if (data->Kind == TemplateKind && data->DbId < 99)
        option->font.setBold(true);
}

QStyleOptionViewItem TLibraryNodeDelegate::StyleOptionFor(const QModelIndex &index) const
{
    QStyleOptionViewItem option;
    initStyleOption(&option, index);
    return option;
}

void ShowLibraryError(const QString &text, const QString &caption)
{
    MessageSink()->MessageBox(text, caption, MB_OK | MB_ICONERROR);
}

// Closing first lets a query that is still open from an earlier statement be reused. The values
// bind to the parameters in order, and a named blob parameter gets the text converted to the code
// page.
void ExecBound(TFireBirdQuery *query, const QString &sql, const QVariantList &values, const QString &blobParam,
               const QString &blobText)
{
    query->Close();
    query->SetSQLText(sql);
    query->Params().SetValues(values);
    if (!blobParam.isEmpty())
        query->ParamByName(blobParam)->SetAsBlob(ToCodePage(blobText));
    query->ExecSQL();
}

// Commits only when every step succeeds. On a failure, error gets the database error's message
// where there is one, LastSqlError gets the same text after a line break, and a rollback is
// attempted with its own failure ignored. The query is freed on both paths.
bool RunInOneTransaction(const std::function<void(TFireBirdQuery *query)> &steps, QString &error)
{
    TFireBirdQuery *query = NewQuery();
    bool ok = true;
    try {
        if (!query->Transaction)
            throw EDatabaseError(QStringLiteral("the main database is not open"));
        query->Transaction->EnsureStarted();
        steps(query);
        query->Transaction->Commit();
    } catch (const std::exception &failure) {
        ok = false;
        error = QString::fromUtf8(failure.what());
        if (auto *database = dynamic_cast<const EDatabaseError *>(&failure))
            error = database->Message();
        LastSqlError = QStringLiteral("\r\n") + error;
        try {
            if (query->Transaction && query->Transaction->InTransaction())
                query->Transaction->Rollback();
        } catch (...) {
        }
    }
    FreeQuery(query);
    return ok;
}

// Integer division rounds down, so for example 1536 bytes show as 1K.
QString TooLargeTemplateMessage(qsizetype length)
{
    return QStringLiteral("数据太大，超过数据库的限制，无法保存\r\n建议缩小图片尺寸以减少数据\r\n大小:%1K").arg(length / 1024);
}

// A library node yields its own record. Any other node yields the pointer kept under Qt::UserRole,
// which is null when nothing is stored; a null node yields null.
TRPItem *TFrmMain::NodeData(QTreeWidgetItem *node)
{
    if (auto *libraryNode = dynamic_cast<TLibraryNode *>(node))
        return &libraryNode->Data;
    // A plain node may carry the address of a record its maker keeps, under Qt::UserRole.
    return node ? reinterpret_cast<TRPItem *>(node->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem *TFrmMain::SelectedNode() const
{
    return QelvDocTreeView ? QelvDocTreeView->currentItem() : nullptr;
}

void TFrmMain::InitTemplateLibrary()
{
    // The cell glyph image is created only once, even when this runs again.
    if (!XImage1) {
        XImage1 = new TXImage(this);
        XImage1->setObjectName(QStringLiteral("XImage1"));
        XImage1->SetPicture(CellButtonGlyph());
        XImage1->hide();
    }
    // Without the tree, no delegate, filter or signal is installed.
    if (!QelvDocTreeView)
        return;
    QelvDocTreeView->setItemDelegate(new TLibraryNodeDelegate(QelvDocTreeView));
    QelvDocTreeView->setMouseTracking(true);
    QelvDocTreeView->viewport()->setMouseTracking(true);
    QelvDocTreeView->viewport()->installEventFilter(new TTreeMouseWatcher(this));
    connect(QelvDocTreeView, &QTreeWidget::itemClicked, this, [this] { QelvDocTreeViewClick(); });
    connect(QelvDocTreeView, &QTreeWidget::itemDoubleClicked, this, [this] { QelvDocTreeViewDblClick(); });
    // Expanding and collapsing switch between the two indexes SetNodeImages stored, for example
    // from 0 to 1 for a category.
    connect(QelvDocTreeView, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem *node) { node->setIcon(0, LibraryIcon(node->data(0, ExpandedIndexRole).toInt())); });
    connect(QelvDocTreeView, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem *node) { node->setIcon(0, LibraryIcon(node->data(0, ImageIndexRole).toInt())); });
    if (!histroyScroll) {
        histroyScroll = new QScrollArea(this);
        histroyScroll->setObjectName(QStringLiteral("histroyScroll"));
        histroyScroll->hide();
    }
}

// Both queries are replaced whole, and both row indexes are rebuilt. Each index maps a trimmed
// ParaID to the record numbers of its rows in query order. An unusable query leaves its index
// empty.
void TFrmMain::OpenLibraryQueries()
{
    FreeQuery(LibraryCategoryQuery);
    FreeQuery(LibraryTemplateQuery);
    LibraryCategoryQuery = NewQuery();
    LibraryTemplateQuery = NewQuery();
    OpenSql(LibraryCategoryQuery, CategorySql, false, {AppId});
    OpenSql(LibraryTemplateQuery, TemplateSql, false, {AppId});
    LibraryCategoryRows.clear();
    LibraryTemplateRows.clear();
    for (auto [query, rows] : {std::pair{LibraryCategoryQuery, &LibraryCategoryRows}, std::pair{LibraryTemplateQuery, &LibraryTemplateRows}}) {
        if (!QueryUsable(query))
            continue;
        TField *parent = query->FieldByName(QStringLiteral("ParaID"));
        for (query->First(); !query->Eof(); query->Next())
            (*rows)[parent->AsString().trimmed()].append(query->RecNo());
    }
}

// Categories recurse and templates are leaves. Both queries are reopened when either is unusable.
// A failing template row is logged and skipped, while any other failure ends the fill with a
// message box.
void TFrmMain::AddTreeChildren(QTreeWidgetItem *node)
{
    TRPItem *parent = NodeData(node);
    if (!parent)
        return;
    try {
        if (!QueryUsable(LibraryCategoryQuery) || !QueryUsable(LibraryTemplateQuery))
            OpenLibraryQueries();
        const QString parentId = parent->InnerId.trimmed();
        if (QueryUsable(LibraryCategoryQuery)) {
            TFireBirdQuery *categories = LibraryCategoryQuery;
            // The rows whose ParaID is the node's, in query order (the index of OpenLibraryQueries).
            const QList<int> rows = LibraryCategoryRows.value(parentId);
            for (int row : rows) {
                categories->SetRecNo(row);
                if (HasChildWithId(node, categories->FieldByName(QStringLiteral("InnerID"))->AsString().trimmed()))
                    continue;
                auto *child = new TLibraryNode(RecordFromRow(categories, CategoryKind));
                node->insertChild(0, child);
                SetNodeImages(child, CategoryKind);
                AddTreeChildren(child);
            }
        }
        if (QueryUsable(LibraryTemplateQuery)) {
            TFireBirdQuery *templates = LibraryTemplateQuery;
            const QList<int> rows = LibraryTemplateRows.value(parentId);
            for (int row : rows) {
                try {
                    templates->SetRecNo(row);
                    if (HasChildWithId(node, templates->FieldByName(QStringLiteral("InnerID"))->AsString().trimmed()))
                        continue;
                    auto *child = new TLibraryNode(RecordFromRow(templates, TemplateKind));
                    node->insertChild(0, child);
                    // Only newly added templates are recorded, so the lists do not collect
                    // duplicates from repeated clicks.
                    TemplateNodeList.append(child);
                    TemplateTitleList.append(child->Data.Title.trimmed());
                    SetNodeImages(child, TemplateKind);
                } catch (const std::exception &failure) {
                    LogError(QStringLiteral("template row skipped: ") + QString::fromUtf8(failure.what()));
                }
            }
        }
    } catch (const std::exception &failure) {
        ShowLibraryError(QStringLiteral("加载模版失败!\r\n产生此问题的原因可能是底图过大\r\n") + QString::fromUtf8(failure.what()),
                         QStringLiteral("加载模版失败!"));
    }
}

// A category gets 0 closed and 1 open. A template gets 2, unless its ItemType is 0 or 1, in which
// case it gets the courier index its title yields for both states. The icon shown depends on
// whether the node is open now.
void TFrmMain::SetNodeImages(QTreeWidgetItem *node, int kind)
{
    int image = 2, expanded = 2;
    if (kind == CategoryKind) {
        image = 0;
        expanded = 1;
    } else if (TRPItem *data = NodeData(node); data && (data->ItemType == 0 || data->ItemType == 1)) {
        image = expanded = CourierImageIndex(data->Title.trimmed());
    }
    node->setData(0, ImageIndexRole, image);
    node->setData(0, SelectedIndexRole, image);
    node->setData(0, StateIndexRole, image);
    node->setData(0, ExpandedIndexRole, expanded);
    node->setIcon(0, LibraryIcon(node->isExpanded() ? expanded : image));
}

// Lists the root categories, those whose ParaID is RootParentId, and fills each from the indexes
// that OpenLibraryQueries built just before.
void TFrmMain::BuildTemplateTree()
{
    if (!QelvDocTreeView)
        return;
    OpenLibraryQueries();
    TFireBirdQuery *query = NewQuery();
    try {
        // A failed open throws with the SQL error so that the catch below shows one message.
        if (!OpenSql(query,
                     QStringLiteral("select ID,InnerID,ParaID,Title from  PP_List where (ParaID = :ParaID) and (AppId = :AppId);"),
                     false, {QString::fromLatin1(RootParentId), AppId}))
            throw EDatabaseError(LastSqlError);
        for (query->First(); !query->Eof(); query->Next()) {
            auto *node = new TLibraryNode(RecordFromRow(query, CategoryKind));
            QelvDocTreeView->insertTopLevelItem(0, node);
            SetNodeImages(node, CategoryKind);
            AddTreeChildren(node);
        }
    } catch (const std::exception &) {
        ShowLibraryError(QStringLiteral("初始化模版列表失败!"));
    }
    // Collapsing and then expanding leaves every node open. A delay of -1 turns off automatic
    // expansion while dragging.
    QelvDocTreeView->collapseAll();
    QelvDocTreeView->setAutoExpandDelay(-1);
    QelvDocTreeView->expandAll();
    FreeQuery(query);
    SelectFirstTemplate();
    // A failure to build the recent links is ignored, so DocList.txt is still written.
    try {
        BuildRecentList();
    } catch (...) {
    }
    const QString folder = ProgramFolder() + QStringLiteral("update");
    QDir().mkpath(folder);
    // Made again from the library on every build of the tree: replaced whole, without a sync.
    QByteArray bytes;
    // One title per line in the code page, each ending in CRLF, in the order the templates were
    // added.
    for (const QString &title : std::as_const(TemplateTitleList))
        bytes += ToCodePage(title) + "\r\n";
    QString error;
    if (!ReplaceFileWithoutSync(folder + QStringLiteral("/DocList.txt"), bytes, error))
        LogError(QStringLiteral("DocList.txt: ") + error);
}

// Keeps the ten templates with the highest positive counts in the histroy section. With all ten
// places taken, a template counting 3 replaces the smallest place only if that place counts less
// than 3.
void TFrmMain::BuildRecentList()
{
    struct TPlace {
        bool Used = false;
        QString InnerId;
        QString Title;
        int Count = 0;
    };
    TPlace places[10];
    TIniFile *ini = GetConfigIni();
    for (QTreeWidgetItem *node : std::as_const(TemplateNodeList)) {
        TRPItem *data = NodeData(node);
        if (!data)
            continue;
        const int count = ini->ReadInteger(QStringLiteral("histroy"), data->InnerId.trimmed(), 0);
        if (count <= 0)
            continue;
        // InnerId and Title are cut to 72 characters.
        TPlace candidate{true, data->InnerId.left(72), data->Title.left(72), count};
        TPlace *free = nullptr;
        for (TPlace &place : places)
            if (!place.Used) {
                free = &place;
                break;
            }
        if (free) {
            *free = candidate;
            continue;
        }
        // All ten are taken: the smallest count (the last of equal ones) gives way to a larger one.
        TPlace *smallest = &places[0];
        for (TPlace &place : places)
            if (place.Count <= smallest->Count)
                smallest = &place;
        if (count > smallest->Count)
            *smallest = candidate;
    }
    // Used places come before unused ones and larger counts come first; the stable sort keeps
    // equal counts in the order they were placed.
    std::stable_sort(std::begin(places), std::end(places), [](const TPlace &a, const TPlace &b) {
        return a.Used && (!b.Used || a.Count > b.Count);
    });
    if (!histroyScroll)
        return;
    QWidget *box = histroyScroll->widget();
    if (!box) {
        box = new QWidget;
        histroyScroll->setWidget(box);
        histroyScroll->setWidgetResizable(true);
    }
    // Earlier links are deleted before the new ones are laid out.
    qDeleteAll(box->findChildren<TMylinkEx *>(Qt::FindDirectChildrenOnly));
    int shown = 0;
    for (const TPlace &place : places) {
        if (!place.Used)
            continue;
        auto *link = new TMylinkEx(box);
        link->setObjectName(QStringLiteral("RecentLink%1").arg(shown));
        // Links sit 25 px apart from y 12. For example, three links need a box height of 3 * 25 +
        // 24 = 99.
        link->setGeometry(25, shown * 25 + 12, qMax(10, histroyScroll->width() - 25 - 10), 20);
        link->SetCaption(place.Title.trimmed());
        QFont font = link->font();
        font.setPointSize(9);
        link->setFont(font);
        link->SetLeavecolor(clBlue);
        link->SetFontColor(clBlue);
        link->SetKeepUnderline(true);
        link->setProperty("InnerID", place.InnerId.trimmed());
        // A click selects and loads the template node with that InnerId; if no such node exists,
        // nothing happens.
        connect(link, &TMylinkEx::clicked, this, [this, innerId = place.InnerId.trimmed()] {
            for (QTreeWidgetItem *node : std::as_const(TemplateNodeList))
                if (TRPItem *data = NodeData(node); data && data->InnerId.trimmed() == innerId) {
                    QelvDocTreeView->setCurrentItem(node);
                    LoadTemplate();
                    return;
                }
        });
        link->show();
        ++shown;
    }
    box->setMinimumHeight(shown * 25 + 24);
}

// A new category goes under the selected category, or beside the selected template under its
// parent. With no selection, or a top-level selection whose parent is null, it goes to the top
// level with RootParentId.
void TFrmMain::NewCategory()
{
    QString name;
    if (!InputText(QStringLiteral("类别名称:"), QString(), name))
        return;
    if (!CheckEntryName(name, QStringLiteral("分类名称不能为空"), QStringLiteral("分类名称过长，最长20")))
        return;
    TRPItem data;
    data.Kind = CategoryKind;
    data.InnerId = NewUniqueId();
    data.Title = name;
    QTreeWidgetItem *selected = SelectedNode();
    QTreeWidgetItem *parent = nullptr;
    if (TRPItem *selectedData = NodeData(selected))
        parent = selectedData->Kind == CategoryKind ? selected : selected->parent();
    TRPItem *parentData = NodeData(parent);
    data.ParentId = parentData ? parentData->InnerId : QString::fromLatin1(RootParentId);
    // The node is inserted before the database row is written, and it is deleted again at 905 if
    // the write fails.
    auto *node = new TLibraryNode(data);
    if (parent)
        parent->insertChild(0, node);
    else
        QelvDocTreeView->insertTopLevelItem(0, node);
    QString error;
    const bool stored = RunInOneTransaction([&](TFireBirdQuery *query) {
        ExecBound(query,
                  QStringLiteral("insert into PP_List(Id, InnerID,ParaID,Title, Appid) Values "
                                 "(GEN_ID(GEN_PP_List_ID, 1), :InnerID, :ParaID, :Title, :AppId)"),
                  {SqlSafeText(data.InnerId, false), SqlSafeText(data.ParentId, false), SqlSafeText(data.Title, false), AppId});
    }, error);
    if (!stored) {
        // A node without its row would take templates that vanish at the next start.
        delete node;
        ShowLibraryError(QStringLiteral("新建类别失败!\r\n") + error);
        return;
    }
    SetNodeImages(node, CategoryKind);
}

// The database row is updated first; the node's record and caption change only after the update
// commits.
void TFrmMain::RenameNode()
{
    QTreeWidgetItem *node = SelectedNode();
    TRPItem *data = NodeData(node);
    if (!data)
        return;
    QString name;
    if (!InputText(QStringLiteral("类别名称:"), node->text(0), name))
        return;
    if (!CheckEntryName(name, QStringLiteral("新名称不能为空"), QStringLiteral("新名称过长，最长20")))
        return;
    const bool category = data->Kind == CategoryKind;
    const QString sql = category
        ? QStringLiteral(" update PP_List set title = :Title where Trim(InnerId) = :InnerID ;")
        : QStringLiteral(" update PP_Items set title = :Title where Trim(InnerId) = :InnerID ;");
    QString error;
    if (!RunInOneTransaction([&](TFireBirdQuery *query) {
            ExecBound(query, sql, {SqlSafeText(name, false), SqlSafeText(data->InnerId, false)});
        }, error)) {
        ShowLibraryError(category ? QStringLiteral("更改分类名称失败") : QStringLiteral("更改模版名称失败"));
        return;
    }
    data->Title = name;
    node->setText(0, name);
}

// The confirmation comes before the check for children, so a node with children is refused only
// after the user has said yes.
void TFrmMain::DeleteNode()
{
    QTreeWidgetItem *node = SelectedNode();
    TRPItem *data = NodeData(node);
    if (!data)
        return;
    if (MessageSink()->MessageBox(QStringLiteral("确定要删除?"), QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (node->childCount() > 0) {
        ShowLibraryError(QStringLiteral("此节点不为空，无法删除，请先删除子节点?"));
        return;
    }
    const QString innerId = data->InnerId;
    if (data->Kind == CategoryKind) {
        TFireBirdQuery *query = NewQuery();
        // A category holding any template row with its InnerId as ParaID is refused. If this
        // lookup fails to open, the delete is reported as failed without being run.
        const bool opened = OpenSql(query, QStringLiteral("select first 1 ID from PP_Items where ParaID = :ParaID"), false, {innerId});
        const bool hasTemplates = opened && !query->IsEmpty();
        FreeQuery(query);
        if (hasTemplates) {
            ShowLibraryError(QStringLiteral("分类中含有模板，请先删除模板再删除 分类"));
            return;
        }
        QString error;
        if (!opened || !RunInOneTransaction([&](TFireBirdQuery *q) {
                ExecBound(q, QStringLiteral(" delete from PP_List where InnerId = :InnerID "), {innerId});
            }, error)) {
            ShowLibraryError(QStringLiteral("删除模版失败"));
            return;
        }
    } else {
        QString error;
        // A template's item row and its custom data rows are deleted together, or neither is.
        if (!RunInOneTransaction([&](TFireBirdQuery *q) {
                ExecBound(q, QStringLiteral(" delete from PP_Items where InnerId = :InnerID "), {innerId});
                ExecBound(q, QStringLiteral("delete  from PP_CustomData where innerid = :InnerID "), {innerId});
            }, error)) {
            ShowLibraryError(QStringLiteral("删除模版失败"));
            return;
        }
        TemplateNodeList.removeAll(node);
    }
    // TreeEditNode is cleared so that it is not left pointing at the deleted node.
    if (TreeEditNode == node)
        TreeEditNode = nullptr;
    delete node;
    // Loads the template for whatever node is selected after the deletion.
    LoadTemplate();
}

// step is an offset among the siblings, such as -1 or 1. Only a template with a template at the
// target position moves. The two database ids are swapped, and the two nodes exchange contents
// instead of being moved in the tree.
void TFrmMain::MoveTemplate(int step)
{
    QTreeWidgetItem *node = SelectedNode();
    QTreeWidgetItem *parent = node ? node->parent() : nullptr;
    if (!parent || parent->childCount() < 2)
        return;
    const int a = parent->indexOfChild(node);
    TRPItem *first = NodeData(node);
    if (!first)
        return;
    if (first->Kind == CategoryKind) {
        ShowLibraryError(QStringLiteral("不支持移动目录"));
        return;
    }
    const int b = a + step;
    if (b < 0 || b >= parent->childCount() || b == a)
        return;
    QTreeWidgetItem *other = parent->child(b);
    TRPItem *second = NodeData(other);
    // Only templates trade places; a category beside it stays where it is.
    if (!second || second->Kind != TemplateKind)
        return;
    QString error;
    int firstId = 0, secondId = 0;
    const bool swapped = RunInOneTransaction([&](TFireBirdQuery *query) {
        const QString select = QStringLiteral("select ID from PP_ITEMS where trim(innerid) = Trim(:InnerID)");
        query->Close();
        query->SetSQLText(select);
        query->Params().SetValues({first->InnerId});
        query->Open();
        if (query->IsEmpty())
            throw EDatabaseError(QStringLiteral("template %1 not found").arg(first->InnerId));
        firstId = query->FieldByName(QStringLiteral("ID"))->AsInteger();
        query->Close();
        query->Params().SetValues({second->InnerId});
        query->Open();
        if (query->IsEmpty())
            throw EDatabaseError(QStringLiteral("template %1 not found").arg(second->InnerId));
        secondId = query->FieldByName(QStringLiteral("ID"))->AsInteger();
        query->Close();
        const QString update = QStringLiteral("update PP_ITEMS set id = :ID where trim(innerid) = Trim(:InnerID)");
        // The first template takes the second's id and the second takes the first's. Both updates
        // run in one transaction, so either both ids change or neither does.
        ExecBound(query, update, {secondId, first->InnerId});
        ExecBound(query, update, {firstId, second->InnerId});
    }, error);
    if (!swapped) {
        ShowLibraryError(QStringLiteral("移动失败:") + LastSqlError);
        return;
    }
    // The positions exchange caption, record and the image and selected indexes; the state and
    // expanded indexes stay with the positions.
    TRPItem firstData = *first, secondData = *second;
    // Each position keeps its id. For example, with ids 7 and 8, the node that held 7 now shows
    // the other template, whose row now has id 7.
    firstData.DbId = secondId;
    secondData.DbId = firstId;
    static_cast<TLibraryNode *>(node)->Data = secondData;
    static_cast<TLibraryNode *>(other)->Data = firstData;
    const QString caption = node->text(0);
    node->setText(0, other->text(0));
    other->setText(0, caption);
    for (int role : {int(ImageIndexRole), int(SelectedIndexRole)}) {
        const QVariant value = node->data(0, role);
        node->setData(0, role, other->data(0, role));
        other->setData(0, role, value);
    }
    for (QTreeWidgetItem *item : {node, other})
        item->setIcon(0, LibraryIcon(item->data(0, ImageIndexRole).toInt()));
    // The list entries are swapped the same way as the node contents.
    const int nodeAt = TemplateNodeList.indexOf(node), otherAt = TemplateNodeList.indexOf(other);
    if (nodeAt >= 0 && otherAt >= 0)
        TemplateNodeList.swapItemsAt(nodeAt, otherAt);
    // Selection follows the moved template to its new position.
    QelvDocTreeView->setCurrentItem(other);
}

// Only the database row changes; the tree keeps the template where it was until the program
// restarts, as the message says. The first and last characters of StripAndQuoteSql's result are
// dropped before binding.
void TFrmMain::MoveTemplateToCategory(const QString &categoryInnerId)
{
    QTreeWidgetItem *node = SelectedNode();
    TRPItem *data = NodeData(node);
    if (!data || data->Kind != TemplateKind || !node->parent())
        return;
    QString error;
    const bool moved = RunInOneTransaction([&](TFireBirdQuery *query) {
        ExecBound(query, QStringLiteral("update PP_ITEMS set PARAID = :ParaID where trim(innerid) = Trim(:InnerID)"),
                  {StripAndQuoteSql(categoryInnerId).mid(1).chopped(1), data->InnerId});
        // An update that matches no row counts as a failure and rolls back.
        if (query->RowsAffected() < 1)
            throw EDatabaseError(QStringLiteral("template %1 not found").arg(data->InnerId));
    }, error);
    if (moved)
        MessageSink()->MessageBox(QStringLiteral("需重新启动程序生效"), QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
    else
        ShowLibraryError(QStringLiteral("移动失败:") + LastSqlError);
}

// Renumbers every template of every AppId from 1 up, in appid and then id order. A failure is not
// reported to the user.
void TFrmMain::PNGButton49Click()
{
    TFireBirdQuery *query = NewQuery();
    QStringList innerIds;
    if (OpenSql(query, QStringLiteral("select innerid, title from PP_ITEMS order by appid, id"), false))
        for (query->First(); !query->Eof(); query->Next())
            innerIds << query->FieldByName(QStringLiteral("innerid"))->AsString().trimmed();
    FreeQuery(query);
    QString error;
    RunInOneTransaction([&](TFireBirdQuery *q) {
        for (int index = 0; index < innerIds.size(); ++index)
            ExecBound(q, QStringLiteral("update PP_ITEMS set id = :ID where trim(innerid) = :InnerID"),
                      {index + 1, innerIds.at(index)});
    }, error);
}

// The colour is stored under the node's trimmed InnerId, and repainting the viewport lets the
// delegate apply it.
void TFrmMain::N45Click()
{
    TRPItem *data = NodeData(SelectedNode());
    if (!data)
        return;
    const TColor stored = GetConfigIni()->ReadInteger(QStringLiteral("Items_Color"), data->InnerId.trimmed(), 0);
    QColorDialog dialog(TColorToQColor(stored), this);
    if (MessageSink()->ExecDialog(&dialog) != QDialog::Accepted)
        return;
    const QColor color = dialog.currentColor();
    GetConfigIni()->WriteInteger(QStringLiteral("Items_Color"), data->InnerId.trimmed(), QColorToTColor(color));
    QelvDocTreeView->viewport()->update();
}

void TFrmMain::N41Click()
{
    TFireBirdQuery *query = NewQuery();
    OpenSql(query, QStringLiteral("select InnerID, ItemType from PP_Items where ItemType in (0, 1) and APPID = :AppId"), false,
            {AppId});
    FreeQuery(query);
}

void TFrmMain::QelvDocTreeViewClick()
{
    // Loads the clicked node's children when first needed; nodes already present are skipped.
    if (QTreeWidgetItem *node = SelectedNode())
        AddTreeChildren(node);
    LoadTemplate();
}

void TFrmMain::QelvDocTreeViewDblClick()
{
    LoadTemplate();
}

// Hides TreeEdit over anything that is not a template. A rect at the viewport origin leaves
// TreeEdit where it is.
void TFrmMain::PlaceTreeEdit(const QPoint &position)
{
    if (!TreeEdit || !QelvDocTreeView)
        return;
    QTreeWidgetItem *node = QelvDocTreeView->itemAt(position);
    TRPItem *data = NodeData(node);
    if (!data || data->Kind != TemplateKind) {
        TreeEdit->hide();
        return;
    }
    const QRect rect = QelvDocTreeView->visualItemRect(node);
    if (rect.left() == 0 && rect.top() == 0)
        return;
    TreeEditNode = node;
    const int textWidth = QelvDocTreeView->fontMetrics().horizontalAdvance(node->text(0));
    const int clientWidth = QelvDocTreeView->viewport()->width();
    // Takes the larger of 20 px past the caption and the viewport's right edge less TreeEdit's
    // width and 5. For example, text 80, item left 20, viewport 300 and edit 60 give max(120, 235)
    // = 235.
    const int left = qMax(textWidth + rect.left() + 20, clientWidth - TreeEdit->width() - 5);
    TreeEdit->move(QelvDocTreeView->viewport()->mapTo(QelvDocTreeView, QPoint(left, rect.top() - 2)));
    TreeEdit->show();
    TreeEdit->raise();
}
