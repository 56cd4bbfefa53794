/*
 * Draws a cell outline on the design page: a white fill and up to four one-pixel borders. The
 * border flags live on the design object, and each setter stores its flag and schedules a repaint.
 * The print data returns four nil items, so a print takes nothing from the grid.
 */
#include "PGrid.h"

#include "GdiCanvas.h"

#include <QPainter>

TPCostomGrid::TPCostomGrid(QWidget *owner) : TQelvPrintableControl<TXShape>(owner)
{
    setFrameShape(QFrame::NoFrame);
    RegisterDesignedControl();
}

void TPCostomGrid::paintEvent(QPaintEvent *)
{
    // The shape's white brush over the whole client area, then the chosen borders in its black pen.
    QPainter painter(this);
    PrepareGdiPainter(&painter);
    painter.fillRect(rect(), Qt::white);
    // The design object may not exist yet, in which case only the white fill is drawn; the cast
    // relies on NewDesign having made a TPGridDesigned.
    const auto *design = static_cast<const TPGridDesigned *>(ExistingDesign());
    if (!design)
        return;
    const TGdiPen pen{0, TPenStyle::psSolid, 1};
    const int w = width(), h = height();
    if (design->BoLeft())
        GdiLine(&painter, pen, QPoint(0, 0), QPoint(0, h));
    if (design->BoTop())
        GdiLine(&painter, pen, QPoint(0, 0), QPoint(w, 0));
    // The right and bottom borders sit at w - 1 and h - 1 so they fall inside the widget: a width
    // of 50 puts the right border at x 49.
    if (design->BoRight())
        GdiLine(&painter, pen, QPoint(w - 1, 0), QPoint(w - 1, h));
    if (design->BoBottom())
        GdiLine(&painter, pen, QPoint(0, h - 1), QPoint(w - 1, h - 1));
}

std::unique_ptr<TQelvBaseDesigned> TPCostomGrid::NewDesign()
{
    return std::make_unique<TPGridDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomGrid::NewPrintData()
{
    return std::make_unique<TPGridPrintData>(this);
}

void TPCostomGrid::RegisterPublished()
{
    using C = TPCostomGrid;
    // TextStyle is published only so that it is stored with the template.
    RegisterPublishedProperties(&staticMetaObject, {
        NumProperty<C>("TextStyle", [](const C *c) { return c->TextStyle; }, [](C *c, qint64 v) { c->TextStyle = int(v); }),
        IdPublished<C>(),
        PaperIndexPublished<C>(),
    });
}

void TPGridDesigned::GetHelpText(QString &text)
{
    text = QStringLiteral("表格") + ControlNameTail(FControl);
}

void TPGridDesigned::SetBoRight(bool value)
{
    FBoRight = value;
    // update schedules the repaint rather than painting at once, so several setters called in a
    // row cost a single paint.
    FControl->update();
}

void TPGridDesigned::SetBoBottom(bool value)
{
    FBoBottom = value;
    FControl->update();
}

void TPGridDesigned::SetBoTop(bool value)
{
    FBoTop = value;
    FControl->update();
}

void TPGridDesigned::SetBoLeft(bool value)
{
    FBoLeft = value;
    FControl->update();
}

void TPGridDesigned::RegisterPublished()
{
    using D = TPGridDesigned;
    QList<TPublishedProperty> rows;
    // The design's rows cover the bounds, the four border flags, the name and the ID, none of
    // which the control's own rows include.
    rows << BoundsPublished<D>("Top", TBoundsEdge::Top) << BoundsPublished<D>("Left", TBoundsEdge::Left)
         << BoundsPublished<D>("Height", TBoundsEdge::Height) << BoundsPublished<D>("Width", TBoundsEdge::Width)
         << BoolProperty<D>("BoLeft", [](const D *d) { return d->BoLeft(); }, [](D *d, bool v) { d->SetBoLeft(v); })
         << BoolProperty<D>("BoTop", [](const D *d) { return d->BoTop(); }, [](D *d, bool v) { d->SetBoTop(v); })
         << BoolProperty<D>("BoRight", [](const D *d) { return d->BoRight(); }, [](D *d, bool v) { d->SetBoRight(v); })
         << BoolProperty<D>("BoBottom", [](const D *d) { return d->BoBottom(); }, [](D *d, bool v) { d->SetBoBottom(v); })
         << ControlNamePublished<D>() << ControlIdPublished<D>();
    RegisterPublishedProperties(&staticMetaObject, rows);
}
