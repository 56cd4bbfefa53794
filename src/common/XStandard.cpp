/*
 * Adds what the forms need to Qt's list, radio group, action list and label: integer objects on
 * list items, radio buttons rebuilt from a list of strings with their index as id, and labels that
 * resize to their caption when AutoSize is set.
 */
#include "XStandard.h"

#include <QVBoxLayout>

void TXListBox::AddObject(const QString &text, qint64 object)
{
    auto *item = new QListWidgetItem(text, this);
    // The object is stored in Qt::UserRole; the 0 that ObjectAt gives for a missing item looks the
    // same as a stored 0.
    item->setData(Qt::UserRole, object);
}

qint64 TXListBox::ObjectAt(int index) const
{
    const QListWidgetItem *entry = item(index);
    return entry ? entry->data(Qt::UserRole).toLongLong() : 0;
}

TXRadioGroup::TXRadioGroup(QWidget *owner) : QGroupBox(owner), FGroup(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    connect(FGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // idToggled fires both for the button turned off and for the one turned on; only the
        // latter emits, so one change gives one signal.
        if (checked)
            emit ItemIndexChanged(id);
    });
}

void TXRadioGroup::SetItems(const QStringList &items)
{
    // Old buttons leave the group before being deleted; the new ones take their item index as id,
    // which ItemIndex returns.
    for (QAbstractButton *button : FGroup->buttons()) {
        FGroup->removeButton(button);
        delete button;
    }
    FItems = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        FGroup->addButton(button, i);
        layout()->addWidget(button);
    }
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->addStretch();
}

int TXRadioGroup::ItemIndex() const
{
    return FGroup->checkedId();
}

void TXRadioGroup::SetItemIndex(int index)
{
    // An index with no button, such as -1, unchecks every button.
    if (QAbstractButton *button = FGroup->button(index)) {
        button->setChecked(true);
        return;
    }
    // Unchecking the checked button of an exclusive group needs the group's exclusiveness off.
    FGroup->setExclusive(false);
    for (QAbstractButton *b : FGroup->buttons())
        b->setChecked(false);
    FGroup->setExclusive(true);
}

QRadioButton *TXRadioGroup::Button(int index) const
{
    return qobject_cast<QRadioButton *>(FGroup->button(index));
}

QAction *TXActionList::AddAction(const QString &caption)
{
    return new QAction(caption, this);
}

void TXLabel::SetAutoSize(bool autoSize)
{
    FAutoSize = autoSize;
    if (autoSize)
        adjustSize();
}

void TXLabel::SetCaption(const QString &caption)
{
    setText(caption);
    if (FAutoSize)
        adjustSize();
}
