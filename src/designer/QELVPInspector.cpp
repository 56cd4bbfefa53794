/*
 * Fills a two-column tree with one category row and a child row per published property of the
 * inspected object, and routes every edit back into that property. A row stores only its
 * property's position in PublishedProperties(FObject), so PropertyOfItem resolves the property
 * again on each call and gives nullptr for the category row or once the object is gone. The
 * delegate picks the editor for each row: none for Booleans, whose check box reaches ItemChanged;
 * a combo for other enums; a line edit for the rest. Every write meets in ApplyItemText, which
 * rereads all rows afterwards, and FFilling mutes itemChanged while rows are filled or refreshed.
 */
#include "QELVPInspector.h"

#include "InspectorEnums.h"
#include "PublishedProps.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Row data role holding the property's position in the published list; Qt::UserRole on the same
// column holds the row's AutoUpdate flag.
constexpr int PropertyIndexRole = Qt::UserRole + 1;
constexpr int RowHeight = 20;
constexpr int NameColumnWidth = 183;
const QColor SelectedRowColor(255, 255, 210);

class TInspectorDelegate : public QStyledItemDelegate {
public:
    explicit TInspectorDelegate(TQELVPInspector *inspector) : QStyledItemDelegate(inspector), FInspector(inspector) {}

    // Every row is RowHeight pixels high whatever the font; only the width comes from the base
    // delegate.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), RowHeight);
    }

    // Only the value column of a property row gets an editor: the category row has no property,
    // and Boolean rows are toggled through their check state instead.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        QTreeWidgetItem *item = FInspector->ItemFromIndex(index);
        if (index.column() != 1 || !FInspector->PropertyOfItem(item) || FInspector->IsBooleanItem(item))
            return nullptr;
        if (FInspector->IsEnumItem(item)) {
            auto *combo = new QComboBox(parent);
            const QString name = FInspector->PropertyOfItem(item)->Name;
            combo->addItems(FInspector->ItemValueList(name));
            combo->setCurrentText(item->text(1));
            // activated fires only on a user pick, not on the setCurrentText above, so opening the
            // list writes nothing until a value is chosen; with the combo as context the
            // connection ends when the combo is destroyed.
            QObject::connect(combo, &QComboBox::activated, combo, [this, item, combo](int) {
                FInspector->ApplyItemText(item, combo->currentText());
            });
            return combo;
        }
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        // Rows created with AutoUpdate write on every keystroke; the others write only when
        // setModelData commits the editor.
        if (item->data(0, Qt::UserRole).toBool())
            QObject::connect(edit, &QLineEdit::textEdited, edit,
                             [this, item](const QString &text) { FInspector->ApplyItemText(item, text); });
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Combos are filled in createEditor, so only line edits are loaded here.
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->setText(index.data().toString());
    }

    // The model is bypassed: the text goes into the object, and RefreshValues then sets the cell
    // from what the object reports, so a refused text shows the old value again.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            FInspector->ApplyItemText(FInspector->ItemFromIndex(index), edit->text());
    }

private:
    TQELVPInspector *FInspector;
};

}  // namespace

TQELVPInspector::TQELVPInspector(QWidget *owner) : QTreeWidget(owner)
{
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setTextElideMode(Qt::ElideRight);
    // CurrentChanged opens the editor as soon as a row becomes current, so moving through rows
    // moves from editor to editor.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::DoubleClicked);
    setItemDelegate(new TInspectorDelegate(this));
    header()->setStretchLastSection(true);
    setColumnWidth(0, NameColumnWidth);
    // Selected rows are painted pale yellow with black text instead of the style's highlight.
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, SelectedRowColor);
    colours.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(colours);
    // itemChanged also fires for the setText and setCheckState calls in RefreshItem; ItemChanged
    // ignores those through FFilling.
    connect(this, &QTreeWidget::itemChanged, this, &TQELVPInspector::ItemChanged);
    // Selecting the category row reports nothing, since it has no property.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (const TPublishedProperty *property = PropertyOfItem(current); property && OnItemSelected)
            OnItemSelected(property->Name);
    });
}

void TQELVPInspector::ClearItems()
{
    // FFilling keeps clear() from reaching ItemChanged; FObject is dropped afterwards so
    // PropertyOfItem stops resolving rows.
    FFilling = true;
    clear();
    FObject = nullptr;
    FFilling = false;
}

void TQELVPInspector::ShowObject(QObject *object, const QString &categoryCaption)
{
    ClearItems();
    // A null object leaves the grid empty and uninspected.
    if (!object)
        return;
    FObject = object;
    FFilling = true;
    auto *category = new QTreeWidgetItem(this, {categoryCaption});
    category->setFirstColumnSpanned(true);
    const QList<const TPublishedProperty *> properties = PublishedProperties(object);
    for (int i = 0; i < properties.size(); ++i) {
        TInspectorItem created;
        created.Name = properties.at(i)->Name;
        created.DisplayName = created.Name;
        // The callback may rename, hide or colour the row, or mark it AutoUpdate, before the tree
        // item is made from it.
        if (AfterItemCreate)
            AfterItemCreate(created);
        auto *item = new QTreeWidgetItem(category, {created.DisplayName});
        // The position, not a pointer, is kept, so the row stays tied to the order
        // PublishedProperties returns for this object.
        item->setData(0, PropertyIndexRole, i);
        item->setData(0, Qt::UserRole, created.AutoUpdate);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        if (created.NameColorFlag)
            item->setForeground(0, created.NameColor);
        item->setHidden(created.Hidden);
        // Boolean rows trade the line editor for a check box in the value column; RefreshItem sets
        // its state.
        if (IsBooleanItem(item))
            item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        // RefreshItem saves and restores FFilling, so it stays true for the rest of this fill.
        RefreshItem(item);
    }
    category->setExpanded(true);
    FFilling = false;
}

