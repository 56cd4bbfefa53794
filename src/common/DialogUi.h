#pragma once
#include "Colors.h"

#include <QDialog>

class TcySpeedButton;
class TMylinkEx;
class TXImage;
class TXLabel;
class TXPanel;

// The message box with a link under the message.
class TDialogUiFrm : public QDialog {
    Q_OBJECT
public:
    explicit TDialogUiFrm(QWidget *owner = nullptr);
    TXPanel *XPanel1;
    TXImage *XImage2;
    TXLabel *XLabel10;
    TXLabel *XLabel11;
    TMylinkEx *WebLink_1;
    TcySpeedButton *cySpeedButton9;
    // Where a click on the link leads (opened by the desktop, failures ignored).
    QString LinkTarget;

    void WebLink_1Click();
};

// Modal box titled caption: "提示：" + caption above the message, the link below it.
// A click on the link opens linkTarget and closes the box; "确定" closes it.
void ShowLinkMessage(const QString &caption, const QString &message, const QString &linkText, TColor linkColor,
                     TColor messageColor, const QString &linkTarget);
