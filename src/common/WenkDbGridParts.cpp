/*
 * Paints the parts of a database grid that a plain Qt table view would otherwise draw: the column
 * titles, the row indicator, the top-left corner, the footer overlay and the data cells. Each part
 * holds a pointer to its owning grid and reads the grid's colours, fonts, columns, dataset and
 * sort state on every paint, so nothing is cached here. The title, indicator and corner all use
 * FillTitleGradient for their background. The delegate layers a cell's background, search tint and
 * selection gradient, redrawing the text after each layer, and calls the grid's OnDrawColumnCell
 * last.
 */
#include "WenkDbGridParts.h"

#include "WenkDbGrid.h"
#include "WenkSqlDb.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPaintEvent>

void FillTitleGradient(QPainter &painter, const QRect &rect, const TCustomWEnkDbGrid *grid)
{
    // Classic style passes 1 to ColorShadow at both ends; other styles pass 45 at the top and 10
    // at the bottom, which gives a visible vertical gradient.
    const bool classic = grid->DrawingStyle() == gdsClassic;
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, ColorShadow(grid->GradientStartColor(), classic ? 1 : 45));
    gradient.setColorAt(1, ColorShadow(grid->GradientEndColor(), classic ? 1 : 10));
    painter.fillRect(rect, gradient);
}

void DrawChevron(QPainter &painter, int x, int y, int size, bool up)
{
    // The second pass is one pixel lower, which gives the chevron a two-pixel stroke; with size 5
    // the shape spans 10 pixels across and 5 down, so at x=100 the tip sits at x=105.
    for (int pass = 0; pass < 2; ++pass) {
        const int top = y + pass;
        if (up)
            painter.drawPolyline(QPolygon({QPoint(x, top + size), QPoint(x + size, top), QPoint(x + 2 * size, top + size)}));
        else
            painter.drawPolyline(QPolygon({QPoint(x, top), QPoint(x + size, top + size), QPoint(x + 2 * size, top)}));
    }
}

// A right-pointing arrow (left in right-to-left layout) with its tip at x.
static void DrawRowArrow(QPainter &painter, int x, int top, int size, bool rightToLeft, const QColor &color)
{
    painter.setPen(color);
    // The open end lies size pixels behind the tip: with size 5 and the tip at x=40 the arms start
    // at x=35 (x=45 right-to-left), and the arrow is 10 pixels tall.
    const int back = rightToLeft ? x + size : x - size;
    painter.drawPolyline(QPolygon({QPoint(back, top), QPoint(x, top + size), QPoint(back, top + 2 * size)}));
}

TWenkGridTitle::TWenkGridTitle(TCustomWEnkDbGrid *grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

void TWenkGridTitle::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The header can report more sections than the grid has columns; those extra sections stay
    // unpainted, so Columns() is never asked for an index it lacks.
    if (!rect.isValid() || logicalIndex >= FGrid->ColumnCount())
        return;
    // save/restore wraps the clip, pen and font set below, so the next section paints from the
    // header's own state.
    painter->save();
    FillTitleGradient(*painter, rect, FGrid);
    // The right and bottom edges form the grid lines; a black fixed colour keeps black lines, and
    // any other fixed colour uses the button-shadow colour.
    painter->setPen(TColorToQColor(FGrid->FixedColor() == clBlack ? clBlack : clBtnShadow));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    const TDbGridColumn &column = FGrid->Columns(logicalIndex);
    const QFont font = column.TitleFontSet ? column.TitleFont : FGrid->TitleFont();
    painter->setFont(font);
    painter->setPen(column.TitleFontSet ? column.TitleColor : QColor(Qt::black));
    const QString caption = model()->headerData(logicalIndex, Qt::Horizontal).toString();
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(caption);
    // For the caption's x, left alignment starts 2 px in, right alignment ends 2 px before the
    // edge, and centring splits the spare width; rect.left 100, width 80 and text 40 centred give
    // x = 120.
    int x = rect.left() + 2;
    if (column.TitleAlignment & Qt::AlignRight)
        x = rect.left() + rect.width() - textWidth - 2;
    else if (column.TitleAlignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - textWidth) / 2;
    // drawText(x, y) takes a baseline, so the text box is centred vertically and its ascent is
    // added.
    const int y = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    // The clip keeps a caption wider than its column from painting over the neighbouring sections.
    painter->setClipRect(rect);
    painter->drawText(x, y, caption);
    // The sort mark needs an open memory dataset and the dgTitles option; GetSortInfo reports
    // whether this column's field is sorted and in which direction.
    if (TCustomWenkMemoryData *data = FGrid->OpenMemoryData(); data && (FGrid->Options() & dgTitles)) {
        const TFieldInfoExt info = data->GetSortInfo(column.FieldName);
        if (info.Listed && info.Sorted) {
            // The mark goes on the side opposite the caption: 3 px from the left for right-aligned
            // titles, otherwise 15 px before the right edge, which leaves room for the 10-pixel
            // chevron.
            const int markX = (column.TitleAlignment & Qt::AlignRight) ? rect.left() + 3 : rect.right() + 1 - 15;
            painter->setPen(TColorToQColor(TCustomWEnkDbGrid::SortMarkColor));
            // A descending sort draws the chevron pointing up and an ascending one pointing down,
            // 7 px below the section top.
            DrawChevron(*painter, markX, rect.top() + 7, 5, info.Descending);
        }
    }
    painter->restore();
}

