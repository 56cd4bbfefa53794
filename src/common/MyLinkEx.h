#pragma once
#include "Colors.h"

#include <QLabel>

// A hyperlink label: takes Entercolor and an underline while the mouse is over it, Leavecolor after.
class TMylinkEx : public QLabel {
    Q_OBJECT
public:
    explicit TMylinkEx(QWidget *owner = nullptr);

    TColor Entercolor() const { return FEntercolor; }
    void SetEntercolor(TColor color) { FEntercolor = color; }
    TColor Leavecolor() const { return FLeavecolor; }
    void SetLeavecolor(TColor color) { FLeavecolor = color; }
    // The font grows by 2 points while the mouse is over the link.
    bool Zoom() const { return FZoom; }
    void SetZoom(bool zoom) { FZoom = zoom; }
    bool KeepUnderline() const { return FKeepUnderline; }
    // Stores the flag and underlines the font.
    void SetKeepUnderline(bool keep);

    QColor FontColor() const { return palette().color(QPalette::WindowText); }
    void SetFontColor(TColor color);
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void SetUnderline(bool underline);
    void ChangeSize(int delta);

    TColor FEntercolor = clBlue;
    TColor FLeavecolor = clBlack;
    bool FZoom = false;
    bool FKeepUnderline = false;
};

namespace MyLinkEx {
// The unit's second name for the link label.
using TLinkLabel = TMylinkEx;
} // namespace MyLinkEx
