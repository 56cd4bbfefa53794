#include "PrintRender.h"

#include "Colors.h"
#include "FileLog.h"
#include "GdiCanvas.h"
#include "PrintGraphics.h"
#include "PictureCache.h"
#include "PrintPageHeader.h"

#include <QPaintDevice>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>
#include <exception>

TPageBackgroundResolver PageBackgroundResolver;
TItemDrawHook Barcode1dDrawHook;
TItemDrawHook Code2dDrawHook;
TItemDrawHook Kind7DrawHook;

namespace {

// A stored item's rectangle and font size are held like a template's numbers before any drawing
// (the drawing hooks included) adds or scales them.
void HoldItemNumbers(PrintItem &item)
{
    TRect rect = item.Rect();
    const auto hold = [](int &value) { value = HeldStoredNumber(value); };
    const TRect before = rect;
    hold(rect.Left);
    hold(rect.Top);
    hold(rect.Right);
    hold(rect.Bottom);
    if (!(rect == before))
        item.SetRect(rect);
    const qint32 fontSize = item.FontSize();
    if (HeldStoredNumber(fontSize) != fontSize)
        item.SetFontSize(HeldStoredNumber(fontSize));
}

// A pen wider than this is damaged data too; held there, like a rectangle's coordinates.
constexpr int MaxPenWidth = 1 << 16;

int SaturatePenWidth(int width)
{
    return qBound(-MaxPenWidth, width, MaxPenWidth);
}


struct TRenderContext {
    QPainter *Canvas;
    int XOffset;
    int YOffset;
    QString HighlightText;
};

int CanvasDpiY(QPainter *canvas)
{
    const QPaintDevice *device = canvas->device();
    return device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
}

// The stored bytes of an item's font name, as PrintItem::FontName reads them.
QByteArrayView FontNameBytes(const PrintItem &item)
{
    const QByteArray &buffer = item.Buffer();
    const int length = qMin<int>(item.U8(PrintItem::oFontName), PrintItem::FontNameBytes);
    if (buffer.size() < PrintItem::oFontName + 1 + length)
        return QByteArrayView();
    return QByteArrayView(buffer.constData() + PrintItem::oFontName + 1, length);
}

// The font of a text item on a canvas of this resolution. A page's texts use a few fonts, the same
// on every page: each thread keeps the last ones made, keyed on every input of GdiFont.
QFont ItemFont(const PrintItem &item, int dpiY, bool bold, bool italic, bool underline, bool strikeOut)
{
    struct TKeptFont {
        QByteArray Name;
        qint32 Size = 0;
        int DpiY = 0;
        int Styles = -1;
        QFont Font;
    };
    constexpr int Kept = 16;
    thread_local TKeptFont kept[Kept];
    thread_local int next = 0;
    const QByteArrayView name = FontNameBytes(item);
    const qint32 size = item.FontSize();
    const int styles = (bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0) | (strikeOut ? 8 : 0);
    for (const TKeptFont &font : kept)
        if (font.Styles == styles && font.Size == size && font.DpiY == dpiY && font.Name == name)
            return font.Font;
    TKeptFont &made = kept[next];
    next = (next + 1) % Kept;
    made.Name = name.toByteArray();
    made.Size = size;
    made.DpiY = dpiY;
    made.Styles = styles;
    made.Font = GdiFont(item.FontName(), size, dpiY, bold, italic, underline, strikeOut);
    return made.Font;
}

void DrawTextItem(const PrintItem &item, const TRenderContext &context)
{
    QPainter *canvas = context.Canvas;
    const QString text = PrintItemText(item);
    const int dpiY = CanvasDpiY(canvas);
    const qint32 rotation = item.Rotation();
    const bool styled = rotation == 0;
    canvas->setBrush(Qt::NoBrush);
    canvas->setPen(QPen(TColorToQColor(item.FontColor())));
    canvas->setFont(ItemFont(item, dpiY, styled && item.Bold(), styled && item.Italic(), styled && item.Underline(),
                             styled && item.StrikeOut()));

    const TRect rect = item.Rect();
    int y = rect.Top;
    if (item.HasVAlign()) {
        switch (item.VAlign()) {
        case 1: y = rect.Top; break;
        case 2: y = rect.Top + (rect.Bottom - rect.Top - GdiTextHeight(canvas, text)) / 2; break;
        default: y = rect.Bottom - GdiTextHeight(canvas, text); break;
        }
    }
    // Measured only where the alignment needs it: measuring shapes the whole text once more.
    int x = rect.Left;
    if (item.HasHAlign()) {
        switch (item.HAlign()) {
        case 2: x = rect.Left + (rect.Right - rect.Left - GdiTextWidth(canvas, text)) / 2; break;
        case 3: x = rect.Right - GdiTextWidth(canvas, text); break;
        default: x = rect.Left; break;
        }
    }

    if (item.Rotatable() && rotation > 0) {
        const QFont previous = canvas->font();
        canvas->setFont(GdiFont(item.FontName().left(31), item.FontSize(), dpiY, item.Bold(), item.Italic(),
                                item.Underline(), item.StrikeOut()));
        // Turned text grows from its anchor; these anchors keep 900, 1800 and 2700 in the rectangle.
        switch (rotation / 900) {
        case 1: y = rect.Bottom; break;
        case 2:
            x += GdiTextWidth(canvas, text);
            y += GdiTextHeight(canvas, text);
            break;
        case 3:
            x += GdiTextHeight(canvas, text);
            y = rect.Top;
            break;
        default: break;
        }
        canvas->save();
        canvas->translate(x + context.XOffset, y + context.YOffset);
        // Escapement turns counter-clockwise; Qt turns clockwise on a y-down page.
        canvas->rotate(-rotation / 10.0);
        DrawItemText(item, canvas, 0, 0, text, context.HighlightText);
        canvas->restore();
        canvas->setFont(previous);
        return;
    }
    DrawItemText(item, canvas, x + context.XOffset, y + context.YOffset, text, context.HighlightText);
}

// Canvases whose pixels the painter fills itself; every other engine (PDF, printer) records shapes.
bool IsRasterCanvas(QPainter *canvas)
{
    const QPaintEngine *engine = canvas->paintEngine();
    return engine && (engine->type() == QPaintEngine::Raster || engine->type() == QPaintEngine::OpenGL2);
}

bool IsRasterEngine(QPainter *canvas)
{
    return canvas->paintEngine() && canvas->paintEngine()->type() == QPaintEngine::Raster;
}

// Where ink can land, in the canvas's coordinates; empty when the device gives no bounds.
QRectF VisibleArea(QPainter *canvas)
{
    const QPaintDevice *device = canvas->device();
    const int type = device ? device->devType() : 0;
    // A print job's document (QPdfWriter) is a page of known size too.
    if (type != QInternal::Image && type != QInternal::Pixmap && type != QInternal::Widget
        && type != QInternal::Printer && type != QInternal::PaintBuffer
        && !dynamic_cast<const QPagedPaintDevice *>(device))
        return QRectF();
    QRectF area = canvas->transform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    if (canvas->hasClipping())
        area &= canvas->clipBoundingRect();
    return area;
}

// Whether the canvas moves drawings by whole pixels only, so a picture drawn at one place has the
// pixels it would have anywhere else.
bool WholePixelShift(QPainter *canvas)
{
    const QTransform transform = canvas->combinedTransform();
    return transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx())
           && transform.dy() == std::floor(transform.dy());
}