TWenkGridIndicator::TWenkGridIndicator(TCustomWEnkDbGrid *grid) : QHeaderView(Qt::Vertical, grid), FGrid(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    // The fixed width keeps the indicator at IndicatorWidth, and sizeHint reports the same width
    // so layouts agree with it.
    setSectionResizeMode(QHeaderView::Fixed);
    setFixedWidth(FGrid->IndicatorWidth());
}

QSize TWenkGridIndicator::sizeHint() const
{
    return QSize(FGrid->IndicatorWidth(), QHeaderView::sizeHint().height());
}

void TWenkGridIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    FillTitleGradient(*painter, rect, FGrid);
    painter->setPen(TColorToQColor(clBtnShadow));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    const TDataSet *data = FGrid->DataSet();
    // Arrows mark only the section whose logical index equals the dataset's active row, so section
    // numbers must match row numbers.
    if (data && data->Active() && data->ActiveRow() == logicalIndex) {
        const bool rtl = FGrid->isRightToLeft();
        const int right = rect.left() + rect.width();
        const int top = rect.top() + 3;
        auto at = [&](int offset) { return rtl ? rect.left() + offset : right - offset; };
        // Four arrows one or two pixels apart make a doubled, shaded arrow with each coloured
        // stroke next to a white one; on a 30-pixel section at left 0 the tips fall at x = 22, 21,
        // 19 and 18.
        DrawRowArrow(*painter, at(8), top, 5, rtl, Qt::white);
        DrawRowArrow(*painter, at(9), top, 5, rtl, QColor(164, 193, 142));
        DrawRowArrow(*painter, at(11), top, 5, rtl, Qt::white);
        DrawRowArrow(*painter, at(12), top, 5, rtl, QColor(80, 171, 125));
    }
    painter->restore();
}

TWenkGridCorner::TWenkGridCorner(TCustomWEnkDbGrid *grid) : QWidget(grid), FGrid(grid)
{
    // Mouse events pass through to the widget underneath, so the corner only paints.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TWenkGridCorner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FillTitleGradient(painter, rect(), FGrid);
    painter.setPen(TColorToQColor(clBtnShadow));
    painter.drawLine(rect().topRight(), rect().bottomRight());
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    const QString text = FGrid->CornerText();
    // The gradient and borders are painted even when there is no corner text.
    if (text.isEmpty())
        return;
    QFont font = FGrid->TitleFont();
    // The corner text follows the first column's title font when that column has one set.
    if (FGrid->ColumnCount() > 0 && FGrid->Columns(0).TitleFontSet)
        font = FGrid->Columns(0).TitleFont;
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    painter.drawText(2, (height() - metrics.height()) / 2 + metrics.ascent(), text);
}

