/*
 * Gives a tree widget a row height of its own choosing through an item delegate. Also adds a list
 * of pictures and a date picker that can start at the program's current time.
 */
#include "XWin32.h"

#include "ProgramClock.h"

#include <QStyledItemDelegate>

namespace {
class TItemHeightDelegate : public QStyledItemDelegate {
public:
    explicit TItemHeightDelegate(TXTreeView *tree) : QStyledItemDelegate(tree), FTree(tree) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The custom height applies only while the flag is set and the height is above 0;
        // otherwise the style's own hint stands.
        if (FTree->BoCustomItemHeight() && FTree->CustomItemHeight() > 0)
            size.setHeight(FTree->CustomItemHeight());
        return size;
    }
private:
    TXTreeView *FTree;
};
} // namespace

int TXImageList::Add(const QPixmap &picture)
{
    FPictures.append(picture);
    return int(FPictures.size()) - 1;
}

TXTreeView::TXTreeView(QWidget *owner) : QTreeWidget(owner)
{
    setItemDelegate(new TItemHeightDelegate(this));
    setUniformRowHeights(true);
}

void TXTreeView::SetBoCustomItemHeight(bool on)
{
    FBoCustomItemHeight = on;
    // Row sizes are cached, so the items are laid out again for the new height to take effect.
    scheduleDelayedItemsLayout();
}

void TXTreeView::SetCustomItemHeight(int height)
{
    FCustomItemHeight = height;
    scheduleDelayedItemsLayout();
}

TXDateTimePicker::TXDateTimePicker(QWidget *owner) : QDateTimeEdit(owner)
{
    setCalendarPopup(true);
}

void TXDateTimePicker::Loaded()
{
    if (FISNow)
        setDateTime(ProgramNow());
}