const TPublishedProperty *TQELVPInspector::PropertyOfItem(const QTreeWidgetItem *item) const
{
    // The category row has no parent and gives nullptr; an index outside a freshly read property
    // list also gives nullptr.
    if (!item || !FObject || !item->parent())
        return nullptr;
    const QList<const TPublishedProperty *> properties = PublishedProperties(FObject);
    return properties.value(item->data(0, PropertyIndexRole).toInt(), nullptr);
}

bool TQELVPInspector::IsBooleanItem(const QTreeWidgetItem *item) const
{
    const TPublishedProperty *property = PropertyOfItem(item);
    // Boolean means an enum whose names are exactly False then True, in that order and case.
    return property && property->Kind == pkEnum &&
           property->EnumNames == QStringList{QStringLiteral("False"), QStringLiteral("True")};
}

bool TQELVPInspector::IsEnumItem(const QTreeWidgetItem *item) const
{
    const TPublishedProperty *property = PropertyOfItem(item);
    return property && property->Kind == pkEnum && !IsBooleanItem(item);
}

QTreeWidgetItem *TQELVPInspector::ItemOf(const QString &propertyName) const
{
    // Only the first top-level row is searched, since ShowObject makes a single category; the
    // first case-insensitive match wins.
    if (topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem *category = topLevelItem(0);
    for (int i = 0; i < category->childCount(); ++i) {
        const TPublishedProperty *property = PropertyOfItem(category->child(i));
        if (property && property->Name.compare(propertyName, Qt::CaseInsensitive) == 0)
            return category->child(i);
    }
    return nullptr;
}

QString TQELVPInspector::ItemDisplayText(const QString &propertyName) const
{
    const QTreeWidgetItem *item = ItemOf(propertyName);
    return item ? item->text(1) : QString();
}

QStringList TQELVPInspector::ItemValueList(const QString &propertyName) const
{
    const QTreeWidgetItem *item = ItemOf(propertyName);
    const TPublishedProperty *property = PropertyOfItem(item);
    // Empty for unknown names and non-enum properties; Boolean properties are enums too and get
    // their two names.
    return property && property->Kind == pkEnum ? EnumValueList(FObject, *property) : QStringList();
}

bool TQELVPInspector::EditItemText(const QString &propertyName, const QString &text)
{
    return ApplyItemText(ItemOf(propertyName), text);
}

bool TQELVPInspector::ApplyItemText(QTreeWidgetItem *item, const QString &text)
{
    const TPublishedProperty *property = PropertyOfItem(item);
    // A null item or the category row gives false without rereading anything.
    if (!property)
        return false;
    bool changed = false;
    // Any exception from a setter counts as no change, and the rows are still reread.
    try {
        if (IsBooleanItem(item))
            changed = SetPublishedValueText(FObject, *property, text);
        else if (property->Kind == pkEnum)
            changed = SetEnumFromText(FObject, *property, text);
        else
            changed = SetPublishedValueText(FObject, *property, text);
    } catch (...) {
        changed = false;
    }
    // Every row is reread, not only this one, so the grid shows whatever the object holds after
    // the write.
    RefreshValues();
    if (changed && OnValueChanged)
        OnValueChanged();
    return changed;
}

void TQELVPInspector::RefreshValues()
{
    if (topLevelItemCount() == 0)
        return;
    QTreeWidgetItem *category = topLevelItem(0);
    for (int i = 0; i < category->childCount(); ++i)
        RefreshItem(category->child(i));
}

void TQELVPInspector::RefreshItem(QTreeWidgetItem *item)
{
    const TPublishedProperty *property = PropertyOfItem(item);
    if (!property)
        return;
    // Saving FFilling lets this run inside ShowObject without ending that fill early.
    const bool wasFilling = FFilling;
    FFilling = true;
    if (IsBooleanItem(item)) {
        // Any nonzero value counts as on; the text shown is the enum's own name for 0 or 1.
        const bool on = property->Get(FObject).toInt() != 0;
        item->setCheckState(1, on ? Qt::Checked : Qt::Unchecked);
        item->setText(1, property->EnumNames.value(on ? 1 : 0));
    } else if (property->Kind == pkEnum) {
        item->setText(1, EnumDisplayText(FObject, *property));
    } else {
        item->setText(1, PublishedValueText(FObject, *property));
    }
    FFilling = wasFilling;
}

void TQELVPInspector::ItemChanged(QTreeWidgetItem *item, int column)
{
    // Only a user toggle of a Boolean's check box gets through: fills and refreshes are muted by
    // FFilling, and other columns or rows are ignored.
    if (FFilling || column != 1 || !IsBooleanItem(item))
        return;
    ApplyItemText(item, item->checkState(1) == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False"));
}

// Draws grey grid lines after the normal row: one along the row's bottom and one just left of the
// value column.
void TQELVPInspector::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem rowOption(option);
    rowOption.textElideMode = Qt::ElideRight;
    QTreeWidget::drawRow(painter, rowOption, index);
    painter->save();
    painter->setPen(QColor(0xd0, 0xd0, 0xd0));
    painter->drawLine(rowOption.rect.bottomLeft(), rowOption.rect.bottomRight());
    painter->drawLine(QPoint(columnViewportPosition(1) - 1, rowOption.rect.top()),
                      QPoint(columnViewportPosition(1) - 1, rowOption.rect.bottom()));
    painter->restore();
}
