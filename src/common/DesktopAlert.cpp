/*
 * Shows a small frameless, always-on-top alert at the bottom right of the primary screen. One
 * timer owned by the alert calls Tick, which steps the phases (fading in, showing, fading out,
 * done) by changing the timer's interval and the window opacity. The last step closes the window,
 * and WA_DeleteOnClose frees it. ShowDesktopAlert creates, shows and starts the alert. Dragging
 * moves it, and only an undragged left click calls the handler.
 */
#include "DesktopAlert.h"

#include "FileLog.h"
#include "PlainText.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <exception>

namespace {
constexpr int FadeSteps = 10;
constexpr int FadeInMs = 25;
constexpr int FadeOutMs = 50;
constexpr int MinimumDisplayMs = 1000;
} // namespace

// The display time is clamped up, so 300 ms becomes 1000 ms. The timer is not started here; the
// caller starts it after show().
TDesktopAlert::TDesktopAlert(const QString &message, int displayMs, const TNotifyEvent &onClick)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FDisplayMs(qMax(displayMs, MinimumDisplayMs)), FOnClick(onClick), FTimer(new QTimer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(260, 120);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 255, 225));
    setPalette(p);

    Header = new QLabel(QStringLiteral("消息提示:"), this);
    Header->setObjectName(QStringLiteral("Header"));
    Header->setGeometry(8, 6, 200, 20);
    QFont bold = Header->font();
    bold.setBold(true);
    Header->setFont(bold);
    // The labels let mouse events pass through, so presses and drags on the text reach this
    // widget's handlers.
    Header->setAttribute(Qt::WA_TransparentForMouseEvents);

    Message = NewPlainLabel(message, this);
    Message->setObjectName(QStringLiteral("Message"));
    Message->setGeometry(8, 30, 244, 82);
    Message->setWordWrap(true);
    Message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Message->setAttribute(Qt::WA_TransparentForMouseEvents);

    CloseButton = new QToolButton(this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setText(QStringLiteral("×"));
    CloseButton->setAutoRaise(true);
    CloseButton->setGeometry(236, 4, 20, 20);
    connect(CloseButton, &QToolButton::clicked, this, &QWidget::close);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        // right() and bottom() are inclusive, hence the +1. For an area 1920 wide, right() is 1919
        // and x becomes 1660, so the alert's last column is 1919.
        move(desktop.right() - width() + 1, desktop.bottom() - height() + 1);
    }
    // The alert starts invisible. The first ten ticks at 25 ms raise the opacity in tenths,
    // reaching 1.0 after about 250 ms.
    setWindowOpacity(0.0);
    FTimer->setInterval(FadeInMs);
    connect(FTimer, &QTimer::timeout, this, &TDesktopAlert::Tick);
}

void TDesktopAlert::Tick()
{
    switch (FPhase) {
    case FadingIn:
        ++FStep;
        setWindowOpacity(double(FStep) / FadeSteps);
        if (FStep >= FadeSteps) {
            FPhase = Showing;
            FTimer->setInterval(FDisplayMs);
        }
        break;
    case Showing:
        // One tick after the display time, the fade-out starts from full opacity in 50 ms steps,
        // which takes about 500 ms.
        FPhase = FadingOut;
        FStep = FadeSteps;
        FTimer->setInterval(FadeOutMs);
        break;
    case FadingOut:
        --FStep;
        setWindowOpacity(double(FStep) / FadeSteps);
        if (FStep <= 0) {
            FPhase = Done;
            FTimer->stop();
            close();
        }
        break;
    case Done: break;
    }
}

void TDesktopAlert::ShowAgain(const QString &message)
{
    Message->setText(message);
    // The text changes in every phase. A fading-in alert keeps fading in, and a done alert stays
    // closed.
    if (FPhase != Showing && FPhase != FadingOut)
        return;
    FPhase = Showing;
    FStep = FadeSteps;
    setWindowOpacity(1.0);
    FTimer->start(FDisplayMs);
}

void TDesktopAlert::mousePressEvent(QMouseEvent *event)
{
    FDragStart = event->globalPosition().toPoint() - frameGeometry().topLeft();
    FDragged = false;
    QWidget::mousePressEvent(event);
}

void TDesktopAlert::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        FDragged = true;
        move(event->globalPosition().toPoint() - FDragStart);
    }
    QWidget::mouseMoveEvent(event);
}

void TDesktopAlert::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // A release after a drag, a release of another button, or a missing handler does not count as
    // a click.
    if (event->button() != Qt::LeftButton || FDragged || !FOnClick)
        return;
    try {
        FOnClick(this);
    } catch (const std::exception &e) {
        LogMessage(QStringLiteral("桌面提示的点击处理失败: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
    }
}

void ShowDesktopAlert(const QString &message, int displayMs, bool, const TNotifyEvent &onClick)
{
    try {
        auto *alert = new TDesktopAlert(message, displayMs, onClick);
        alert->show();
        alert->Timer()->start();
    } catch (...) {
        // The alert is a courtesy; nothing the caller does depends on it.
    }
}

void ShowDesktopAlert(const QString &message, int displayMs, bool flag,
                      const std::function<void(QObject *sender, const QVariant &data)> &onClick, const QVariant &data)
{
    TNotifyEvent handler;
    if (onClick)
        handler = [onClick, data](QObject *sender) { onClick(sender, data); };
    ShowDesktopAlert(message, displayMs, flag, handler);
}
