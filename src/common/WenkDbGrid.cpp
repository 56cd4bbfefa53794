/*
 * The data grid is a QTableView over a TDataSetModel. Its data link passes dataset events to
 * LinkDataEvent, which recomputes footer totals, shares out column widths, applies layout rules
 * and repaints the corner and indicator. The footer and corner are child widgets laid over the
 * view. updateGeometries, resizes, horizontal scrolls and dataset changes place them again through
 * UpdateFooterArea. Sorting, the record count and the footer look up OpenMemoryData each time, so
 * they turn off on their own for other or closed datasets. FCalculating and FAutoSizing keep those
 * steps from running again inside themselves.
 */
#include "WenkDbGrid.h"

#include "FileLog.h"
#include "FormatSettings.h"
#include "WenkComm.h"
#include "WenkDbGridParts.h"
#include "WenkSqlDb.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

QColor ColorShadow(const QColor &color, int luminance)
{
    const QColor hsl = color.toHsl();
    // The lightness runs on a 0..240 scale: 0.5 gives 120, and a luminance of -25 gives 95, read
    // back as 95/240 ≈ 0.396. The result is clamped to 0..240 first.
    const double lightness = qBound(0.0, hsl.lightnessF() * 240.0 + luminance, 240.0) / 240.0;
    QColor result = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness));
    return result.toRgb();
}

QColor ColorShadow(TColor color, int luminance)
{
    return ColorShadow(TColorToQColor(color), luminance);
}

TWenkGridDataLink::~TWenkGridDataLink()
{
    MoveLink(FDataSet, nullptr);
}

void TWenkGridDataLink::SetDataSet(TDataSet *dataSet)
{
    MoveLink(FDataSet, dataSet);
}

void TWenkGridDataLink::DataEvent(TDataEvent event, int info)
{
    // The old flag is put back, not cleared, so a nested event leaves Busy true while the outer
    // one still runs.
    const bool wasBusy = FBusy;
    FBusy = true;
    FGrid->LinkDataEvent(event, info);
    FBusy = wasBusy;
}

void TWenkGridDataLink::DataSetDestroyed(TDataSet *)
{
    // Cleared before the grid is told, so UpdateFooterArea sees no dataset and hides the footer.
    FDataSet = nullptr;
    FGrid->LinkDataSetDestroyed();
}

TCustomWEnkDbGrid::TCustomWEnkDbGrid(QWidget *owner)
    : QTableView(owner), FDataLink(this), FModel(new TDataSetModel(this))
{
    // Each grid gets a fresh 32-character id; it is empty if no GUID could be made.
    GridId = NewUniqueIdText();
    setFont(QFont(QStringLiteral("MS Sans Serif"), 10));
    FTitleFont = QFont(QStringLiteral("MS Sans Serif"), 9);
    FGradientEndColor = QColorToTColor(ColorShadow(clBtnFace, -25));
    setHorizontalHeader(new TWenkGridTitle(this));
    setVerticalHeader(new TWenkGridIndicator(this));
    setItemDelegate(new TWenkGridDelegate(this));
    setCornerButtonEnabled(false);
    FModel->BindView(this);
    FCorner = new TWenkGridCorner(this);
    FFooter = new TWenkGridFooter(this);
    FFooter->hide();
    FOptions = dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgConfirmDelete
               | dgCancelOnExit | dgTitleClick | dgTitleHotTrack;
    // Only a grid with an owner shares out its width by default; a grid made without one keeps its
    // set widths.
    FAutoSizeColumns = owner != nullptr;
    // A row is six pixels taller than a line of the grid's font.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { SortClick(column); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { UpdateFooterArea(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateFooterArea(); });
    connect(FModel, &TDataSetModel::CurrentRowChanged, this, [this] { verticalHeader()->viewport()->update(); });
    // Runs last, so the headers made above take the default options.
    ApplyOptions();
}

TCustomWEnkDbGrid::~TCustomWEnkDbGrid()
{
    // Detaching here stops the dataset from calling into a grid being destroyed.
    FDataLink.SetDataSet(nullptr);
}

