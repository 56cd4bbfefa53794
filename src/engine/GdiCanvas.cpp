#include "GdiCanvas.h"

#include "Colors.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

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
    return int(std::lround(double(pointSize) * dpiY / 72.0));
}

QFont GdiFont(const QString &name, int pointSize, int dpiY, bool bold, bool italic, bool underline, bool strikeOut)
{
    QFont font(name);
    // A character height of zero or less would make Qt warn and fall back; one pixel keeps it drawable.
    font.setPixelSize(qMax(1, std::abs(GdiFontPixelHeight(pointSize, dpiY))));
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
        pen.setWidth(Width);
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

void GdiLine(QPainter *canvas, const TGdiPen &pen, QPoint from, QPoint to)
{
    if (pen.IsClear() || from == to)
        return;
    canvas->save();
    if (pen.IsThin()) {
        // Stepped pixel by pixel from the first point, so the end pixel is the one left out whatever
        // the direction (Qt's own thin lines drop the pixel at their right or lower end).
        const QList<qreal> pattern = DashPattern(pen);
        qreal period = 0;
        for (qreal length : pattern)
            period += length;
        QList<QPoint> points;
        const int dx = std::abs(to.x() - from.x());
        const int dy = -std::abs(to.y() - from.y());
        const int sx = from.x() < to.x() ? 1 : -1;
        const int sy = from.y() < to.y() ? 1 : -1;
        int error = dx + dy;
        int x = from.x();
        int y = from.y();
        points.reserve(qMax(dx, -dy));
        for (int step = 0; x != to.x() || y != to.y(); ++step) {
            if (DashOn(pattern, period, step))
                points.append(QPoint(x, y));
            const int doubled = 2 * error;
            if (doubled >= dy) {
                error += dy;
                x += sx;
            }
            if (doubled <= dx) {
                error += dx;
                y += sy;
            }
        }
        QPen dot(TColorToQColor(pen.Color));
        dot.setWidth(0);
        canvas->setPen(dot);
        canvas->drawPoints(points.constData(), int(points.size()));
    } else {
        // A wide pen is centred on the pixel centres the thin line would run through.
        canvas->setPen(pen.ToQPen());
        canvas->drawLine(QPointF(from) + QPointF(0.5, 0.5), QPointF(to) + QPointF(0.5, 0.5));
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

void GdiTextOut(QPainter *canvas, int x, int y, const QString &text)
{
    if (text.isEmpty())
        return;
    canvas->drawText(QPoint(x, y + canvas->fontMetrics().ascent()), text);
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
