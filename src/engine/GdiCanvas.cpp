#include "GdiCanvas.h"

#include "Colors.h"
#include "GlyphPictures.h"

#include <QCache>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <memory>

namespace {

// The dash lengths of the Windows cosmetic pens, counted in pixel steps along a line.
struct TDashRow {
    TPenStyle Style;
    QList<qreal> Pattern;
};
const TDashRow Dashes[] = {
    {TPenStyle::psDash, {18, 6}},
    {TPenStyle::psDot, {3, 3}},
    {TPenStyle::psDashDot, {9, 6, 3, 6}},
    {TPenStyle::psDashDotDot, {9, 3, 3, 3, 3, 3}},
    {TPenStyle::psAlternate, {1, 1}},
};

QList<qreal> DashPattern(const TGdiPen &pen)
{
    if (pen.IsThin()) {
        for (const TDashRow &row : Dashes) {
            if (row.Style == pen.Style)
                return row.Pattern;
        }
    }
    return {};
}

bool DashOn(const QList<qreal> &pattern, qreal period, int step)
{
    if (pattern.isEmpty())
        return true;
    qreal position = std::fmod(qreal(step), period);
    for (int index = 0; index < pattern.size(); ++index) {
        if (position < pattern[index])
            return index % 2 == 0;
        position -= pattern[index];
    }
    return false;
}

} // namespace


int GdiFontPixelHeight(int pointSize, int dpiY)
{
    // Saturates instead of overflowing for a damaged size.
    return int(qBound<double>(-2e9, std::round(double(pointSize) * dpiY / 72.0), 2e9));
}

QFont GdiFont(const QString &name, int pointSize, int dpiY, bool bold, bool italic, bool underline, bool strikeOut)
{
    QFont font(name);
    // A character height of zero or less would make Qt warn and fall back; one pixel keeps it drawable.
    // One taller than any page (an A3 sheet is 9,921 pixels at 600 dpi) is damaged data: the glyph
    // cache would take its height squared per character.
    font.setPixelSize(qBound(1, std::abs(GdiFontPixelHeight(pointSize, dpiY)), MaxGdiFontPixels));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    return font;
}

bool TGdiPen::IsThin() const
{
    return Width <= 1 || Style == TPenStyle::psUserStyle || Style == TPenStyle::psAlternate;
}

