#pragma once
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QWidget>

class TCustomWEnkDbGrid;

// Vertical gradient of the grid's title and indicator cells (its drawing style decides the shades).
void FillTitleGradient(QPainter &painter, const QRect &rect, const TCustomWEnkDbGrid *grid);
// A chevron of the given size with its tip at (x + size, y) or (x + size, y + size).
void DrawChevron(QPainter &painter, int x, int y, int size, bool up);

// Column titles: gradient, caption by the title alignment, and the sort chevron.
class TWenkGridTitle : public QHeaderView {
public:
    explicit TWenkGridTitle(TCustomWEnkDbGrid *grid);
protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
private:
    TCustomWEnkDbGrid *FGrid;
};

// The 90-pixel indicator column: gradient cells, arrows in the current row.
class TWenkGridIndicator : public QHeaderView {
public:
    explicit TWenkGridIndicator(TCustomWEnkDbGrid *grid);
    QSize sizeHint() const override;
protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
private:
    TCustomWEnkDbGrid *FGrid;
};

// The top-left corner above the indicator: gradient and the record count.
class TWenkGridCorner : public QWidget {
public:
    explicit TWenkGridCorner(TCustomWEnkDbGrid *grid);
protected:
    void paintEvent(QPaintEvent *event) override;
private:
    TCustomWEnkDbGrid *FGrid;
};

// The footer row of totals, laid over the grid at its footer rectangle.
class TWenkGridFooter : public QWidget {
public:
    explicit TWenkGridFooter(TCustomWEnkDbGrid *grid);
protected:
    void paintEvent(QPaintEvent *event) override;
private:
    TCustomWEnkDbGrid *FGrid;
};

// Data cells: grid colour, text by the column's alignment, the search column's colour and the
// gradient of the selected row.
class TWenkGridDelegate : public QStyledItemDelegate {
public:
    explicit TWenkGridDelegate(TCustomWEnkDbGrid *grid);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
private:
    TCustomWEnkDbGrid *FGrid;
};