// Draws the picture stretched over the target (any 64-bit rectangle) by the painter, only the part
// the canvas can show, never through a temporary of the target's size made per page. A target
// wholly on the canvas draws the picture object itself, so a PDF keeps one copy of a picture drawn
// on many pages; a raster page copies the stretch the cache keeps for a picture that recurs.
void DrawPictureInto(QPainter *canvas, const QImage &image, qint64 left, qint64 top, qint64 width, qint64 height)
{
    if (image.isNull() || width <= 0 || height <= 0)
        return;
    const QRectF target{double(left), double(top), double(width), double(height)};
    QRectF visible = VisibleArea(canvas);
    if (visible.isEmpty())
        visible = QRectF(-double(1 << 24), -double(1 << 24), double(1 << 25), double(1 << 25));
    const QRectF shown = target & visible;
    if (shown.isEmpty())
        return;
    if (shown == target) {
        if (IsRasterEngine(canvas) && WholePixelShift(canvas)
            && width <= MaxStoredNumber && height <= MaxStoredNumber) {
            const QImage scaled = PrintPictureCache().ScaledPicture(image, QSize(int(width), int(height)));
            if (!scaled.isNull()) {
                canvas->drawImage(QPoint(int(left), int(top)), scaled);
                return;
            }
        }
        canvas->drawImage(target, image);
        return;
    }
    const double scaleX = image.width() / target.width();
    const double scaleY = image.height() / target.height();
    QRectF source((shown.left() - target.left()) * scaleX, (shown.top() - target.top()) * scaleY,
                  shown.width() * scaleX, shown.height() * scaleY);
    if (IsRasterCanvas(canvas)) {
        canvas->drawImage(shown, image, source);
        return;
    }
    // Vector engines cut the source to whole pixels: widen it to them and the target with it.
    const double x0 = std::floor(source.left()), y0 = std::floor(source.top());
    const double x1 = std::ceil(source.right()), y1 = std::ceil(source.bottom());
    const QRectF part(target.left() + x0 / scaleX, target.top() + y0 / scaleY, (x1 - x0) / scaleX, (y1 - y0) / scaleY);
    const QRectF reach = visible.adjusted(-visible.width(), -visible.height(), visible.width(), visible.height());
    if (reach.contains(part)) {
        canvas->drawImage(part, image, QRectF(x0, y0, x1 - x0, y1 - y0));
        return;
    }
    // Whole source pixels would reach far off the page, where PDF readers give up: the shown part
    // is drawn into a picture of its own, at most 2048 pixels across.
    const QSize size(int(qBound(1.0, std::ceil(shown.width()), 2048.0)), int(qBound(1.0, std::ceil(shown.height()), 2048.0)));
    QImage visiblePart(size, image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    visiblePart.fill(Qt::transparent);
    {
        QPainter painter(&visiblePart);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image, source);
    }
    canvas->drawImage(shown, visiblePart);
}

