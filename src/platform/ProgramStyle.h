#pragma once
#include <QProxyStyle>

// The look of the program's windows: the application's own style, unchanged but for one frame.
// Fusion draws a group box's frame from a picture in Qt's resources that it loads by file name; Qt
// then asks every image-format plugin whether it reads ".png" before it uses its own PNG reader, so
// the first group box on screen loads them all (SVG, JPEG, GIF, ICO and their libraries, about half
// a MiB that a window with a group box keeps). This style reads the same picture once with the
// built-in reader alone and draws the frame from it exactly as Fusion does. Any other base style is
// left to draw its frames itself.
class TProgramStyle : public QProxyStyle {
    Q_OBJECT
public:
    // nullptr: the application's default style.
    explicit TProgramStyle(QStyle *base = nullptr);
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

private:
    bool FDrawsGroupBoxFrames;
};

// Makes TProgramStyle, over the style the application chose, the application's style (once; a
// second call changes nothing). The program's start calls it after the application object exists.
void InstallProgramStyle();