TWenkGridFooter::TWenkGridFooter(TCustomWEnkDbGrid *grid) : QWidget(grid), FGrid(grid) {}

void TWenkGridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Paint in the grid widget's coordinates so the footer rectangle and the columns line up.
    painter.translate(-pos());
    // FooterRect is relative to the contents area, so it is shifted by the contents origin into
    // the grid coordinates that the translated painter now uses.
    FGrid->PaintFooter(painter, FGrid->FooterRect().translated(FGrid->contentsRect().topLeft()));
}

TWenkGridDelegate::TWenkGridDelegate(TCustomWEnkDbGrid *grid) : QStyledItemDelegate(grid), FGrid(grid) {}

static void DrawCellText(QPainter *painter, const QRect &cell, const QString &text, Qt::Alignment alignment,
                         bool rightToLeft)
{
    const QFontMetrics metrics(painter->font());
    const int textWidth = metrics.horizontalAdvance(text);
    // In right-to-left layout, left and right alignment swap; centred text is unchanged.
    Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (rightToLeft && horizontal & Qt::AlignLeft)
        horizontal = Qt::AlignRight;
    else if (rightToLeft && horizontal & Qt::AlignRight)
        horizontal = Qt::AlignLeft;
    int x = cell.left() + 3;
    if (horizontal & Qt::AlignRight)
        x = cell.left() + cell.width() - textWidth - 3;
    else if (horizontal & Qt::AlignHCenter)
        x = cell.left() + (cell.width() - textWidth) / 2;
    const int spare = cell.height() - metrics.height();
    // Text is centred vertically only when at least 2 px are spare: height 20 with a font height
    // of 14 gives top + 3, while a cramped cell draws from its top.
    const int top = spare < 2 ? cell.top() : cell.top() + spare / 2;
    painter->save();
    painter->setClipRect(cell);
    painter->drawText(x, top + metrics.ascent(), text);
    painter->restore();
}

void TWenkGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect cell = option.rect;
    TField *field = FGrid->ColumnField(index.column());
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setFont(option.font);
    // Every cell first gets the grid colour over whatever the view drew; a column without a field
    // shows only this background.
    painter->fillRect(cell, TColorToQColor(FGrid->Color()));
    if (field) {
        const QString text = index.data(Qt::DisplayRole).toString();
        const Qt::Alignment alignment = FGrid->Columns(index.column()).Alignment;
        const bool rtl = FGrid->isRightToLeft();
        painter->setPen(option.palette.color(QPalette::Text));
        DrawCellText(painter, cell, text, alignment, rtl);
        // A cell in the column being searched is overpainted with the search colour and its text
        // drawn again; the field names compare case-insensitively.
        const QString search = FGrid->CurrentSearchField();
        if (!search.isEmpty() && search.compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
            painter->fillRect(cell, TColorToQColor(TCustomWEnkDbGrid::SearchColumnColor));
            DrawCellText(painter, cell, text, alignment, rtl);
        }
        // The selection gradient goes on last, over the search tint, and only while the dataset
        // has rows.
        if (selected && FGrid->DataSet() && !FGrid->DataSet()->IsEmpty()) {
            const QColor highlight = TColorToQColor(clHighlight);
            QLinearGradient gradient(cell.topLeft(), cell.bottomLeft());
            gradient.setColorAt(0, ColorShadow(highlight, 45));
            gradient.setColorAt(1, ColorShadow(highlight, 10));
            painter->fillRect(cell, gradient);
            painter->setPen(TColorToQColor(clHighlightText));
            DrawCellText(painter, cell, text, alignment, rtl);
        }
    }
    // The painter is restored before the callback, so the handler starts from the state the view
    // passed in.
    painter->restore();
    // The callback runs for every cell, including cells without a field, for which it receives a
    // null field.
    if (FGrid->OnDrawColumnCell)
        FGrid->OnDrawColumnCell(painter, cell, index.column(), field, selected);
}
