#pragma once
#include "NotifyEvent.h"

#include <QVariant>
#include <QWidget>

class QLabel;
class QTimer;
class QToolButton;

// The fading alert at the bottom right of the desktop: fades in over 10 steps of 25 ms, stays for
// its display time (at least 1000 ms), fades out over 10 steps of 50 ms and frees itself.
class TDesktopAlert : public QWidget {
    Q_OBJECT
public:
    enum TPhase { FadingIn, Showing, FadingOut, Done };

    TDesktopAlert(const QString &message, int displayMs, const TNotifyEvent &onClick);
    TPhase Phase() const { return FPhase; }
    int DisplayMs() const { return FDisplayMs; }
    QTimer *Timer() const { return FTimer; }
    // One step of the fade (the timer calls it; tests may too).
    void Tick();
    // The alert takes a new message and stays its display time from now; one fading in goes on.
    void ShowAgain(const QString &message);

    QLabel *Header;
    QLabel *Message;
    QToolButton *CloseButton;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TPhase FPhase = FadingIn;
    int FStep = 0;
    int FDisplayMs;
    TNotifyEvent FOnClick;
    QTimer *FTimer;
    QPoint FDragStart;
    bool FDragged = false;
};

// Shows an alert with the header "消息提示:" and the message; a click on it calls onClick.
// The third argument is not used. Failures are swallowed.
void ShowDesktopAlert(const QString &message, int displayMs, bool flag, const TNotifyEvent &onClick);
// The same with handler data: a click calls onClick with the alert and data.
void ShowDesktopAlert(const QString &message, int displayMs, bool flag,
                      const std::function<void(QObject *sender, const QVariant &data)> &onClick, const QVariant &data);
