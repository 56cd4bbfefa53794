#pragma once
#include <QRect>
#include <functional>

class QLineEdit;
class QMouseEvent;
class QPaintEvent;

// The drop button of the edits that open a list: a strip of the scroll-bar width at the right
// (left for right-to-left) kept free of text, with the arrow drawn by the style in its disabled,
// pressed, hot or normal state. A press on it tracks the mouse; releasing over it clicks.
class TDropButton {
public:
    explicit TDropButton(QLineEdit *edit);

    bool Enabled() const { return FEnabled; }
    // Without the button the edit has no margin and nothing is painted.
    void SetEnabled(bool enabled);
    QRect ButtonRect() const;
    bool Pressed() const { return FPressed; }
    bool Hot() const { return FHot; }
    bool Tracking() const { return FTracking; }
    std::function<void()> OnClick;

    // The edit forwards its events; true when the button took the event.
    bool MousePress(QMouseEvent *event);
    bool MouseMove(QMouseEvent *event);
    bool MouseRelease(QMouseEvent *event);
    void Leave();
    // After the edit painted itself.
    void Paint();
    // Margins follow the layout direction and the style's scroll-bar width.
    void UpdateMargins();

private:
    QLineEdit *FEdit;
    bool FEnabled = false;
    bool FPressed = false;
    bool FHot = false;
    bool FTracking = false;
};
