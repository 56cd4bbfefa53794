#pragma once
#include "Colors.h"
#include "NotifyEvent.h"

#include <QImage>
#include <QWidget>

// A picture button drawn by itself: a caption, a picture above, below, left of or right of it,
// pictures for the normal, pressed and mouse-over looks and a faded one while disabled.
class TCustomMupoButton : public QWidget {
    Q_OBJECT
public:
    enum : int { StateUp = 0, StatePressed = 1, StateDisabled = 2 };
    // ButtonLayout: the picture above (0), below (1), left of (2) or right of (3) the caption.
    // ButtonStyle: standard button face (0), flat frame (1), no frame (2).
    static constexpr TColor FaceColor = 13226196;

    explicit TCustomMupoButton(QWidget *owner = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);
    int ButtonLayout() const { return FButtonLayout; }
    void SetButtonLayout(int layout);
    int ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(int style);
    QImage ImageNormal() const { return FImageNormal; }
    void SetImageNormal(const QImage &image);
    QImage ImageDown() const { return FImageDown; }
    void SetImageDown(const QImage &image);
    QImage ImageOver() const { return FImageOver; }
    void SetImageOver(const QImage &image);
    // ImageNormal with every alpha value divided by 3 (palette pictures copied as they are).
    QImage DisabledImage() const { return FImageDisabled; }
    int State() const { return FState; }
    bool MouseOver() const { return FMouseOver; }
    TColor Color() const { return FColor; }
    // Called by the building code once the properties are set: the face colour is set again.
    void Loaded();

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void MakeDisabledImage();
    QImage CurrentImage(bool pressed) const;

    QString FCaption;
    int FButtonLayout = 0;
    int FButtonStyle = 0;
    QImage FImageNormal, FImageDown, FImageOver, FImageDisabled;
    int FState = StateUp;
    bool FMouseOver = false;
    TColor FColor = FaceColor;
};

// The same button under the names the forms use for the members of a button group and a single one.
class TLeftMupoButton : public TCustomMupoButton {
    Q_OBJECT
public:
    using TCustomMupoButton::TCustomMupoButton;
};
class TCenterMupoButton : public TCustomMupoButton {
    Q_OBJECT
public:
    using TCustomMupoButton::TCustomMupoButton;
};
class TRightMupoButton : public TCustomMupoButton {
    Q_OBJECT
public:
    using TCustomMupoButton::TCustomMupoButton;
};
class TSingleMupoButton : public TCustomMupoButton {
    Q_OBJECT
public:
    using TCustomMupoButton::TCustomMupoButton;
};
