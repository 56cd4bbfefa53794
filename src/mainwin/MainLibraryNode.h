#pragma once
#include "FireBirdDb.h"
#include "QELVInterface.h"

#include <QStyledItemDelegate>
#include <QTreeWidgetItem>
#include <functional>

// A node of the template library: it owns its record, so deleting the node frees it.
class TLibraryNode : public QTreeWidgetItem {
public:
    explicit TLibraryNode(const TRPItem &data) : Data(data) { setText(0, data.Title); }
    TRPItem Data;
};

// Draws each node in its Items_Color colour (black without one), templates with a record id below
// 99 in bold. The delegate's parent is the tree.
class TLibraryNodeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QStyleOptionViewItem StyleOptionFor(const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The four image indexes of a node, kept as item data; the icon follows the image index.
enum TLibraryNodeRole : int {
    ImageIndexRole = Qt::UserRole + 1,
    SelectedIndexRole,
    StateIndexRole,
    ExpandedIndexRole,
};
constexpr quint8 CategoryKind = 1;
constexpr quint8 TemplateKind = 2;

// Stored template texts and template files are limited to this many characters (bytes).
constexpr qsizetype MaxTemplateTextLength = 8 * 1024 * 1024;

// An error box of the library's kind ("错误" unless told).
void ShowLibraryError(const QString &text, const QString &caption = QStringLiteral("错误"));

// Runs the statements of one change in one transaction of the main connection: committed when
// every step succeeded, else rolled back with the failure text in error (LastSqlError gets it too).
bool RunInOneTransaction(const std::function<void(TFireBirdQuery *query)> &steps, QString &error);
// One statement on the query with bound values (a text blob for blobParam when given).
void ExecBound(TFireBirdQuery *query, const QString &sql, const QVariantList &values,
               const QString &blobParam = QString(), const QString &blobText = QString());

// "数据太大，超过数据库的限制，无法保存..." with the length in whole kilobytes.
QString TooLargeTemplateMessage(qsizetype length);

// The two stored texts of a template, written inside the caller's transaction (raise on failure).
void StoreTemplateText(TFireBirdQuery *query, const QString &text, const QString &innerId);
void StoreCustomDataText(TFireBirdQuery *query, const QString &text, const QString &innerId);
