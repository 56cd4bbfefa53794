#pragma once
#include "DataSet.h"

#include <QIcon>
#include <QList>
#include <QTreeWidget>
#include <functional>

// A node of the dataset tree: the row's master key and the bookmark of its row.
class TWenkDbTreeNode : public QTreeWidgetItem {
public:
    TWenkDbTreeNode() = default;
    QVariant MasterValue;
    TBookmark Bookmark;
};

// A tree built from a dataset: MasterField is a row's key, DetailField its parent's key, ItemField
// the node text and IconField an index into Images. A row whose parent key names no row (or that
// would close a loop) is top-level. Selecting a node moves the dataset to its row.
class TWenkDBTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TWenkDBTreeView(QWidget *owner = nullptr);

    TDataSet *DataSet() const { return FDataSet; }
    // Binds the tree to a dataset (nullptr unbinds); the nodes are built by RefreshTree.
    void SetDataSet(TDataSet *dataSet);
    QString MasterField;
    QString DetailField;
    QString ItemField;
    QString IconField;
    QList<QIcon> Images;
    bool ReadOnly = false;
    // Called for every node created; its failures are swallowed.
    std::function<void(TWenkDbTreeNode *node)> OnNodeCreated;

    // Clears the nodes and builds them again from the dataset's rows (in their order).
    void RefreshTree();
    TWenkDbTreeNode *NodeOf(const QVariant &masterValue) const;
    // The node of the dataset's current row.
    TWenkDbTreeNode *CurrentNode() const { return dynamic_cast<TWenkDbTreeNode *>(currentItem()); }

protected:
    // The node factory: every node is a TWenkDbTreeNode, announced to OnNodeCreated.
    virtual TWenkDbTreeNode *CreateNode();

private:
    void NodeSelected(QTreeWidgetItem *item);

    TDataSet *FDataSet = nullptr;
    bool FBuilding = false;
};