QPen TGdiPen::ToQPen() const
{
    if (IsClear())
        return QPen(Qt::NoPen);
    QPen pen(TColorToQColor(Color));
    if (IsThin()) {
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    } else {
        // QPen refuses a width from 32768 on and keeps its old one: a wider stored pen draws at the
        // widest it takes, already wider than any page.
        pen.setWidth(qMin(Width, 32767));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    const QList<qreal> pattern = DashPattern(*this);
    if (!pattern.isEmpty())
        pen.setDashPattern(pattern);
    return pen;
}

void PrepareGdiPainter(QPainter *canvas)
{
    canvas->setRenderHint(QPainter::Antialiasing, false);
    canvas->setRenderHint(QPainter::TextAntialiasing, false);
    canvas->setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas->setBackgroundMode(Qt::TransparentMode);
}

namespace {

// The part of the painter's page that can reach its device, in the painter's own coordinates and
// widened by a margin; an empty rectangle when there is no such bound (a recording device).
QRectF VisibleLogicalArea(QPainter *canvas, qreal margin)
{
    QPaintDevice *device = canvas->device();
    if (!device || device->devType() == QInternal::Picture)
        return QRectF();
    bool invertible = false;
    const QTransform toLogical = canvas->combinedTransform().inverted(&invertible);
    if (!invertible)
        return QRectF();
    QRectF area = toLogical.mapRect(QRectF(0, 0, device->width(), device->height()));
    if (canvas->hasClipping())
        area = area.intersected(canvas->clipBoundingRect());
    return area.adjusted(-margin, -margin, margin, margin);
}

// One step of the thin line's walk: the pixel it sets and the error term after it. Every step moves
// along the line's longer axis; the moves along the shorter axis up to step k are counted in closed
// form, so a walk can start at any step without taking the ones before it.
struct TLineWalk {
    qint64 Dx, Dy;   // Dx = |to.x - from.x|, Dy = -|to.y - from.y|
    int Sx, Sy;
    qint64 Steps() const { return qMax(Dx, -Dy); }
    static qint64 FloorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
    // Offsets from the first point and the error term at the start of step k.
    void At(qint64 k, qint64 &x, qint64 &y, qint64 &error) const
    {
        const qint64 e0 = Dx + Dy;
        if (Dx >= -Dy) {
            qint64 m = k == 0 ? 0 : qMax<qint64>(0, FloorDiv(Dx - 2 * (e0 + (k - 1) * Dy), 2 * Dx) + 1);
            m = qMin(m, k);
            x = Sx * k;
            y = Sy * m;
            error = e0 + k * Dy + m * Dx;
        } else {
            qint64 n = k == 0 ? 0 : qMax<qint64>(0, FloorDiv(2 * (e0 + (k - 1) * Dx) - Dy, -2 * Dy) + 1);
            n = qMin(n, k);
            x = Sx * n;
            y = Sy * k;
            error = e0 + k * Dx + n * Dy;
        }
    }
};

// Cuts the line to the part inside area (Liang and Barsky); false when none of it is inside.
bool ClipLine(QLineF &line, const QRectF &area)
{
    const double dx = line.dx();
    const double dy = line.dy();
    double enter = 0;
    double leave = 1;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {line.x1() - area.left(), area.right() - line.x1(), line.y1() - area.top(), area.bottom() - line.y1()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            enter = qMax(enter, t);
        else
            leave = qMin(leave, t);
    }
    if (enter > leave)
        return false;
    const QPointF start = line.pointAt(enter);
    const QPointF end = line.pointAt(leave);
    line = QLineF(start, end);
    return true;
}

// The first step in [low, high] whose pixel lies on the far side of limit along one axis, for a
// coordinate that only grows (or only shrinks) with the step; high + 1 when none does.
template <typename F>
qint64 FirstStep(qint64 low, qint64 high, F reached)
{
    while (low <= high) {
        const qint64 middle = low + (high - low) / 2;
        if (reached(middle))
            high = middle - 1;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace

void GdiLine(QPainter *canvas, const TGdiPen &pen, QPoint from, QPoint to)
{
    if (pen.IsClear() || from == to)
        return;
    canvas->save();
    if (pen.IsThin()) {
        // Stepped pixel by pixel from the first point, so the end pixel is the one left out whatever
        // the direction (Qt's own thin lines drop the pixel at their right or lower end). Only the steps
        // whose pixels can reach the device are taken, so a line far longer than the page costs no more
        // than one across it.
        const QList<qreal> pattern = DashPattern(pen);
        qreal period = 0;
        for (qreal length : pattern)
            period += length;
        const TLineWalk walk{std::abs(qint64(to.x()) - from.x()), -std::abs(qint64(to.y()) - from.y()),
                             from.x() < to.x() ? 1 : -1, from.y() < to.y() ? 1 : -1};
        qint64 first = 0;
        qint64 last = walk.Steps() - 1;
        const QRectF visible = VisibleLogicalArea(canvas, 2);
        if (!visible.isNull()) {
            // Each coordinate moves one way only: the visible steps are one run, found by halving.
            const auto coordinate = [&](qint64 k, bool alongX) {
                qint64 x, y, error;
                walk.At(k, x, y, error);
                return double(alongX ? from.x() + x : from.y() + y);
            };
            for (const bool alongX : {true, false}) {
                const int sign = alongX ? walk.Sx : walk.Sy;
                const double low = alongX ? visible.left() : visible.top();
                const double high = alongX ? visible.right() : visible.bottom();
                // Entering: the first step past the near edge; leaving: the first step past the far one.
                const double nearEdge = sign > 0 ? low : high;
                const double farEdge = sign > 0 ? high : low;
                const auto beyond = [&](double edge) {
                    return [&, edge](qint64 k) { return sign > 0 ? coordinate(k, alongX) >= edge : coordinate(k, alongX) <= edge; };
                };
                first = qMax(first, FirstStep(first, last, beyond(nearEdge)));
                last = qMin(last, FirstStep(first, last, [&](qint64 k) {
                                      return sign > 0 ? coordinate(k, alongX) > farEdge : coordinate(k, alongX) < farEdge;
                                  }) - 1);
            }
        }
        QList<QPoint> points;
        if (last >= first) {
            points.reserve(qsizetype(last - first + 1));
            qint64 dx, dy, error;
            walk.At(first, dx, dy, error);
            qint64 x = from.x() + dx;
            qint64 y = from.y() + dy;
            for (qint64 step = first; step <= last; ++step) {
                if (DashOn(pattern, period, step))
                    points.append(QPoint(int(x), int(y)));
                const qint64 doubled = 2 * error;
                if (doubled >= walk.Dy) {
                    error += walk.Dy;
                    x += walk.Sx;
                }
                if (doubled <= walk.Dx) {
                    error += walk.Dx;
                    y += walk.Sy;
                }
            }
        }
        QPen dot(TColorToQColor(pen.Color));
        dot.setWidth(0);
        canvas->setPen(dot);
        canvas->drawPoints(points.constData(), int(points.size()));
    } else {
        // A wide pen is centred on the pixel centres the thin line would run through. Far outside the
        // page the line is cut where it leaves the visible area (beyond the pen's reach), so the
        // painter never gets coordinates it cannot rasterise.
        QLineF line(QPointF(from) + QPointF(0.5, 0.5), QPointF(to) + QPointF(0.5, 0.5));
        const QRectF visible = VisibleLogicalArea(canvas, pen.Width + 4);
        const bool inside = visible.isNull() || (visible.contains(line.p1()) && visible.contains(line.p2()));
        if (!inside && !ClipLine(line, visible)) {
            canvas->restore();
            return;
        }
        canvas->setPen(pen.ToQPen());
        canvas->drawLine(line);
    }
    canvas->restore();
}

namespace {

enum class TFigure { Rectangle, Ellipse, RoundRect };

void DrawFigure(QPainter *canvas, TFigure figure, const QRectF &rect, qreal cornerWidth, qreal cornerHeight)
{
    switch (figure) {
    case TFigure::Rectangle: canvas->drawRect(rect); break;
    case TFigure::Ellipse: canvas->drawEllipse(rect); break;
    case TFigure::RoundRect:
        canvas->drawRoundedRect(rect, cornerWidth / 2.0, cornerHeight / 2.0, Qt::AbsoluteSize);
        break;
    }
}

void GdiFigure(QPainter *canvas, TFigure figure, const TGdiPen &pen, bool filled, TColor fillColor, int x1, int y1,
               int x2, int y2, int cornerWidth = 0, int cornerHeight = 0)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    if (pen.IsClear() && !filled)
        return;
    canvas->save();
    canvas->setBrush(filled ? QBrush(TColorToQColor(fillColor)) : QBrush(Qt::NoBrush));
    if (pen.IsClear()) {
        // Without a pen the Windows canvas fills one pixel less across and down.
        canvas->setPen(Qt::NoPen);
        if (x2 - x1 > 1 && y2 - y1 > 1)
            DrawFigure(canvas, figure, QRectF(x1, y1, x2 - x1 - 1, y2 - y1 - 1), cornerWidth, cornerHeight);
    } else if (pen.IsThin()) {
        // Qt's one-pixel outline of a w × h rectangle covers w + 1 pixels: this covers x1 to x2 - 1.
        // A filled figure's dash gaps take the fill colour (the Windows canvas paints gaps opaque
        // in the brush colour), so a filled outline in the fill colour shows solid.
        TGdiPen outline = pen;
        if (filled && fillColor == pen.Color && outline.Style != TPenStyle::psClear)
            outline.Style = TPenStyle::psSolid;
        canvas->setPen(outline.ToQPen());
        DrawFigure(canvas, figure, QRectF(x1, y1, qMax(0, x2 - x1 - 1), qMax(0, y2 - y1 - 1)), cornerWidth, cornerHeight);
    } else {
        canvas->setPen(pen.ToQPen());
        QRectF path(x1 + 0.5, y1 + 0.5, qMax(0, x2 - x1 - 1), qMax(0, y2 - y1 - 1));
        if (pen.Style == TPenStyle::psInsideFrame) {
            // The whole pen stays inside the rectangle.
            const qreal half = pen.Width / 2.0;
            path = QRectF(x1 + half, y1 + half, qMax<qreal>(0, x2 - x1 - pen.Width), qMax<qreal>(0, y2 - y1 - pen.Width));
        }
        DrawFigure(canvas, figure, path, cornerWidth, cornerHeight);
    }
    canvas->restore();
}

} // namespace

void GdiRectangle(QPainter *canvas, const TGdiPen &pen, bool filled, TColor fillColor, int x1, int y1, int x2, int y2)
{
    GdiFigure(canvas, TFigure::Rectangle, pen, filled, fillColor, x1, y1, x2, y2);
}

void GdiEllipse(QPainter *canvas, const TGdiPen &pen, bool filled, TColor fillColor, int x1, int y1, int x2, int y2)
{
    GdiFigure(canvas, TFigure::Ellipse, pen, filled, fillColor, x1, y1, x2, y2);
}

void GdiRoundRect(QPainter *canvas, const TGdiPen &pen, bool filled, TColor fillColor, int x1, int y1, int x2, int y2,
                  int cornerWidth, int cornerHeight)
{
    GdiFigure(canvas, TFigure::RoundRect, pen, filled, fillColor, x1, y1, x2, y2, cornerWidth, cornerHeight);
}

namespace {
// 1,024 pixels is a 123-point character at 600 dpi.
constexpr int MaxCachedGlyphPixels = 1024;

// A text shaped in one font for one device resolution. The labels and fixed texts of a form, and
// values that recur from waybill to waybill, are shaped once per job instead of once per page.
struct TLayoutKey {
    QString Text;
    QFont Font;
    int DpiX = 0;
    int DpiY = 0;
    bool operator==(const TLayoutKey &other) const
    {
        return DpiX == other.DpiX && DpiY == other.DpiY && Text == other.Text && Font == other.Font;
    }
};

size_t qHash(const TLayoutKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.Text, key.Font, key.DpiX, key.DpiY);
}

// Bounded by the characters kept, so a run of 100,000 different values keeps only the latest.
constexpr qsizetype KeptLayoutCharacters = 64 * 1024;

// The shaped line and the font's ascent, which places the line's top-left corner as GdiTextOut does.
struct TKeptLayout {
    QTextLayout Layout;
    int Ascent = 0;
};

QCache<TLayoutKey, TKeptLayout> &KeptLayouts()
{
    // Shaped texts belong to the thread that shapes them, as Qt's fonts do.
    thread_local QCache<TLayoutKey, TKeptLayout> layouts(KeptLayoutCharacters);
    return layouts;
}

// On a recording device (a PDF, a printer) draws the text, its cell's top-left corner at topLeft,
// from a layout shaped once and kept; the painter records the same glyphs and characters it would
// for drawText. False where this does not apply (raster pages, decorated or right-to-left text),
// and the caller draws the text itself.
bool DrawTextFromKeptLayout(QPainter *canvas, const QPoint &topLeft, const QString &text)
{
    const QPaintEngine *engine = canvas->paintEngine();
    QPaintDevice *device = canvas->device();
    if (!engine || !device || engine->type() != QPaintEngine::Pdf)
        return false;
    const QFont font = canvas->font();
    if (font.underline() || font.strikeOut() || font.overline() || canvas->layoutDirection() == Qt::RightToLeft
        || text.size() > KeptLayoutCharacters / 64 || !PlainLeftToRight(text))
        return false;
    TLayoutKey key{text, font, device->logicalDpiX(), device->logicalDpiY()};
    TKeptLayout *kept = KeptLayouts().object(key);
    if (!kept) {
        auto made = std::make_unique<TKeptLayout>();
        made->Ascent = canvas->fontMetrics().ascent();
        QTextLayout &layout = made->Layout;
        layout.setText(text);
        layout.setFont(QFont(font, device));
        layout.setCacheEnabled(true);
        if (!LayOutOnOneLine(layout))
            return false;
        kept = made.get();
        const qsizetype cost = qMax<qsizetype>(1, text.size());
        if (!KeptLayouts().insert(std::move(key), made.release(), cost))
            return false;   // too large to keep: QCache has deleted it
    }
    // The line's own ascent is its tallest face's: its baseline goes where drawText puts it.
    const QTextLine line = kept->Layout.lineAt(0);
    kept->Layout.draw(canvas, QPointF(topLeft.x(), topLeft.y() + kept->Ascent - line.ascent()));
    return true;
}
} // namespace

void GdiTextOut(QPainter *canvas, int x, int y, const QString &text)
{
    if (text.isEmpty() || DrawTextFromKeptLayout(canvas, QPoint(x, y), text))
        return;
    const QFontMetrics metrics = canvas->fontMetrics();
    const QPoint baseline(x, y + metrics.ascent());
    // On a raster image Qt renders each glyph whole, however little of it shows: at the largest font
    // heights damaged data can ask for that takes seconds per glyph. Characters taller than any real
    // print's are filled as outlines instead, which costs only what is visible, and skipped entirely
    // when they cannot reach the image (the box is widened by a line height on every side for
    // overhangs). Text of real sizes takes none of these steps.
    const QPaintDevice *device = canvas->device();
    if (metrics.height() > MaxCachedGlyphPixels && device && canvas->paintEngine() &&
        canvas->paintEngine()->type() == QPaintEngine::Raster) {
        const qreal margin = metrics.height();
        const QRectF box(qreal(x) - margin, qreal(y) - margin, metrics.horizontalAdvance(text) + 2 * margin,
                         3 * margin);
        if (!canvas->combinedTransform().mapRect(box).intersects(QRectF(0, 0, device->width(), device->height())))
            return;
        QPainterPath outline;
        outline.addText(baseline, canvas->font(), text);
        canvas->fillPath(outline, canvas->pen().color());
        return;
    }
    if (!DrawTextFromGlyphPictures(canvas, baseline, text))
        canvas->drawText(baseline, text);
}

int GdiTextWidth(QPainter *canvas, const QString &text)
{
    return canvas->fontMetrics().horizontalAdvance(text);
}

int GdiTextHeight(QPainter *canvas, const QString &text)
{
    Q_UNUSED(text);
    return canvas->fontMetrics().height();
}
