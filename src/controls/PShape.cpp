/*
 * Puts a figure control on the template and turns it into print data. The control holds pen, fill,
 * anti-aliasing and shape settings, and each setter stores its value and schedules a repaint.
 * Painting and printing both build a pikShape item whose shape sub-record is filled from the same
 * six getters in the same order. The screen draws that item through DrawShapeItem, and the printer
 * receives it through the print data object. NewDesign and NewPrintData create the design and
 * print objects for the control. The two RegisterPublished methods expose the same settings as
 * named properties.
 */
#include "PShape.h"

#include "GdiCanvas.h"
#include "PrintItem.h"
#include "PrintRender.h"

#include <QPainter>

namespace {
// Builds a stand-alone shape item for drawing on screen. The item is allocated with room for one
// shape record, then given its header marks, kind and rectangle before the record is written. The
// record's argument order (style, type, anti-aliasing, width, colour, fill) matches the one in
// GetPrintItem, so screen and paper use the same values.
PrintItem ShapeItem(const TPCostomShape *shape, const TRect &rect)
{
    PrintItem item = PrintItem::Allocate(TLineShapeRecord::ShapeSize);
    item.SetHeaderMarks();
    item.SetKind(pikShape);
    item.SetRect(rect);
    SetLineShapeRecord(item, TLineShapeRecord::Shape(shape->penStyle(), shape->ShapeType(), shape->AntiAliasing(),
                                                     shape->penWidth(), shape->penColor(), shape->FullFill()));
    return item;
}
} // namespace

TPCostomShape::TPCostomShape(QWidget *owner) : TQelvPrintableControl<TXShape>(owner)
{
    // No frame and no auto-filled background, so only the figure drawn in paintEvent shows. The
    // starting size is 120 by 30.
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    resize(120, 30);
    // The font fields are set before RefreshFont so that it applies them.
    FTextStyle = 1;
    Font.SetColor(0);
    Font.SetSize(9);
    Font.SetName(QStringLiteral("MS Sans Serif"));
    FontCharset = 134;
    RefreshFont();
    // Shows from the start the figure it prints.
    SetShapeType(0);
    // Registration comes after every field holds its starting value.
    RegisterDesignedControl();
}

void TPCostomShape::SetpenColor(TColor value)
{
    FPenColor = value;
    update();
}

void TPCostomShape::SetpenStyle(int value)
{
    FPenStyle = value;
    update();
}

void TPCostomShape::SetpenWidth(int value)
{
    FPenWidth = value;
    update();
}

void TPCostomShape::SetShapeType(int value)
{
    // FFigure is recomputed on every call, so Figure() never lags behind ShapeType. Which figure a
    // code maps to is decided by ShapeTypeOfCode.
    FShapeType = value;
    FFigure = ShapeTypeOfCode(value);
    update();
}

void TPCostomShape::SetFullFill(bool value)
{
    FFullFill = value;
    update();
}

void TPCostomShape::SetAntiAliasing(bool value)
{
    FAntiAliasing = value;
    update();
}

void TPCostomShape::paintEvent(QPaintEvent *)
{
    // Draws with the renderer's shape routine rather than QPainter primitives. The painter is
    // prepared by PrepareGdiPainter first, and the item's rectangle is the whole client area, from
    // (0,0) to width by height.
    QPainter painter(this);
    PrepareGdiPainter(&painter);
    DrawShapeItem(ShapeItem(this, TRect{0, 0, width(), height()}), &painter, 0, 0);
}

