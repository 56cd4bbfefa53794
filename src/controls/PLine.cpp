/*
 * Draws, prints and publishes a straight-line control. Each pen and line setter stores its value
 * and repaints. paintEvent draws only the line through DrawLineOfType, and the print data turns
 * the same settings into a line shape record on a bitmap-or-line print item. The control and its
 * designed object publish the same pen properties, and the designed object routes each one through
 * the control, so both views read and write one set of fields. The print item carries only pen
 * style, line type, anti-aliasing, width and colour, not pixels.
 */
#include "PLine.h"

#include "GdiCanvas.h"
#include "PrintItem.h"

#include <QPainter>

// Integer halving drops the odd pixel. In a 120 by 30 box, type 0 runs from (0,15) to (120,15) and
// type 1 from (60,0) to (60,30). Types 2 and 3 use the box corners, so the diagonals span the
// whole box.
void DrawLineOfType(QPainter *canvas, const TGdiPen &pen, int lineType, int x0, int y0, int w, int h)
{
    switch (lineType) {
    case 0: GdiLine(canvas, pen, QPoint(x0, y0 + h / 2), QPoint(x0 + w, y0 + h / 2)); break;
    case 1: GdiLine(canvas, pen, QPoint(x0 + w / 2, y0), QPoint(x0 + w / 2, y0 + h)); break;
    case 2: GdiLine(canvas, pen, QPoint(x0 + w, y0), QPoint(x0, y0 + h)); break;
    case 3: GdiLine(canvas, pen, QPoint(x0, y0), QPoint(x0 + w, y0 + h)); break;
    // An unknown code draws nothing rather than falling back to a default, so a bad lineType
    // leaves the control blank.
    default: break;
    }
}

TPCostomLine::TPCostomLine(QWidget *owner) : TQelvPrintableControl<TXLabel>(owner)
{
    // The caption is empty and auto-size is off, so the label never resizes to text and the 120 by
    // 30 default is the line's drawing box until resized.
    SetCaption(QString());
    SetAutoSize(false);
    resize(120, 30);
    SetTextStyle(1);
    Font.SetColor(0);
    Font.SetSize(9);
    Font.SetName(QStringLiteral("MS Sans Serif"));
    // The font settings still get values so the published font rows have them, even though
    // paintEvent never draws a caption.
    FontCharset = 134;
    RefreshFont();
    // White control colour, but transparent: the page shows through around the line.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(false);
    RegisterDesignedControl();
}

void TPCostomLine::SetTextStyle(int value)
{
    FTextStyle = value;
    // Value 2 gives centre, 3 gives right, and 1 or any other value gives left. Vertical centring
    // is always added.
    const Qt::Alignment horizontal = value == 2 ? Qt::AlignHCenter : value == 3 ? Qt::AlignRight : Qt::AlignLeft;
    setAlignment(horizontal | Qt::AlignVCenter);
}

void TPCostomLine::SetPenStyle(int value)
{
    FPenStyle = value;
    // update() schedules a repaint so the change shows at once. None of these setters checks its
    // range, so any int reaches PenStyleOfCode and DrawLineOfType.
    update();
}

void TPCostomLine::SetlineType(int value)
{
    FLineType = value;
    update();
}

void TPCostomLine::SetAntiAliasing(bool value)
{
    FAntiAliasing = value;
    update();
}

void TPCostomLine::SetPenWidth(int value)
{
    FPenWidth = value;
    update();
}

void TPCostomLine::SetPenColor(TColor value)
{
    FPenColor = value;
    update();
}

void TPCostomLine::paintEvent(QPaintEvent *)
{
    // Only the line: no caption, no background.
    QPainter painter(this);
    // The base paintEvent is never called, so the label's caption and fill are not drawn. The line
    // is drawn over the full width() by height().
    PrepareGdiPainter(&painter);
    // The style code is mapped by PenStyleOfCode, while colour and width pass through unchanged.
    const TGdiPen pen{FPenColor, PenStyleOfCode(FPenStyle), FPenWidth};
    DrawLineOfType(&painter, pen, FLineType, 0, 0, width(), height());
}

