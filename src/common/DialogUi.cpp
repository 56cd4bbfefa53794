/*
 * Builds a fixed-size message box with an icon, a bold "提示：" heading, a wrapped message, a link
 * and an OK button, centred on the primary screen. ShowLinkMessage fills a local instance with the
 * caption, message, colours and link target, then hands it to MessageSink()->ExecDialog. OK
 * accepts the box; a link click opens the target and then accepts.
 */
#include "DialogUi.h"

#include "CommonResources.h"
#include "Launcher.h"
#include "MessageSink.h"
#include "MyLinkEx.h"
#include "SpeedButton.h"
#include "XAdditional.h"
#include "XStandard.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

TDialogUiFrm::TDialogUiFrm(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setFixedSize(485, 259);
    XPanel1 = new TXPanel(this);
    XPanel1->setObjectName(QStringLiteral("XPanel1"));
    XPanel1->setGeometry(8, 8, 456, 186);
    XPanel1->SetColor(15532031);

    XImage2 = new TXImage(XPanel1);
    XImage2->setObjectName(QStringLiteral("XImage2"));
    XImage2->setGeometry(16, 16, 64, 64);
    XImage2->SetPicture(CommonPicture(QStringLiteral("pictures/info.png")));

    XLabel10 = new TXLabel(XPanel1);
    XLabel10->setObjectName(QStringLiteral("XLabel10"));
    XLabel10->setGeometry(92, 16, 355, 25);
    QFont bold = XLabel10->font();
    bold.setPixelSize(15);
    bold.setBold(true);
    XLabel10->setFont(bold);
    XLabel10->setText(QStringLiteral("提示："));

    XLabel11 = new TXLabel(XPanel1);
    XLabel11->setObjectName(QStringLiteral("XLabel11"));
    XLabel11->setGeometry(92, 56, 355, 97);
    XLabel11->setWordWrap(true);
    XLabel11->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    WebLink_1 = new TMylinkEx(this);
    WebLink_1->setObjectName(QStringLiteral("WebLink_1"));
    WebLink_1->setGeometry(8, 209, 289, 18);
    WebLink_1->SetKeepUnderline(true);

    cySpeedButton9 = new TcySpeedButton(this);
    cySpeedButton9->setObjectName(QStringLiteral("cySpeedButton9"));
    cySpeedButton9->setGeometry(378, 223, 86, 28);
    cySpeedButton9->SetCaption(QStringLiteral("确定"));

    connect(cySpeedButton9, &QAbstractButton::clicked, this, &QDialog::accept);
    // Both ways out accept the dialog, so the result cannot tell a link click from OK.
    connect(WebLink_1, &TMylinkEx::clicked, this, &TDialogUiFrm::WebLink_1Click);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TDialogUiFrm::WebLink_1Click()
{
    // An empty target skips opening, but the box still closes.
    if (!LinkTarget.isEmpty())
        OpenPage(LinkTarget);
    accept();
}

void ShowLinkMessage(const QString &caption, const QString &message, const QString &linkText, TColor linkColor,
                     TColor messageColor, const QString &linkTarget)
{
    // The form is a stack object, so it lives only until this call returns.
    TDialogUiFrm form(nullptr);
    form.setWindowTitle(caption);
    // The caption is appended to the heading set in the constructor, giving "提示：" followed by the
    // caption.
    form.XLabel10->setText(form.XLabel10->text() + caption);
    form.XLabel11->setText(message);
    QPalette p = form.XLabel11->palette();
    p.setColor(QPalette::WindowText, TColorToQColor(messageColor));
    form.XLabel11->setPalette(p);
    form.WebLink_1->SetCaption(linkText);
    // One colour is used for the normal, enter and leave states, so the link does not change
    // colour under the mouse.
    form.WebLink_1->SetFontColor(linkColor);
    form.WebLink_1->SetEntercolor(linkColor);
    form.WebLink_1->SetLeavecolor(linkColor);
    form.LinkTarget = linkTarget;
    MessageSink()->ExecDialog(&form);
}