void DrawPicture(const QImage &image, const PrintItem &item, const TRenderContext &context)
{
    if (image.isNull())
        return;
    const TRect rect = item.Rect();
    const qint64 left = qint64(rect.Left) + context.XOffset;
    const qint64 top = qint64(rect.Top) + context.YOffset;
    if (!item.Stretch()) {
        DrawPictureInto(context.Canvas, image, left, top, image.width(), image.height());
        return;
    }
    DrawPictureInto(context.Canvas, image, left, top, qint64(rect.Right) - rect.Left, qint64(rect.Bottom) - rect.Top);
}

void DrawJpegItem(const PrintItem &item, const TRenderContext &context)
{
    DrawPicture(PrintPictureCache().Picture(TPictureFormat::Jpeg, PrintItemTextBytes(item)), item, context);
}

void DrawBitmapItem(const PrintItem &item, const TRenderContext &context)
{
    // The raster engine scales a 32-bit picture much faster than a 1- or 8-bit one, to the same pixels.
    const QImage image = PrintPictureCache().Picture(TPictureFormat::Bitmap, PrintItemTextBytes(item),
                                                     IsRasterCanvas(context.Canvas));
    if (image.isNull())
        return;
    // Bitmaps carry symbols: a PDF or printer must get them without loss (one bit stays one bit).
    const bool lossless = context.Canvas->testRenderHint(QPainter::LosslessImageRendering);
    context.Canvas->setRenderHint(QPainter::LosslessImageRendering, true);
    DrawPicture(image, item, context);
    context.Canvas->setRenderHint(QPainter::LosslessImageRendering, lossless);
}

void DrawPageBackgroundItem(const PrintItem &item, const TRenderContext &context)
{
    if (!PageBackgroundResolver)
        return;
    try {
        const QString data = PageBackgroundResolver(PageBackgroundKey(item));
        if (data.trimmed().isEmpty())
            return;
        DrawPicture(PrintPictureCache().Picture(TPictureFormat::Jpeg, data), item, context);
    } catch (const std::exception &error) {
        LogErrorWithException(&error, QStringLiteral("RenderPrintPackage: page background"));
    } catch (...) {
        LogError(QStringLiteral("RenderPrintPackage: page background failed"));
    }
}

void CallHook(const TItemDrawHook &hook, const char *name, const PrintItem &item, const TRenderContext &context)
{
    if (!hook)
        return;
    context.Canvas->save();
    try {
        hook(context.Canvas, item.Rect(), item, context.XOffset, context.YOffset);
    } catch (const std::exception &error) {
        LogErrorWithException(&error, QStringLiteral("RenderPrintPackage: %1").arg(QLatin1String(name)));
    } catch (...) {
        LogError(QStringLiteral("RenderPrintPackage: %1 failed").arg(QLatin1String(name)));
    }
    context.Canvas->restore();
}

