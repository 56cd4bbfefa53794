/*
 * Draws a flat button from three pictures (normal, mouse-over, pressed) with the caption laid out
 * around the picture. Each setter stores its value and calls update(), so the next paintEvent
 * shows it. The enter and leave handlers keep FMouseOver, which CurrentImage reads. paintEvent
 * takes the current picture, centres picture and caption as a block, and draws the focus frame on
 * top.
 */
#include "PngButton.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

TPNGButton::TPNGButton(QWidget *owner) : QAbstractButton(owner)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void TPNGButton::SetImageNormal(const QPixmap &image)
{
    FImageNormal = image;
    update();
}

void TPNGButton::SetImageOver(const QPixmap &image)
{
    FImageOver = image;
    update();
}

void TPNGButton::SetImageDown(const QPixmap &image)
{
    FImageDown = image;
    update();
}

void TPNGButton::SetButtonLayout(TButtonLayout layout)
{
    FLayout = layout;
    update();
}

// Disabled wins over every other state. Pressed comes before hover, and a missing pressed or hover
// picture falls back to the normal one.
QPixmap TPNGButton::CurrentImage() const
{
    if (!isEnabled()) {
        QStyleOption option;
        option.initFrom(this);
        // The disabled look is made by the style from the normal picture. A null normal picture
        // stays null.
        return FImageNormal.isNull() ? FImageNormal
                                     : style()->generatedIconPixmap(QIcon::Disabled, FImageNormal, &option);
    }
    if (isDown() && !FImageDown.isNull())
        return FImageDown;
    if (FMouseOver && !FImageOver.isNull())
        return FImageOver;
    return FImageNormal;
}

// Example: a 40x14 caption and a 32x32 picture laid out top or bottom give a hint of 48x56.
QSize TPNGButton::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    const QSize image = FImageNormal.size();
    if (FLayout == blImageTop || FLayout == blImageBottom)
        return {qMax(text.width(), image.width()) + 8, text.height() + image.height() + 10};
    return {text.width() + image.width() + 12, qMax(text.height(), image.height()) + 8};
}

void TPNGButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap image = CurrentImage();
    // The layout uses the logical size, so a high-DPI pixmap is not placed at its device-pixel
    // size.
    const QSize imageSize = image.isNull() ? QSize(0, 0) : image.deviceIndependentSize().toSize();
    const QSize textSize = text().isEmpty() ? QSize(0, 0) : fontMetrics().size(Qt::TextSingleLine, text());
    // The 4-pixel gap only applies when both a picture and a caption are present.
    const int gap = (image.isNull() || text().isEmpty()) ? 0 : 4;
    // Moving the contents 1 pixel down and right while pressed makes the button look pushed in.
    const int shift = isDown() ? 1 : 0;
    QPoint imageAt, textAt;
    if (FLayout == blImageTop || FLayout == blImageBottom) {
        // Example: height 60, picture 32, gap 4 and caption 14 give top = 5.
        const int top = (height() - imageSize.height() - gap - textSize.height()) / 2;
        const bool imageFirst = FLayout == blImageTop;
        imageAt = {(width() - imageSize.width()) / 2, imageFirst ? top : top + textSize.height() + gap};
        textAt = {(width() - textSize.width()) / 2, imageFirst ? top + imageSize.height() + gap : top};
    } else {
        const int left = (width() - imageSize.width() - gap - textSize.width()) / 2;
        const bool imageFirst = FLayout == blImageLeft;
        imageAt = {imageFirst ? left : left + textSize.width() + gap, (height() - imageSize.height()) / 2};
        textAt = {imageFirst ? left + imageSize.width() + gap : left, (height() - textSize.height()) / 2};
    }
    if (!image.isNull())
        painter.drawPixmap(imageAt + QPoint(shift, shift), image);
    if (!text().isEmpty()) {
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(QRect(textAt + QPoint(shift, shift), textSize), Qt::AlignCenter, text());
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void TPNGButton::enterEvent(QEnterEvent *event)
{
    FMouseOver = true;
    update();
    // The base handler still runs after FMouseOver is set.
    QAbstractButton::enterEvent(event);
}

void TPNGButton::leaveEvent(QEvent *event)
{
    FMouseOver = false;
    update();
    QAbstractButton::leaveEvent(event);
}
