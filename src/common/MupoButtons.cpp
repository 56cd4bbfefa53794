/*
 * Draws a picture button entirely by hand and tracks its look through two pieces of state: FState
 * (up, pressed or disabled) and FMouseOver. The mouse and enable handlers update that state and
 * call update(). paintEvent then picks a frame from ButtonStyle, a picture from CurrentImage and
 * positions from ButtonLayout. The disabled picture is rebuilt from the normal one by
 * MakeDisabledImage whenever the normal picture is set, so it always follows ImageNormal.
 */
#include "MupoButtons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

TCustomMupoButton::TCustomMupoButton(QWidget *owner) : QWidget(owner)
{
    // Mouse tracking is needed so that mouseMoveEvent also arrives while no button is held, which
    // lets hovering set FMouseOver.
    resize(23, 23);
    setMouseTracking(true);
}

void TCustomMupoButton::Loaded()
{
    // Puts the face colour back after loading, replacing any colour the properties set earlier.
    FColor = FaceColor;
    update();
}

void TCustomMupoButton::SetCaption(const QString &caption)
{
    FCaption = caption;
    update();
}

void TCustomMupoButton::SetButtonLayout(int layout)
{
    // Out-of-range layouts are clamped rather than rejected, so 7 becomes 3 (picture right of the
    // caption) and -1 becomes 0.
    FButtonLayout = qBound(0, layout, 3);
    update();
}

void TCustomMupoButton::SetButtonStyle(int style)
{
    FButtonStyle = qBound(0, style, 2);
    update();
}

void TCustomMupoButton::SetImageNormal(const QImage &image)
{
    FImageNormal = image;
    // Rebuilt here so that DisabledImage never lags behind a new normal picture.
    MakeDisabledImage();
    update();
}

void TCustomMupoButton::SetImageDown(const QImage &image)
{
    FImageDown = image;
    update();
}

void TCustomMupoButton::SetImageOver(const QImage &image)
{
    FImageOver = image;
    update();
}

void TCustomMupoButton::MakeDisabledImage()
{
    // Palette and 1-bit images are copied unchanged because their pixels cannot be rewritten as
    // ARGB values in place. A null normal picture gives a null disabled one.
    if (FImageNormal.isNull() || FImageNormal.format() == QImage::Format_Indexed8
        || FImageNormal.format() == QImage::Format_Mono || FImageNormal.format() == QImage::Format_MonoLSB) {
        FImageDisabled = FImageNormal;
        return;
    }
    QImage faded = FImageNormal.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < faded.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(faded.scanLine(y));
        for (int x = 0; x < faded.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(line[x]) / 3);
    }
    FImageDisabled = faded;
}

void TCustomMupoButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled()) {
            // Re-enabling always returns to StateUp, which drops any press that was in progress
            // when the button was disabled.
            FState = StateUp;
        } else {
            FState = StateDisabled;
            // The disabled picture is rebuilt only when both pictures already exist; a null
            // disabled picture is left for CurrentImage to replace with the normal one.
            if (!FImageNormal.isNull() && !FImageDisabled.isNull())
                MakeDisabledImage();
        }
        update();
    }
    QWidget::changeEvent(event);
}

void TCustomMupoButton::mousePressEvent(QMouseEvent *event)
{
    // A press starts only from StateUp, so a disabled button never enters StatePressed.
    if (event->button() == Qt::LeftButton && FState == StateUp) {
        FState = StatePressed;
        update();
    }
    QWidget::mousePressEvent(event);
}

void TCustomMupoButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (FState == StatePressed) {
        FState = StateUp;
        update();
        // Releasing outside the button, or with another mouse button, still ends the press, but
        // clicked is emitted only for a left release inside the rectangle.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            emit clicked();
    }
    QWidget::mouseReleaseEvent(event);
}

