#pragma once
#include <QColor>
#include <QPointer>
#include <QTreeWidget>
#include <functional>

struct TPublishedProperty;

// One row of the grid as the designer sees it while the row is created.
struct TInspectorItem {
    QString Name;              // the published property's name
    QString DisplayName;       // shown in the name column
    bool Hidden = false;
    bool AutoUpdate = false;   // typed text is applied on every change, not only on leaving
    bool ManualSort = false;   // rows keep the order of the published properties
    bool NameColorFlag = false;
    QColor NameColor;
};

// The designer's property grid: one expanded category row captioned with the control's caption and
// a row per published property of its design object. Text, numbers and floats are edited in a line
// edit, enumerations in a drop-down list, Booleans with a check box; edits go straight into the
// object's published property.
class TQELVPInspector : public QTreeWidget {
    Q_OBJECT
public:
    explicit TQELVPInspector(QWidget *owner = nullptr);

    std::function<void(TInspectorItem &item)> AfterItemCreate;
    // A property row (not the category) was selected.
    std::function<void(const QString &propertyName)> OnItemSelected;
    // A row's editor wrote a new value into the object (the rows already show it).
    std::function<void()> OnValueChanged;

    // Removes every row.
    void ClearItems();
    // Shows the object's published properties under one category row.
    void ShowObject(QObject *object, const QString &categoryCaption);
    QObject *InspectedObject() const { return FObject; }

    // The rows' state, by property name (case ignored): nullptr when the grid has no such row.
    QTreeWidgetItem *ItemOf(const QString &propertyName) const;
    QString ItemDisplayText(const QString &propertyName) const;
    QStringList ItemValueList(const QString &propertyName) const;
    // What the row's editor does with a typed or chosen text; false when the value did not change.
    bool EditItemText(const QString &propertyName, const QString &text);
    // Rereads every row's value from the object.
    void RefreshValues();

    const TPublishedProperty *PropertyOfItem(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *ItemFromIndex(const QModelIndex &index) const { return itemFromIndex(index); }
    bool IsBooleanItem(const QTreeWidgetItem *item) const;
    bool IsEnumItem(const QTreeWidgetItem *item) const;
    bool ApplyItemText(QTreeWidgetItem *item, const QString &text);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void RefreshItem(QTreeWidgetItem *item);
    void ItemChanged(QTreeWidgetItem *item, int column);

    QPointer<QObject> FObject;
    bool FFilling = false;
};
