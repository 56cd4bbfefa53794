/*
 * Builds a tree widget from a dataset's rows and keeps it in step with the dataset; each row
 * becomes a node that remembers its master key and bookmark. RefreshTree walks the dataset once
 * with AfterScroll and controls switched off and creates the nodes through CreateNode. A second
 * pass then decides each node's parent by key, and a third attaches the nodes. FBuilding is set
 * during the rebuild so that current-item changes caused by clearing and filling the tree do not
 * move the dataset.
 */
#include "WenkDbTreeView.h"

#include <QHash>

TWenkDBTreeView::TWenkDBTreeView(QWidget *owner) : QTreeWidget(owner)
{
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { NodeSelected(item); });
}

void TWenkDBTreeView::SetDataSet(TDataSet *dataSet)
{
    FDataSet = dataSet;
    // A non-null dataset leaves the old nodes in place until RefreshTree runs.
    if (!dataSet)
        clear();
}

TWenkDbTreeNode *TWenkDBTreeView::CreateNode()
{
    auto *node = new TWenkDbTreeNode;
    if (OnNodeCreated) {
        // Exceptions from the callback are swallowed, so a failing handler cannot stop the build.
        try {
            OnNodeCreated(node);
        } catch (...) {
        }
    }
    return node;
}

void TWenkDBTreeView::RefreshTree()
{
    FBuilding = true;
    clear();
    TDataSet *data = FDataSet;
    // Without an active dataset or a master field that can be found, the tree stays empty.
    const TField *master = data && data->Active() ? data->FindField(MasterField.trimmed()) : nullptr;
    if (!master) {
        FBuilding = false;
        return;
    }
    const TField *detail = data->FindField(DetailField.trimmed());
    const TField *item = data->FindField(ItemField.trimmed());
    const TField *icon = data->FindField(IconField.trimmed());
    struct TRow {
        TWenkDbTreeNode *Node;
        QString ParentKey;
    };
    std::vector<TRow> rows;
    QHash<QString, TWenkDbTreeNode *> byKey;
    // The walk over the rows is not a scroll the program should hear of.
    const TBookmark current = data->GetBookmark();
    const TDataSetNotifyEvent afterScroll = data->AfterScroll;
    // AfterScroll and controls are restored on both the normal path and the exception path.
    data->AfterScroll = nullptr;
    data->DisableControls();
    try {
        for (data->First(); !data->Eof(); data->Next()) {
            TWenkDbTreeNode *node = CreateNode();
            node->MasterValue = master->Value();
            node->Bookmark = data->GetBookmark();
            node->setText(0, item ? item->AsString() : master->AsString());
            if (icon && !icon->IsNull()) {
                const int index = icon->AsInteger();
                if (index >= 0 && index < Images.size())
                    node->setIcon(0, Images.at(index));
            }
            const QString key = master->AsString();
            // With duplicate master keys, children attach to the first row's node.
            if (!byKey.contains(key))
                byKey.insert(key, node);
            // A missing detail field or a null detail value gives a null key, which makes the row
            // top-level.
            rows.push_back({node, detail && !detail->IsNull() ? detail->AsString() : QString()});
        }
        if (!current.isEmpty() && data->BookmarkValid(current))
            data->GotoBookmark(current);
    } catch (...) {
        data->EnableControls();
        data->AfterScroll = afterScroll;
        FBuilding = false;
        throw;
    }
    data->EnableControls();
    data->AfterScroll = afterScroll;
    // Parents are found by key; a parent that would make the node its own ancestor is refused.
    QHash<TWenkDbTreeNode *, TWenkDbTreeNode *> parentOf;
    for (const TRow &row : rows) {
        TWenkDbTreeNode *parent = row.ParentKey.isNull() ? nullptr : byKey.value(row.ParentKey);
        // This walks up the parents already decided; meeting the node itself would close a loop.
        // If A names B and B names A, A gets B, then B's candidate A leads back to B, so B stays
        // top-level.
        for (TWenkDbTreeNode *up = parent; up; up = parentOf.value(up)) {
            if (up == row.Node) {
                parent = nullptr;
                break;
            }
        }
        if (parent)
            parentOf.insert(row.Node, parent);
    }
    // Attaching only after all parents are known lets a child row come before its parent row in
    // the dataset.
    for (const TRow &row : rows) {
        if (TWenkDbTreeNode *parent = parentOf.value(row.Node))
            parent->addChild(row.Node);
        else
            addTopLevelItem(row.Node);
    }
    FBuilding = false;
}

TWenkDbTreeNode *TWenkDBTreeView::NodeOf(const QVariant &masterValue) const
{
    const QString key = masterValue.toString();
    // A linear search over every node compares string forms and returns the first match, or
    // nullptr.
    QTreeWidgetItemIterator it(const_cast<TWenkDBTreeView *>(this));
    for (; *it; ++it)
        if (auto *node = dynamic_cast<TWenkDbTreeNode *>(*it); node && node->MasterValue.toString() == key)
            return node;
    return nullptr;
}

void TWenkDBTreeView::NodeSelected(QTreeWidgetItem *item)
{
    auto *node = dynamic_cast<TWenkDbTreeNode *>(item);
    // Selection is ignored during a rebuild and while the dataset is missing or closed; a stale
    // bookmark is skipped.
    if (FBuilding || !node || !FDataSet || !FDataSet->Active())
        return;
    if (FDataSet->BookmarkValid(node->Bookmark))
        FDataSet->GotoBookmark(node->Bookmark);
}
