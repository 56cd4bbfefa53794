/*
 * Adds a drop-down button to a QLineEdit without a child widget. The edit forwards its mouse,
 * leave and paint events. This class reserves a text margin, hit-tests the button rectangle and
 * paints a bevel and arrow over the edit. The hot state follows the pointer. A press inside the
 * rectangle starts tracking, during which Pressed follows whether the pointer is over the button,
 * and a release over it calls OnClick.
 */
#include "DropButton.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

TDropButton::TDropButton(QLineEdit *edit) : FEdit(edit) {}

void TDropButton::SetEnabled(bool enabled)
{
    FEnabled = enabled;
    UpdateMargins();
    // Tracking lets moves without a pressed button reach MouseMove for the hot state. Disabling
    // keeps whatever tracking the edit already had.
    FEdit->setMouseTracking(enabled || FEdit->hasMouseTracking());
    FEdit->update();
}

void TDropButton::UpdateMargins()
{
    const int width = FEnabled ? FEdit->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FEdit) : 0;
    if (FEdit->isRightToLeft())
        FEdit->setTextMargins(width, 0, 0, 0);
    else
        FEdit->setTextMargins(0, 0, width, 0);
}

QRect TDropButton::ButtonRect() const
{
    if (!FEnabled)
        return QRect();
    const int width = FEdit->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FEdit);
    // Example: a framed 100x22 edit with a 16-pixel scroll-bar extent has inner (2,2)-(97,19), so
    // the button sits at x 82 with width 16 and height 18.
    const int frame = FEdit->hasFrame() ? 2 : 0;
    const QRect inner = FEdit->rect().adjusted(frame, frame, -frame, -frame);
    if (FEdit->isRightToLeft())
        return QRect(inner.left(), inner.top(), width, inner.height());
    return QRect(inner.right() + 1 - width, inner.top(), width, inner.height());
}

bool TDropButton::MousePress(QMouseEvent *event)
{
    if (!FEnabled || event->button() != Qt::LeftButton || !ButtonRect().contains(event->position().toPoint()))
        return false;
    FPressed = true;
    FTracking = true;
    FEdit->setFocus(Qt::MouseFocusReason);
    FEdit->update();
    event->accept();
    return true;
}

bool TDropButton::MouseMove(QMouseEvent *event)
{
    if (!FEnabled)
        return false;
    const bool over = ButtonRect().contains(event->position().toPoint());
    if (over != FHot) {
        FHot = over;
        FEdit->update();
    }
    if (!FTracking)
        return false;
    // While tracking, the button pops up when the pointer leaves it and sinks again when it
    // returns. Returning true keeps the edit from selecting text.
    if (over != FPressed) {
        FPressed = over;
        FEdit->update();
    }
    return true;
}

bool TDropButton::MouseRelease(QMouseEvent *event)
{
    if (!FTracking)
        return false;
    FTracking = false;
    const bool over = ButtonRect().contains(event->position().toPoint());
    FPressed = false;
    FEdit->update();
    if (over && OnClick)
        OnClick();
    event->accept();
    return true;
}

void TDropButton::Leave()
{
    if (FEnabled && FHot) {
        FHot = false;
        FEdit->update();
    }
}

void TDropButton::Paint()
{
    if (!FEnabled)
        return;
    QPainter painter(FEdit);
    const QRect button = ButtonRect();
    // The strip is filled with the base colour first, so text under the margin cannot show
    // through.
    painter.fillRect(button, FEdit->palette().color(QPalette::Base));
    QStyleOptionButton option;
    option.initFrom(FEdit);
    option.rect = button;
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
    if (!FEdit->isEnabled())
        option.state &= ~QStyle::State_Enabled;
    else if (FPressed)
        option.state |= QStyle::State_Sunken;
    else
        option.state |= QStyle::State_Raised;
    if (FHot && FEdit->isEnabled())
        option.state |= QStyle::State_MouseOver;
    FEdit->style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, FEdit);
    QStyleOption arrow = option;
    arrow.rect = button.adjusted(3, 3, -3, -3);
    if (FPressed)
        arrow.rect.translate(1, 1);
    FEdit->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, FEdit);
}
