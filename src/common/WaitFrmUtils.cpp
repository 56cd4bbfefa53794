/*
 * Keeps one shared, frameless wait window that shows a message during long work. ShowWaitWindow
 * makes it on first use and shows or raises it. UpdateWaitWindow only changes the text of a window
 * that exists. HideWaitWindow closes and deletes it. Each call that sets text repaints at once and
 * processes pending events, so the message is on screen before the caller's work goes on.
 */
#include "WaitFrmUtils.h"

#include "CommonResources.h"
#include "XAdditional.h"
#include "XStandard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {
QPointer<TFrmWait> &TheWaitWindow()
{
    // QPointer turns null by itself if the window is deleted elsewhere, so the later "!window"
    // tests stay valid.
    static QPointer<TFrmWait> window;
    return window;
}

void PaintNow(TFrmWait *form)
{
    form->repaint();
    // repaint() draws now; processEvents then lets the show and paint events through even while
    // the caller blocks the event loop.
    QCoreApplication::processEvents();
}
} // namespace

TFrmWait::TFrmWait(QWidget *owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    setFixedSize(399, 112);
    XPanel1 = new TXPanel(this);
    XPanel1->setObjectName(QStringLiteral("XPanel1"));
    XPanel1->setGeometry(rect());
    XPanel1->SetBevelInner(bvSpace);
    XPanel1->SetBevelOuter(bvLowered);

    XImage1 = new TXImage(XPanel1);
    XImage1->setObjectName(QStringLiteral("XImage1"));
    XImage1->setGeometry(0, 0, 105, 105);
    XImage1->SetStretch(true);
    XImage1->SetPicture(CommonPicture(QStringLiteral("pictures/wait.png")));

    XLabel1 = new TXLabel(XPanel1);
    XLabel1->setObjectName(QStringLiteral("XLabel1"));
    XLabel1->setGeometry(136, 40, 241, 41);
    XLabel1->setWordWrap(true);
    XLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Centred on the primary screen's free area; with no screen it keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TFrmWait::mousePressEvent(QMouseEvent *event)
{
    // A click takes the window out of a minimised or maximised state.
    setWindowState(Qt::WindowNoState);
    QWidget::mousePressEvent(event);
}

void ShowWaitWindow(const QString &message)
{
    QPointer<TFrmWait> &window = TheWaitWindow();
    // A window with no owner, so it lives until HideWaitWindow deletes it.
    if (!window)
        window = new TFrmWait(nullptr);
    window->XLabel1->setText(message);
    // A window shown anew comes up on top; only one shown already is brought forward again.
    if (window->isVisible())
        window->raise();
    else
        window->show();
    PaintNow(window);
}

void UpdateWaitWindow(const QString &message)
{
    QPointer<TFrmWait> &window = TheWaitWindow();
    if (!window)
        return;
    window->XLabel1->setText(message);
    PaintNow(window);
}

void HideWaitWindow()
{
    QPointer<TFrmWait> &window = TheWaitWindow();
    if (!window)
        return;
    TFrmWait *closing = window;
    // The shared pointer is cleared before close() runs, so any wait call reached meanwhile finds
    // no window.
    window = nullptr;
    closing->close();
    delete closing;
}

TFrmWait *WaitWindow()
{
    return TheWaitWindow();
}
