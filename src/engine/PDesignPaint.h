#pragma once
#include <QList>
#include <QRect>
#include <Qt>

class QPainter;
class QWidget;

// Draws or erases (drawing the same rectangle again takes it away) a rubber band over a window;
// the rectangle is in screen coordinates, the whole screen when no window is given.
void PaintRubberBand(QWidget *window, const QRect &screenRect, Qt::PenStyle penStyle);
// Dotted grid lines every step pixels (lighter ones half way between when halfSteps).
void PaintRules(QPainter &canvas, const QRect &rect, int step = 32, bool halfSteps = true);
// The rectangles currently drawn over a window by PaintRubberBand (window coordinates).
QList<QRect> RubberBandRects(QWidget *window);