void TCustomWEnkDbGrid::SetDataSet(TDataSet *dataSet)
{
    // The model gets the dataset before the link, so events from the new dataset find the rows
    // already bound.
    FModel->SetDataSet(dataSet);
    FDataLink.SetDataSet(dataSet);
    if (FShowFooter)
        CalcFooterTotals();
    AutoSize();
    FCorner->update();
    UpdateFooterArea();
}

TCustomWenkMemoryData *TCustomWEnkDbGrid::OpenMemoryData() const
{
    // Null for a dataset of another type and for a closed memory dataset.
    auto *data = dynamic_cast<TCustomWenkMemoryData *>(DataSet());
    return data && data->Active() ? data : nullptr;
}

void TCustomWEnkDbGrid::SetOptions(unsigned options)
{
    FOptions = options;
    ApplyOptions();
}

void TCustomWEnkDbGrid::SetReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    ApplyOptions();
}

void TCustomWEnkDbGrid::ApplyOptions()
{
    horizontalHeader()->setVisible(FOptions & dgTitles);
    verticalHeader()->setVisible(FOptions & dgIndicator);
    horizontalHeader()->setSectionsClickable(FOptions & dgTitleClick);
    horizontalHeader()->setSectionResizeMode((FOptions & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    setSelectionBehavior((FOptions & dgRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setSelectionMode((FOptions & dgMultiSelect) ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // Editing needs both dgEditing and a grid that is not read-only.
    setEditTriggers((FOptions & dgEditing) && !FReadOnly
                        ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                        : QAbstractItemView::NoEditTriggers);
    // Qt has one grid-line switch, so either lines flag shows both kinds of line.
    setShowGrid(FOptions & (dgColLines | dgRowLines));
    setTabKeyNavigation(FOptions & dgTabs);
    updateGeometries();
    viewport()->update();
}

void TCustomWEnkDbGrid::SetShowSearch(bool show)
{
    FShowSearch = show;
    if (FCorner)
        FCorner->update();
}

void TCustomWEnkDbGrid::SetAutoSizeColumns(bool on)
{
    FAutoSizeColumns = on;
    AutoSize();
}

// Columns share the width of the rows' area in proportion to their set widths.
void TCustomWEnkDbGrid::AutoSize()
{
    // FAutoSizing blocks re-entry, since setting widths can lead back here through resize and
    // header signals.
    if (!FAutoSizeColumns || FAutoSizing || ColumnCount() == 0)
        return;
    int total = 0;
    int lastVisible = -1;
    for (int column = 0; column < ColumnCount(); ++column) {
        if (!Columns(column).Visible)
            continue;
        // A set width below 1 counts as 1, so a zero-width visible column still gets a share.
        total += qMax(1, Columns(column).Width);
        lastVisible = column;
    }
    const int available = viewport()->width();
    if (total <= 0 || available <= 0)
        return;
    FAutoSizing = true;
    const THeaderSizing sizing(horizontalHeader());
    int used = 0;
    for (int column = 0; column < ColumnCount(); ++column) {
        if (!Columns(column).Visible)
            continue;
        // The last visible column takes what integer division leaves. Widths 100, 50, 50 over 300
        // pixels give 150, 75 and then 300 − 225 = 75.
        const int width = column == lastVisible ? available - used
                                                : qMax(1, Columns(column).Width) * available / total;
        // Every column is at least 8 pixels wide, but `used` adds the unclamped share, so the last
        // column's share is unchanged.
        setColumnWidth(column, qMax(8, width));
        used += width;
    }
    FAutoSizing = false;
}

void TCustomWEnkDbGrid::ShowSetWidths()
{
    // Hidden columns get their set widths too.
    const THeaderSizing sizing(horizontalHeader());
    for (int column = 0; column < ColumnCount(); ++column)
        setColumnWidth(column, Columns(column).Width);
}

int TCustomWEnkDbGrid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TCustomWEnkDbGrid::SetDefaultRowHeight(int height)
{
    // The minimum is lowered first whenever the new height is smaller, so the minimum never stays
    // above the default.
    verticalHeader()->setMinimumSectionSize(qMin(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
}

void TCustomWEnkDbGrid::SetDrawingStyle(TGridDrawingStyle style)
{
    FDrawingStyle = style;
    update();
}

void TCustomWEnkDbGrid::SetGradientStartColor(TColor color)
{
    FGradientStartColor = color;
    update();
}

void TCustomWEnkDbGrid::SetGradientEndColor(TColor color)
{
    FGradientEndColor = color;
    update();
}

void TCustomWEnkDbGrid::SetColor(TColor color)
{
    FColor = color;
    viewport()->update();
}

void TCustomWEnkDbGrid::SetTitleFont(const QFont &font)
{
    FTitleFont = font;
    horizontalHeader()->setFont(font);
    horizontalHeader()->viewport()->update();
    if (FCorner)
        FCorner->update();
}

void TCustomWEnkDbGrid::SetShowFooter(bool show)
{
    if (FShowFooter == show)
        return;
    FShowFooter = show;
    // The footer lies over the bottom of the rows; scrolling by pixels lets the last row clear it.
    if (show)
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The scroll range and the footer's place are worked out again here. Turning the footer off
    // leaves per-pixel scrolling on.
    updateGeometries();
    if (show)
        CalcFooterTotals();
    UpdateFooterArea();
}

TDBGridClickEvent TCustomWEnkDbGrid::OnTitleClick() const
{
    // The handler keeps a raw pointer to this grid, so it is valid only while the grid lives.
    auto *self = const_cast<TCustomWEnkDbGrid *>(this);
    return [self](int column) { self->SortClick(column); };
}

QRect TCustomWEnkDbGrid::ClientRect() const
{
    // In client coordinates: the frame is not part of the client area, its top-left corner is 0, 0.
    const QRect contents = contentsRect();
    // The height runs from the contents' top to the viewport's bottom. With the contents' top at 1
    // and the viewport's bottom at 400, it is 400.
    QRect area(0, 0, contents.width(), viewport()->geometry().bottom() + 1 - contents.top());
    if (FShowFooter)
        area.setBottom(area.bottom() - FooterClientReduction);
    return area;
}

QRect TCustomWEnkDbGrid::FooterRect() const
{
    if (!FShowFooter)
        return QRect(0, 0, 0, 0);
    const QRect client = ClientRect();
    // It starts on the row below the client area and is 33 high, though UpdateFooterArea gives the
    // footer widget only 26 of those pixels.
    return QRect(client.left(), client.bottom() + 1, client.width(), FooterHeight);
}

void TCustomWEnkDbGrid::UpdateFooterArea()
{
    if (!FFooter)
        return;
    // The footer shows only with the flag on, a dataset linked and that dataset an open memory
    // dataset.
    if (!FShowFooter || !FDataLink.DataSet() || !OpenMemoryData()) {
        FFooter->hide();
        return;
    }
    // The visible part: from the footer's top to the bottom of the rows' area, placed in the widget
    // (client coordinates start inside the frame).
    const QRect footer = FooterRect().translated(contentsRect().topLeft());
    // The widget is FooterClientReduction high, which is exactly the strip cut from the rows'
    // area.
    FFooter->setGeometry(footer.left(), footer.top(), footer.width(), FooterClientReduction);
    FFooter->show();
    FFooter->raise();
    FFooter->update();
}

void TCustomWEnkDbGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (FShowFooter) {
        QScrollBar *bar = verticalScrollBar();
        // With the footer shown, the page and range leave 26 pixels uncovered. For 1000 pixels of
        // rows and a 300-pixel viewport, the page is 274 and the range is 0..726, so the last row
        // can scroll above the footer.
        const int visible = qMax(0, viewport()->height() - FooterClientReduction);
        bar->setPageStep(visible);
        bar->setRange(0, qMax(0, verticalHeader()->length() - visible));
    }
    if (!FCorner)
        return;
    // The corner covers the cell where both headers meet, so it is shown only when both headers
    // are.
    const bool corner = !horizontalHeader()->isHidden() && !verticalHeader()->isHidden();
    FCorner->setVisible(corner);
    if (corner) {
        FCorner->setGeometry(verticalHeader()->x(), horizontalHeader()->y(), verticalHeader()->width(),
                             horizontalHeader()->height());
        FCorner->raise();
    }
    if (FFooter)
        UpdateFooterArea();
}

void TCustomWEnkDbGrid::resizeEvent(QResizeEvent *event)
{
    // The base class runs first, so AutoSize reads the new viewport width.
    QTableView::resizeEvent(event);
    AutoSize();
    UpdateFooterArea();
}

void TCustomWEnkDbGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (FCorner)
        FCorner->update();
    // Footer cells follow the columns' viewport positions, so only a horizontal scroll moves them.
    if (dx)
        UpdateFooterArea();
}

void TCustomWEnkDbGrid::wheelEvent(QWheelEvent *event)
{
    if (!FMouseWheel) {
        // The ignored event goes on to the parent widget.
        event->ignore();
        return;
    }
    QTableView::wheelEvent(event);
}

void TCustomWEnkDbGrid::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    // A click can move the current row, which the indicator marks.
    verticalHeader()->viewport()->update();
}

QString TCustomWEnkDbGrid::CurrentSearchField() const
{
    const TCustomWenkMemoryData *data = OpenMemoryData();
    return data ? data->SearchFieldName() : QString();
}

QString TCustomWEnkDbGrid::CornerText() const
{
    // A corner that shows the search has no count, and the corner needs both headers shown.
    if (!(FOptions & dgTitles) || !(FOptions & dgIndicator) || FShowSearch)
        return QString();
    const TCustomWenkMemoryData *data = OpenMemoryData();
    if (!data)
        return QString();
    // A filtered dataset counts only its accepted records.
    const int count = data->Filtered() ? data->AcceptedCount() : data->RecordCount();
    return Format(QStringLiteral("%d 条记录"), {count});
}

void TCustomWEnkDbGrid::Loaded()
{
    // Whatever the form set, title clicks stay on and the search corner stays off. The font family
    // is reset but the point size kept.
    FOptions |= dgTitleClick;
    FShowSearch = false;
    setFont(QFont(QStringLiteral("MS Sans Serif"), font().pointSize()));
    FTitleFont.setFamily(QStringLiteral("MS Sans Serif"));
    ApplyOptions();
}

void TCustomWEnkDbGrid::SortClick(int column)
{
    TCustomWenkMemoryData *data = OpenMemoryData();
    if (!data || column < 0 || column >= ColumnCount())
        return;
    try {
        const TField *field = ColumnField(column);
        const QString name = field ? field->FieldName() : Columns(column).FieldName;
        TFieldInfoExt info = data->GetSortInfo(name);
        // A field that is already sorted flips its direction. Any other field is marked sorted
        // with its stored direction.
        if (info.Sorted)
            info.Descending = !info.Descending;
        info.Sorted = true;
        data->SetSortInfo(name, info);
        // The bookmark is taken before sorting, so the same record is current again afterwards.
        const TBookmark bookmark = data->GetBookmark();
        data->DisableControls();
        try {
            data->ApplySort();
        } catch (...) {
            data->EnableControls();
            throw;
        }
        data->EnableControls();
        // The current record is restored only when the bookmark is not empty and still valid after
        // the sort.
        if (!bookmark.isEmpty() && data->BookmarkValid(bookmark))
            data->GotoBookmark(bookmark);
        horizontalHeader()->viewport()->update();
        viewport()->update();
    } catch (const std::exception &error) {
        // Only std::exception is caught and logged; the grid is not repainted then.
        LogError(QString::fromUtf8(error.what()) + QStringLiteral(" | \r\nDbGrid-->SortClick"));
    }
}

static bool IsFooterIntegerType(TFieldType type)
{
    // These types are summed as qint64; the float types below are summed as double.
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftLongWord: case ftShortint: case ftByte: case ftLargeint:
        return true;
    default:
        return false;
    }
}

static bool IsFooterFloatType(TFieldType type)
{
    switch (type) {
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftExtended:
        return true;
    default:
        return false;
    }
}

void TCustomWEnkDbGrid::CalcFooterTotals()
{
    // The totals are cleared first, so no dataset or a closed one leaves no totals.
    FFooterList.clear();
    TDataSet *data = DataSet();
    if (!data || !data->Active())
        return;
    // Reads the rows the grid shows without moving the cursor: no scroll events, no lost edit.
    FCalculating = true;
    // Rows are read by index with ValueAt; FCalculating tells LinkDataEvent not to start again
    // meanwhile.
    const int rows = data->ViewRowCount();
    for (int i = 0; i < data->FieldCount(); ++i) {
        const TField *field = data->Fields(i);
        const QString name = field->FieldName();
        // A BoShowFooter that is set and returns false drops the field. Fields of other than
        // number types get no entry either.
        if (BoShowFooter && !BoShowFooter(name))
            continue;
        const bool integer = IsFooterIntegerType(field->DataType());
        if (!integer && !IsFooterFloatType(field->DataType()))
            continue;
        const TField *help = nullptr;
        if (OnGetCalcHelpField) {
            const QString helpName = OnGetCalcHelpField(name).trimmed();
            if (!helpName.isEmpty())
                help = data->FindField(helpName);
        }
        QString total;
        // With a help field, each row adds value × help. Rows (2.5, 4) and (1, 3) give 10 + 3 =
        // 13.
        if (help) {
            double sum = 0;
            for (int row = 0; row < rows; ++row)
                sum += data->ValueAt(row, i).toDouble() * data->ValueAt(row, help->Index()).toDouble();
            total = FloatToStr(sum);
        } else if (integer) {
            qint64 sum = 0;
            for (int row = 0; row < rows; ++row)
                sum += data->ValueAt(row, i).toLongLong();
            total = QString::number(sum);
        } else {
            double sum = 0;
            for (int row = 0; row < rows; ++row)
                sum += data->ValueAt(row, i).toDouble();
            total = FloatToStr(sum);
        }
        // A prefix that is only blanks is not added.
        if (OnGetFooterHelpString) {
            const QString prefix = OnGetFooterHelpString(name);
            if (!prefix.trimmed().isEmpty())
                total = prefix + total;
        }
        FFooterList.append({name, total});
    }
    FCalculating = false;
}

QString TCustomWEnkDbGrid::FooterText(const QString &fieldName) const
{
    // Names match without regard to case, and the first match wins.
    for (const TFooterItem &item : FFooterList)
        if (item.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return item.TotalText;
    return QString();
}

void TCustomWEnkDbGrid::PaintFooter(QPainter &painter, const QRect &footer)
{
    if (!FShowFooter || !OpenMemoryData())
        return;
    painter.save();
    // The gradient runs from top to bottom, each end made with ColorShadow from its colour and
    // luminance.
    QLinearGradient gradient(footer.topLeft(), footer.bottomLeft());
    gradient.setColorAt(0, ColorShadow(FooterShadowStartColor, FooterShadowStartLuminance));
    gradient.setColorAt(1, ColorShadow(FooterShadowEndColor, FooterShadowEndLuminance));
    painter.fillRect(footer, gradient);
    painter.setBrush(Qt::NoBrush);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    // The baseline centres the font's height in the cell, then sits 3 pixels higher.
    auto textY = [&](const QRect &cell) { return cell.top() + (cell.height() - metrics.height()) / 2 - 3 + metrics.ascent(); };
    const int viewportLeft = viewport()->x();
    for (int column = 0; column < ColumnCount(); ++column) {
        if (isColumnHidden(column))
            continue;
        int width = columnWidth(column);
        // A width of 0 falls back to the set width, and a negative set width skips the column.
        if (width <= 0)
            width = Columns(column).Width;
        if (width < 0)
            continue;
        const QRect cell(viewportLeft + columnViewportPosition(column), footer.top(), width, footer.height());
        const QString fieldName = Columns(column).FieldName;
        painter.setPen(Qt::black);
        // The label is drawn before the total is looked up, so the named column shows it even when
        // it has no total.
        if (!ShowTotalInfoFieldName.isEmpty() && ShowTotalInfoFieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            painter.drawText(cell.left() + 2, textY(cell), QStringLiteral("合计"));
        const TField *field = ColumnField(column);
        if (!field)
            continue;
        bool found = false;
        QString total;
        // Names match exactly here, and the loop keeps the last match.
        for (const TFooterItem &item : FFooterList)
            if (item.FieldName == field->FieldName()) {
                found = true;
                total = item.TotalText;
            }
        if (!found)
            continue;
        bool canvasChange = false, doDraw = false;
        // When the handler sets doDraw, it drew the total itself and the edge and text are
        // skipped. canvasChange is not read.
        if (OnDrawFooter) {
            OnDrawFooter(&painter, cell, total, canvasChange, doDraw);
            if (doDraw)
                continue;
        }
        // A soft sunken edge around the total.
        const QRect edge(QPoint(cell.left() + 2, cell.top() + 3), QPoint(cell.right() - 2, cell.top() + 23));
        // A shadow top and left with a highlight bottom and right make the 20-pixel edge look
        // sunken.
        painter.setPen(TColorToQColor(clBtnShadow));
        painter.drawLine(edge.topLeft(), edge.topRight());
        painter.drawLine(edge.topLeft(), edge.bottomLeft());
        painter.setPen(TColorToQColor(clBtnHighlight));
        painter.drawLine(edge.bottomLeft(), edge.bottomRight());
        painter.drawLine(edge.topRight(), edge.bottomRight());
        painter.setPen(Qt::black);
        const int textWidth = metrics.horizontalAdvance(total);
        const Qt::Alignment alignment = Columns(column).Alignment;
        // Right-aligned text keeps a 2-pixel margin; left-aligned text starts 1 pixel in.
        int x = cell.left() + 1;
        if (alignment & Qt::AlignRight)
            x = cell.left() + cell.width() - textWidth - 2;
        else if (alignment & Qt::AlignHCenter)
            x = cell.left() + (cell.width() - textWidth) / 2;
        painter.save();
        // The clip keeps a long total inside its own cell.
        painter.setClipRect(cell);
        painter.drawText(x, textY(cell), total);
        painter.restore();
    }
    painter.restore();
}

void TCustomWEnkDbGrid::LinkDataEvent(TDataEvent event, int)
{
    // Totals follow what changes them (post, delete, open, refresh, filter); scrolls and the
    // grid's own walk over the rows do not recompute.
    if (FShowFooter && !FCalculating) {
        const TDataSet *data = DataSet();
        const bool browsing = data && data->State() == dsBrowse;
        // A record change counts only in the browse state, that is after a post, not while a
        // record is edited.
        if (event == deDataSetChange || event == deLayoutChange || event == deRowDeleted || event == deRowsAppended
            || (event == deRecordChange && browsing)) {
            CalcFooterTotals();
            FFooter->update();
        }
    }
    // A reset of the model puts the set widths back.
    if (event == deLayoutChange || event == deDataSetChange)
        AutoSize();
    if (FCorner)
        FCorner->update();
    if (event == deLayoutChange || event == deDataSetChange)
        UpdateFooterArea();
    if (event == deLayoutChange || event == deDataSetChange || event == deRowInserted || event == deRowsAppended)
        ApplyLayoutRules();
    // The indicator is repainted on every event, since any event may change which row is current.
    verticalHeader()->viewport()->update();
}

void TCustomWEnkDbGrid::ApplyLayoutRules()
{
    // The indicator keeps its width, and with rows shown the title row is never lower than a row.
    if ((FOptions & dgIndicator) && verticalHeader()->width() != IndicatorWidth())
        verticalHeader()->setFixedWidth(IndicatorWidth());
    const TDataSet *data = DataSet();
    // The title row grows to the row height only over an open, non-empty dataset.
    if (data && data->Active() && !data->IsEmpty() && horizontalHeader()->height() < DefaultRowHeight())
        horizontalHeader()->setMinimumHeight(DefaultRowHeight());
}

void TCustomWEnkDbGrid::LinkDataSetDestroyed()
{
    // The link's dataset is already null here, so UpdateFooterArea hides the footer.
    FFooterList.clear();
    if (FCorner)
        FCorner->update();
    UpdateFooterArea();
}