void DrawBarcodeItem(const PrintItem &item, const TRenderContext &context)
{
    CallHook(Barcode1dDrawHook, "Barcode1dDrawHook", item, context);
}

void DrawCode2dItem(const PrintItem &item, const TRenderContext &context)
{
    CallHook(Code2dDrawHook, "Code2dDrawHook", item, context);
}

void DrawKind7Item(const PrintItem &item, const TRenderContext &context)
{
    CallHook(Kind7DrawHook, "Kind7DrawHook", item, context);
}

void DrawLineItem(const PrintItem &item, const TRenderContext &context)
{
    // Kind 5 also holds BMP pictures: only a whole line sub-record is a line.
    TLineShapeRecord line;
    if (!ReadLineShapeRecord(item, line) || line.RecordKind != 1)
        return;
    const TGdiPen pen{line.Color, PenStyleOfCode(line.PenStyle), SaturatePenWidth(line.PenWidth)};
    const TRect rect = item.Rect();
    const int w = qMax(0, rect.Right - rect.Left);
    const int h = qMax(0, rect.Bottom - rect.Top);
    const int x0 = rect.Left + context.XOffset;
    const int y0 = rect.Top + context.YOffset;
    switch (line.Type) {
    case 0: GdiLine(context.Canvas, pen, QPoint(x0, y0 + h / 2), QPoint(x0 + w, y0 + h / 2)); break;
    case 1: GdiLine(context.Canvas, pen, QPoint(x0 + w / 2, y0), QPoint(x0 + w / 2, y0 + h)); break;
    case 2: GdiLine(context.Canvas, pen, QPoint(x0 + w, y0), QPoint(x0, y0 + h)); break;
    case 3: GdiLine(context.Canvas, pen, QPoint(x0, y0), QPoint(x0 + w, y0 + h)); break;
    default: break;
    }
}

void DrawShape(const PrintItem &item, const TRenderContext &context)
{
    DrawShapeItem(item, context.Canvas, context.XOffset, context.YOffset);
}

// Which drawing each layer does, in the order they apply to one item: kind 5 is tried as a
// picture first and then as a line.
struct TDrawStep {
    qint32 Kind;
    int Layer;              // the one layer besides 0 that includes it
    void (*Draw)(const PrintItem &, const TRenderContext &);
};
const TDrawStep DrawSteps[] = {
    {pikText, rlText, DrawTextItem},
    {pikJpeg, rlPictures, DrawJpegItem},
    {pikBitmapOrLine, rlPictures, DrawBitmapItem},
    {pikPageBackground, rlPageBackground, DrawPageBackgroundItem},
    {pikBarCode1D, rlCodes, DrawBarcodeItem},
    {pik2DCode, rlCodes, DrawCode2dItem},
    {pikHook7, rlCodes, DrawKind7Item},
    {pikBitmapOrLine, rlLines, DrawLineItem},
    {pikShape, rlShapes, DrawShape},
};

} // namespace

void RenderPrintPackage(const PrintPackage &package, QPainter *canvas, int xOffset, int yOffset, int layer, int ignored)
{
    Q_UNUSED(ignored);
    if (package.IsNull() || package.Count() == 0 || !canvas || !canvas->isActive())
        return;
    bool layerDraws = false;
    for (const TDrawStep &step : DrawSteps)
        layerDraws = layerDraws || layer == rlAll || layer == step.Layer;
    if (!layerDraws)
        return;
    // Offsets come from stored data too (a reprint's millimetre offsets): held like the rectangles,
    // so an item's coordinate plus its offset stays inside the integer range.
    const TRenderContext context{canvas, HeldStoredNumber(xOffset), HeldStoredNumber(yOffset),
                                 package.HighlightText()};
    canvas->save();
    PrepareGdiPainter(canvas);
    for (int index = 0; index < package.Count(); ++index) {
        const qint32 kind = package.ItemHeader(index).Kind();
        PrintItem item;
        for (const TDrawStep &step : DrawSteps) {
            if (step.Kind != kind || (layer != rlAll && layer != step.Layer))
                continue;
            if (item.IsNull()) {
                item = package.ItemInPlace(index);
                HoldItemNumbers(item);
            }
            step.Draw(item, context);
        }
    }
    canvas->restore();
}

