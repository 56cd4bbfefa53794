#pragma once
#include <QWidget>

class TXImage;
class TXLabel;
class TXPanel;

// The wait window: a frameless, non-modal 399 x 112 window with a picture and a message.
class TFrmWait : public QWidget {
    Q_OBJECT
public:
    explicit TFrmWait(QWidget *owner = nullptr);
    TXPanel *XPanel1;
    TXImage *XImage1;
    TXLabel *XLabel1;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// The one wait window behind TCommFun's ShowWait, UpdateWait and HideWait.
// Shows it (made once, kept while shown) with the message, painted before the call returns.
void ShowWaitWindow(const QString &message);
// Replaces the message and repaints; nothing when no wait window is shown.
void UpdateWaitWindow(const QString &message);
// Closes and frees the wait window; nothing when none is shown.
void HideWaitWindow();
// The wait window while it exists, else nullptr.
TFrmWait *WaitWindow();