std::unique_ptr<TQelvBaseDesigned> TPCostomLine::NewDesign()
{
    return std::make_unique<TPLineDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomLine::NewPrintData()
{
    return std::make_unique<TPLinePrintData>(this);
}

void TPCostomLine::RegisterPublished()
{
    using C = TPCostomLine;
    // Every row writes through the public setter, so a loaded template repaints exactly as a user
    // edit does.
    RegisterPublishedProperties(&staticMetaObject, {
        NumProperty<C>("TextStyle", [](const C *c) { return c->TextStyle(); }, [](C *c, qint64 v) { c->SetTextStyle(int(v)); }),
        IdPublished<C>(),
        Int32Property<C>("PenColor", [](const C *c) { return c->PenColor(); }, [](C *c, qint64 v) { c->SetPenColor(TColor(v)); }),
        NumProperty<C>("PenStyle", [](const C *c) { return c->PenStyle(); }, [](C *c, qint64 v) { c->SetPenStyle(int(v)); }),
        NumProperty<C>("PenWidth", [](const C *c) { return c->PenWidth(); }, [](C *c, qint64 v) { c->SetPenWidth(int(v)); }),
        NumProperty<C>("lineType", [](const C *c) { return c->lineType(); }, [](C *c, qint64 v) { c->SetlineType(int(v)); }),
        BoolProperty<C>("AntiAliasing", [](const C *c) { return c->AntiAliasing(); }, [](C *c, bool v) { c->SetAntiAliasing(v); }),
        PaperIndexPublished<C>(),
    });
}

void TPLineDesigned::GetHelpText(QString &text)
{
    // The fixed control name, followed by whatever ControlNameTail gives for this control.
    text = QStringLiteral("直线控件") + ControlNameTail(FControl);
}

void TPLineDesigned::RegisterPublished()
{
    using D = TPLineDesigned;
    // The plain head rows come first, then the pen rows routed to the control, then the store-flag
    // row. These rows call the same setters as the control's own rows.
    QList<TPublishedProperty> rows = PlainDesignHeadRows<D>();
    rows << Int32Property<D>("PenColor", [](const D *d) { return d->Control()->PenColor(); },
                           [](D *d, qint64 v) { d->Control()->SetPenColor(TColor(v)); })
         << NumProperty<D>("PenStyle", [](const D *d) { return d->Control()->PenStyle(); },
                           [](D *d, qint64 v) { d->Control()->SetPenStyle(int(v)); })
         << NumProperty<D>("PenWidth", [](const D *d) { return d->Control()->PenWidth(); },
                           [](D *d, qint64 v) { d->Control()->SetPenWidth(int(v)); })
         << NumProperty<D>("lineType", [](const D *d) { return d->Control()->lineType(); },
                           [](D *d, qint64 v) { d->Control()->SetlineType(int(v)); })
         << BoolProperty<D>("AntiAliasing", [](const D *d) { return d->Control()->AntiAliasing(); },
                            [](D *d, bool v) { d->Control()->SetAntiAliasing(v); })
         << PlainDesignStoreFlagRow<D>();
    RegisterPublishedProperties(&staticMetaObject, rows);
}

PrintItem TPLinePrintData::GetPrintItem(int)
{
    // When PrintFlag is off an empty item is returned. This matches GetPrintItemCount giving 0 in
    // that case.
    if (!FControl->PrintFlag)
        return PrintItem();
    TPrintItemRecipe recipe;
    recipe.Kind = pikBitmapOrLine;
    // DataSize reserves room for the line sub-record, which SetLineShapeRecord fills in below.
    recipe.DataSize = TLineShapeRecord::LineSize;
    PrintItem item = NewControlPrintItem(FControl, FControl->GetDesign(), recipe);
    // The record holds only the pen and line settings; the item itself comes from
    // NewControlPrintItem with the control and its design.
    SetLineShapeRecord(item, TLineShapeRecord::Line(FControl->PenStyle(), FControl->lineType(), FControl->AntiAliasing(),
                                                    FControl->PenWidth(), FControl->PenColor()));
    return item;
}