void DrawItemText(const PrintItem &item, QPainter *canvas, int x, int y, const QString &text,
                  const QString &highlightText)
{
    if (!canvas)
        return;
    const qsizetype position = highlightText.isEmpty() ? -1 : text.indexOf(highlightText);
    if (item.Highlight() && position >= 0) {
        const int w1 = GdiTextWidth(canvas, text.left(position));
        const int w2 = GdiTextWidth(canvas, highlightText);
        const int th = GdiTextHeight(canvas, text);
        const QRect mark(QPoint(x + w1 - 1, y - 2), QPoint(x + w1 + w2 + 1 - 1, y + th + 2 - 1));
        canvas->fillRect(mark, QColor(255, 0, 0));
    }
    GdiTextOut(canvas, x, y, text);
}

void DrawShapeItem(const PrintItem &item, QPainter *canvas, int xOffset, int yOffset)
{
    TLineShapeRecord shape;
    if (!canvas || !ReadLineShapeRecord(item, shape))
        return;
    const int d = SaturatePenWidth(shape.PenWidth);
    const TGdiPen pen{shape.Color, PenStyleOfCode(shape.PenStyle), d};
    const TRect rect = item.Rect();
    int w = rect.Right - rect.Left - d;
    int h = rect.Bottom - rect.Top - d;
    if (d != 0) {
        ++w;
        ++h;
    }
    const int m = qMin(w, h);
    const TShapeType type = ShapeTypeOfCode(shape.Type);
    int ix = d / 2;
    int iy = d / 2;
    if (type == TShapeType::stSquare || type == TShapeType::stRoundSquare || type == TShapeType::stCircle) {
        ix += (w - m) / 2;
        iy += (h - m) / 2;
        w = m;
        h = m;
    }
    const int x1 = rect.Left + xOffset + ix;
    const int y1 = rect.Top + yOffset + iy;
    const int x2 = x1 + w;
    const int y2 = y1 + h;
    switch (type) {
    case TShapeType::stRectangle:
    case TShapeType::stSquare:
        if (!shape.Filled) {
            GdiLine(canvas, pen, QPoint(x1, y1), QPoint(x2, y1));
            GdiLine(canvas, pen, QPoint(x2, y1), QPoint(x2, y2));
            GdiLine(canvas, pen, QPoint(x2, y2), QPoint(x1, y2));
            GdiLine(canvas, pen, QPoint(x1, y2), QPoint(x1, y1));
        } else {
            GdiRectangle(canvas, pen, true, shape.Color, x1, y1, x2, y2);
        }
        break;
    case TShapeType::stRoundRect:
    case TShapeType::stRoundSquare:
        GdiRoundRect(canvas, pen, shape.Filled, shape.Color, x1, y1, x2, y2, m / 4, m / 4);
        break;
    case TShapeType::stEllipse:
    case TShapeType::stCircle:
        GdiEllipse(canvas, pen, shape.Filled, shape.Color, x1, y1, x2, y2);
        break;
    }
}

void PrepareSearchHighlight(PrintPackage &package, bool highlight, const QString &text)
{
    if (package.IsNull())
        return;
    for (int index = 0; index < package.Count(); ++index) {
        PrintItem header = package.ItemHeader(index);
        if (header.Kind() != pikText)
            continue;
        if (highlight)
            header.SetHighlight(true);
        const qint32 quarter = header.Rotation() / 900;
        if (quarter >= 0 && quarter <= 3) {
            header.SetRect(header.UnrotatedRect());
            header.SetRotation(0);
        }
        const int line = header.LineIndex();
        if (line > 0) {
            TRect rect = header.Rect();
            rect.Top += 25 * line;
            rect.Bottom += 25 * line;
            header.SetRect(rect);
        }
        package.SetItemHeader(index, header);
    }
    if (highlight)
        package.SetHighlightText(text);
}

bool PackageContainsText(const PrintPackage &package, const QString &text)
{
    if (package.IsNull() || text.isEmpty())
        return false;
    for (int index = 0; index < package.Count(); ++index) {
        if (package.ItemHeader(index).Kind() == pikText && PrintItemText(package.Item(index)).contains(text))
            return true;
    }
    return false;
}
