/*
 * Turns a plain label into a clickable link that restyles itself on hover. enterEvent applies the
 * enter colour, an underline and, if Zoom is set, a 2-point larger font. leaveEvent undoes those
 * changes except the underline when KeepUnderline is set. Each style change is made by copying the
 * font or palette, modifying the copy and setting it back.
 */
#include "MyLinkEx.h"

#include <QMouseEvent>

TMylinkEx::TMylinkEx(QWidget *owner) : QLabel(owner)
{
    // The link is the label's click, not markup: its caption (a configured link's) is shown as written.
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    // Only the WindowText role is set, which is the role a QLabel uses for its text.
    SetFontColor(clBlack);
    setCursor(Qt::PointingHandCursor);
    setText(QStringLiteral("Link"));
    resize(20, 15);
    setAutoFillBackground(false);
    // SetKeepUnderline always underlines the font, so the link starts out underlined even though
    // the flag is false.
    SetKeepUnderline(false);
}

void TMylinkEx::SetFontColor(TColor color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, TColorToQColor(color));
    setPalette(p);
}

void TMylinkEx::SetUnderline(bool underline)
{
    QFont f = font();
    f.setUnderline(underline);
    setFont(f);
}

void TMylinkEx::ChangeSize(int delta)
{
    QFont f = font();
    // Fonts sized in pixels report a point size of -1, so the pixel size is changed instead. Both
    // paths stop at 1, so repeated shrinking cannot reach zero.
    if (f.pointSize() > 0)
        f.setPointSize(qMax(1, f.pointSize() + delta));
    else
        f.setPixelSize(qMax(1, f.pixelSize() + delta));
    setFont(f);
}

void TMylinkEx::SetKeepUnderline(bool keep)
{
    FKeepUnderline = keep;
    SetUnderline(true);
}

void TMylinkEx::enterEvent(QEnterEvent *event)
{
    SetFontColor(FEntercolor);
    SetUnderline(true);
    if (FZoom)
        ChangeSize(2);
    QLabel::enterEvent(event);
}

void TMylinkEx::leaveEvent(QEvent *event)
{
    SetFontColor(FLeavecolor);
    if (!FKeepUnderline)
        SetUnderline(false);
    if (FZoom)
        ChangeSize(-2);
    QLabel::leaveEvent(event);
}

void TMylinkEx::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // The base handler runs first; clicked then fires only for a left release inside the label.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
