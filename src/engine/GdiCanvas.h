#pragma once
#include "QelvTypes.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPoint>
#include <QString>

class QPainter;

// Drawing calls that put the same pixels as the Windows canvas the stored templates were laid out
// for: text placed by its top-left corner, lines without their end pixel, one-pixel pens for width
// 0, shapes covering their rectangle without the right and bottom edge, no antialiasing and no
// smoothing. Every QPainter the renderer draws on goes through these; colours go through the
// program's one conversion, TColorToQColor.

// The largest character height a GDI font gets, in pixels.
constexpr int MaxGdiFontPixels = 10000;

// The font of a stored point size on a device of dpiY pixels per inch: its character height is
// round(size × dpiY / 72), halves away from zero, at most MaxGdiFontPixels. Stored names stay;
// fontconfig picks the face.
QFont GdiFont(const QString &name, int pointSize, int dpiY, bool bold = false, bool italic = false,
              bool underline = false, bool strikeOut = false);
int GdiFontPixelHeight(int pointSize, int dpiY);

// A pen of a stored style and width: width 0 and 1 draw one pixel; the dashed styles are dashed
// only at one pixel (wider ones draw solid); psInsideFrame draws solid and keeps a shape's outline
// inside its rectangle; psUserStyle without a dash list draws a solid pixel line; psAlternate sets
// every other pixel; psClear draws nothing.
struct TGdiPen {
    TColor Color = 0;
    TPenStyle Style = TPenStyle::psSolid;
    int Width = 0;
    bool IsClear() const { return Style == TPenStyle::psClear; }
    // One pixel wide as drawn.
    bool IsThin() const;
    QPen ToQPen() const;
};

// A new painter state for drawing: no antialiasing of any kind, no smooth stretching.
void PrepareGdiPainter(QPainter *canvas);

// A move to `from` and a line to `to`: the end pixel is not set.
void GdiLine(QPainter *canvas, const TGdiPen &pen, QPoint from, QPoint to);
// The closed figures: the area X1 <= x < X2, Y1 <= y < Y2, filled with fillColor when filled.
// Without a pen the area is one pixel narrower and lower, as on the Windows canvas.
void GdiRectangle(QPainter *canvas, const TGdiPen &pen, bool filled, TColor fillColor, int x1, int y1, int x2, int y2);
void GdiEllipse(QPainter *canvas, const TGdiPen &pen, bool filled, TColor fillColor, int x1, int y1, int x2, int y2);
// Corner ellipses of cornerWidth × cornerHeight (diameters).
void GdiRoundRect(QPainter *canvas, const TGdiPen &pen, bool filled, TColor fillColor, int x1, int y1, int x2, int y2,
                  int cornerWidth, int cornerHeight);

// Writes the text with the canvas font and pen colour, its cell's top-left corner at (x, y).
void GdiTextOut(QPainter *canvas, int x, int y, const QString &text);
// Width and height of the text's cell with the canvas font.
int GdiTextWidth(QPainter *canvas, const QString &text);
int GdiTextHeight(QPainter *canvas, const QString &text);