void TCustomMupoButton::mouseMoveEvent(QMouseEvent *event)
{
    // Only sets the hover flag and never clears it; leaveEvent is what resets FMouseOver.
    if (FState != StatePressed && rect().contains(event->position().toPoint()) && !FMouseOver) {
        FMouseOver = true;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void TCustomMupoButton::enterEvent(QEnterEvent *event)
{
    if (isEnabled()) {
        if (OnMouseEnter)
            OnMouseEnter(this);
        FMouseOver = true;
        update();
    }
    QWidget::enterEvent(event);
}

void TCustomMupoButton::leaveEvent(QEvent *event)
{
    // The exit callback and the reset of the flag run even when the button is disabled, unlike
    // enterEvent.
    if (OnMouseExit)
        OnMouseExit(this);
    FMouseOver = false;
    update();
    QWidget::leaveEvent(event);
}

QImage TCustomMupoButton::CurrentImage(bool pressed) const
{
    // Priority order: the down picture while pressed, then the hover picture (enabled only), then
    // the disabled fallback, and finally the normal picture.
    if (pressed && !FImageDown.isNull())
        return FImageDown;
    if (FMouseOver && !FImageOver.isNull() && isEnabled())
        return FImageOver;
    if (FState == StateDisabled)
        return FImageDisabled.isNull() ? FImageNormal : FImageDisabled;
    return FImageNormal;
}

void TCustomMupoButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), TColorToQColor(FColor));
    // The pressed look also needs the mouse over the button, so dragging out of a held button
    // shows it raised until the mouse comes back.
    const bool pressed = FState == StatePressed && FMouseOver;

    if (FButtonStyle == 0) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = rect();
        option.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);
    } else if (FButtonStyle == 1 && FState != StateDisabled && (pressed || FMouseOver || FState == StatePressed)) {
        const QColor shadow = TColorToQColor(clBtnShadow);
        const QColor highlight = TColorToQColor(clBtnHighlight);
        const QRect r = rect().adjusted(0, 0, -1, -1);
        painter.setPen(pressed ? shadow : highlight);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(pressed ? highlight : shadow);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }

    const QImage image = CurrentImage(pressed);
    const int W = width(), H = height();
    const int w = image.width(), h = image.height();
    const QFontMetrics metrics(font());
    const int tw = FCaption.isEmpty() ? 0 : metrics.horizontalAdvance(FCaption);
    // The 4 extra pixels give the caption line vertical padding in the layout sums below.
    const int th = FCaption.isEmpty() ? 0 : metrics.height() + 4;
    QPoint imageAt, captionAt;
    switch (FButtonLayout) {
    case 0:
        // With a 23x23 button, a 16x16 picture and no caption, th is 0, so the picture goes to
        // (3,3) and is drawn at (3,5) after the 2-pixel offset added below.
        imageAt = {(W - w) / 2, (H - h - th) / 2};
        captionAt = {(W - tw) / 2, imageAt.y() + h};
        break;
    case 1:
        captionAt = {(W - tw) / 2, (H - h - th) / 2};
        imageAt = {(W - w) / 2, captionAt.y() + th};
        break;
    case 2:
        imageAt = {(W - w - tw) / 2, (H - h) / 2};
        // There is a 5-pixel gap between picture and caption in the side-by-side layouts; it is
        // not included in the centring sum, so the pair sits slightly right of centre.
        captionAt = {imageAt.x() + w + 5, (H - th) / 2};
        break;
    default:
        captionAt = {(W - w - tw) / 2, (H - th) / 2};
        imageAt = {captionAt.x() + tw + 5, (H - h) / 2};
        break;
    }
    if (pressed) {
        // Pressing shifts the content 2 pixels down, and also 2 pixels right in the stacked
        // layouts (0 and 1) only.
        const QPoint shift(FButtonLayout <= 1 ? 2 : 0, 2);
        imageAt += shift;
        captionAt += shift;
    }
    if (!image.isNull())
        painter.drawImage(imageAt + QPoint(0, 2), image);
    if (!FCaption.isEmpty()) {
        painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : TColorToQColor(clGrayText));
        // drawText takes a baseline, so the ascent is added to turn the top of the caption box
        // into the baseline.
        painter.drawText(captionAt.x(), captionAt.y() + metrics.ascent(), FCaption);
    }
}
