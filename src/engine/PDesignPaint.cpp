/*
 * Keeps the rubber bands of design drags on a transparent overlay widget, and draws the dotted
 * grid rules of a design panel. Each window gets its own overlay, and a single screen-wide overlay
 * is used when there is no window. PaintRubberBand finds or creates the overlay, moves the screen
 * rectangle into the overlay's coordinates and toggles the band there. It deletes the overlay once
 * no band is left. RubberBandRects reads the same band list without creating anything.
 */
#include "PDesignPaint.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

// Stands in for exclusive-or drawing: a transparent layer over the window that holds the bands;
// painting a band that is there already takes it away, as drawing it twice would.
class TRubberBandOverlay : public QWidget {
public:
    // With a parent the overlay is a child that covers that window; without one it becomes a
    // frameless top-level window whose translucent background lets the desktop show through.
    explicit TRubberBandOverlay(QWidget *parent)
    {
        // Marked before it joins the window, so that no design hook takes it.
        setObjectName(QStringLiteral("qt_rubberband_overlay"));
        setProperty("DesignExcluded", true);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        if (parent)
            setParent(parent);
        else {
            setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
            setAttribute(Qt::WA_TranslucentBackground);
        }
    }
    struct TBand {
        QRect Rect;
        Qt::PenStyle Style;
    };
    QList<TBand> Bands;

    // A band matches only when both its rectangle and its pen style are equal, so the same
    // rectangle in another style is added as a second band.
    void Toggle(const QRect &rect, Qt::PenStyle style)
    {
        for (qsizetype i = 0; i < Bands.size(); ++i)
            if (Bands[i].Rect == rect && Bands[i].Style == style) {
                Bands.removeAt(i);
                Refresh();
                return;
            }
        Bands.append({rect, style});
        Refresh();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (const TBand &band : Bands) {
            QPen pen(Qt::black, 1, band.Style);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // A light line under the dots keeps the band visible on dark and light backgrounds.
            painter.setPen(QPen(Qt::white, 1));
            painter.drawRect(band.Rect.adjusted(0, 0, -1, -1));
            painter.setPen(pen);
            painter.drawRect(band.Rect.adjusted(0, 0, -1, -1));
        }
    }

private:
    // The geometry is taken again on every change so the overlay follows the window's current
    // size, and raising it keeps it above controls added since it was made.
    void Refresh()
    {
        if (Bands.isEmpty())
            return;   // PaintRubberBand frees the empty layer
        if (QWidget *p = parentWidget())
            setGeometry(p->rect());
        else if (QScreen *screen = QGuiApplication::primaryScreen())
            setGeometry(screen->geometry());
        show();
        raise();
        update();
    }
};

// Guarded pointer: it turns null when the desktop overlay is deleted, so the next drag builds a
// fresh one.
QPointer<TRubberBandOverlay> DesktopOverlay;

TRubberBandOverlay *FindOverlay(QWidget *window, bool create)
{
    if (!window) {
        if (!DesktopOverlay && create)
            DesktopOverlay = new TRubberBandOverlay(nullptr);
        return DesktopOverlay;
    }
    // The overlay is searched among the window's direct children, and a new one is made only when
    // none is found.
    for (QObject *child : window->children())
        if (auto *overlay = dynamic_cast<TRubberBandOverlay *>(child))
            return overlay;
    return create ? new TRubberBandOverlay(window) : nullptr;
}

} // namespace

void PaintRubberBand(QWidget *window, const QRect &screenRect, Qt::PenStyle penStyle)
{
    TRubberBandOverlay *overlay = FindOverlay(window, true);
    // Only the top-left corner is mapped and the size is kept. Example: screen rect
    // (300,200,50,40) over a window whose origin is at screen (100,100) becomes (200,100,50,40).
    QRect local = screenRect;
    if (window)
        local.moveTopLeft(window->mapFromGlobal(screenRect.topLeft()));
    else
        local.moveTopLeft(overlay->mapFromGlobal(screenRect.topLeft()));
    overlay->Toggle(local, penStyle);
    // No layer stays behind between drags.
    if (overlay->Bands.isEmpty())
        delete overlay;
}

QList<QRect> RubberBandRects(QWidget *window)
{
    QList<QRect> result;
    // Passing create false means a query never builds an empty overlay.
    if (TRubberBandOverlay *overlay = FindOverlay(window, false))
        for (const auto &band : overlay->Bands)
            result.append(band.Rect);
    return result;
}

void PaintRules(QPainter &canvas, const QRect &rect, int step, bool halfSteps)
{
    if (step <= 0)
        return;
    canvas.save();
    const QColor rule(0xDD, 0xDD, 0xDD), halfRule(0xF0, 0xF0, 0xF0);
    const auto lines = [&](int extent, auto draw) {
        // Example: width 100 with step 32 gives count 4, so full lines fall at 0, 32, 64, 96 and
        // 128 and half lines at 16, 48, 80, 112 and 144; the last ones can lie past the rectangle.
        const int count = int(std::ceil(double(extent) / step));
        for (int i = 0; i <= count; ++i) {
            canvas.setPen(QPen(rule, 0, Qt::DotLine));
            draw(i * step);
            if (halfSteps) {
                canvas.setPen(QPen(halfRule, 0, Qt::DotLine));
                draw(i * step + step / 2);
            }
        }
    };
    const int bottom = rect.top() + rect.height(), right = rect.left() + rect.width();
    lines(rect.width(), [&](int x) { canvas.drawLine(x, rect.top(), x, bottom); });
    lines(rect.height(), [&](int y) { canvas.drawLine(rect.left(), y, right, y); });
    canvas.restore();
}