std::unique_ptr<TQelvBaseDesigned> TPCostomShape::NewDesign()
{
    return std::make_unique<TPShapeDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomShape::NewPrintData()
{
    return std::make_unique<TPShapePrintData>(this);
}

void TPCostomShape::RegisterPublished()
{
    using C = TPCostomShape;
    // Each row pairs a property name with a getter and a setter. Values arrive as qint64 and are
    // narrowed to int or TColor, and they go through the Set methods so that a change also
    // repaints.
    RegisterPublishedProperties(&staticMetaObject, {
        NumProperty<C>("TextStyle", [](const C *c) { return c->TextStyle(); }, [](C *c, qint64 v) { c->SetTextStyle(int(v)); }),
        IdPublished<C>(),
        Int32Property<C>("penColor", [](const C *c) { return c->penColor(); }, [](C *c, qint64 v) { c->SetpenColor(TColor(v)); }),
        NumProperty<C>("penStyle", [](const C *c) { return c->penStyle(); }, [](C *c, qint64 v) { c->SetpenStyle(int(v)); }),
        NumProperty<C>("penWidth", [](const C *c) { return c->penWidth(); }, [](C *c, qint64 v) { c->SetpenWidth(int(v)); }),
        NumProperty<C>("ShapeType", [](const C *c) { return c->ShapeType(); }, [](C *c, qint64 v) { c->SetShapeType(int(v)); }),
        BoolProperty<C>("AntiAliasing", [](const C *c) { return c->AntiAliasing(); }, [](C *c, bool v) { c->SetAntiAliasing(v); }),
        BoolProperty<C>("FullFill", [](const C *c) { return c->FullFill(); }, [](C *c, bool v) { c->SetFullFill(v); }),
        PaperIndexPublished<C>(),
    });
}

void TPShapeDesigned::GetHelpText(QString &text)
{
    // A fixed caption followed by the control's name tail.
    text = QStringLiteral("多边型控件") + ControlNameTail(FControl);
}

void TPShapeDesigned::RegisterPublished()
{
    using D = TPShapeDesigned;
    // Starts from the plain design head rows, adds shape rows that forward to the control, and
    // ends with the store flag row.
    QList<TPublishedProperty> rows = PlainDesignHeadRows<D>();
    rows << Int32Property<D>("penColor", [](const D *d) { return d->Control()->penColor(); },
                           [](D *d, qint64 v) { d->Control()->SetpenColor(TColor(v)); })
         << NumProperty<D>("penStyle", [](const D *d) { return d->Control()->penStyle(); },
                           [](D *d, qint64 v) { d->Control()->SetpenStyle(int(v)); })
         << NumProperty<D>("penWidth", [](const D *d) { return d->Control()->penWidth(); },
                           [](D *d, qint64 v) { d->Control()->SetpenWidth(int(v)); })
         << NumProperty<D>("ShapeType", [](const D *d) { return d->Control()->ShapeType(); },
                           [](D *d, qint64 v) { d->Control()->SetShapeType(int(v)); })
         << BoolProperty<D>("AntiAliasing", [](const D *d) { return d->Control()->AntiAliasing(); },
                            [](D *d, bool v) { d->Control()->SetAntiAliasing(v); })
         << BoolProperty<D>("FullFill", [](const D *d) { return d->Control()->FullFill(); },
                            [](D *d, bool v) { d->Control()->SetFullFill(v); })
         << PlainDesignStoreFlagRow<D>();
    RegisterPublishedProperties(&staticMetaObject, rows);
}

PrintItem TPShapePrintData::GetPrintItem(int)
{
    // The index is ignored because there is at most one item. When PrintFlag is off, an empty item
    // is returned, which matches the zero count from GetPrintItemCount.
    if (!FControl->PrintFlag)
        return PrintItem();
    TPrintItemRecipe recipe;
    recipe.Kind = pikShape;
    recipe.DataSize = TLineShapeRecord::ShapeSize;
    // NewControlPrintItem places the item from the control and its design, sized for one shape
    // record. The same record the screen uses is then written into it.
    PrintItem item = NewControlPrintItem(FControl, FControl->GetDesign(), recipe);
    SetLineShapeRecord(item, TLineShapeRecord::Shape(FControl->penStyle(), FControl->ShapeType(), FControl->AntiAliasing(),
                                                     FControl->penWidth(), FControl->penColor(), FControl->FullFill()));
    return item;
}
