/*
 * The search pop-up keeps one shared instance for the whole program. Every way of closing it goes
 * through ClosePopup: the two buttons, a double click, and Enter in the list. ClosePopup clears
 * IsOpen and then calls close(). closeEvent then calls OnClose, so the opener reads the pick from
 * the list. A QPointer holds the instance, so a pop-up deleted elsewhere is made afresh on the
 * next GetFrmSearch.
 */
#include "FrmSearchUtils.h"

#include "SpeedButton.h"
#include "XStandard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

TFrmSearch::TFrmSearch(QWidget *owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    // Showing without activation leaves the keyboard focus on the field the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(144, 193);

    XListBox1 = new TXListBox(this);
    XListBox1->setObjectName(QStringLiteral("XListBox1"));
    XListBox1->setGeometry(8, 20, 128, 143);
    QFont listFont = XListBox1->font();
    listFont.setPixelSize(13);
    XListBox1->setFont(listFont);
    // The filter sees the list's key presses before the list does, so Enter can close the pop-up.
    XListBox1->installEventFilter(this);

    cySpeedButton12 = new TcySpeedButton(this);
    cySpeedButton12->setObjectName(QStringLiteral("cySpeedButton12"));
    cySpeedButton12->setGeometry(126, 1, 16, 16);
    cySpeedButton12->SetCaption(QStringLiteral("X"));
    cySpeedButton12->setToolTip(QStringLiteral("关闭"));

    cySpeedButton9 = new TcySpeedButton(this);
    cySpeedButton9->setObjectName(QStringLiteral("cySpeedButton9"));
    cySpeedButton9->setGeometry(43, 166, 58, 22);
    cySpeedButton9->SetCaption(QStringLiteral("确定"));

    connect(cySpeedButton12, &QAbstractButton::clicked, this, &TFrmSearch::ClosePopup);
    connect(cySpeedButton9, &QAbstractButton::clicked, this, &TFrmSearch::ClosePopup);
    connect(XListBox1, &QListWidget::itemDoubleClicked, this, &TFrmSearch::ClosePopup);
}

void TFrmSearch::ClosePopup()
{
    // close() sends the close event at once, so OnClose already sees IsOpen as false.
    IsOpen = false;
    close();
}

void TFrmSearch::closeEvent(QCloseEvent *event)
{
    // OnClose runs on any close, including ones that skip ClosePopup and leave IsOpen as it was.
    QWidget::closeEvent(event);
    if (OnClose)
        OnClose(this);
}

bool TFrmSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == XListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ClosePopup();
            // The key is consumed, so the list does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
QPointer<TFrmSearch> &ThePopup()
{
    // A QPointer turns null by itself when the widget is deleted, so a stale pointer is never
    // handed out.
    static QPointer<TFrmSearch> popup;
    return popup;
}

void FreePopup()
{
    // When the pop-up is already gone, this deletes null and does nothing.
    delete ThePopup().data();
}
} // namespace

TFrmSearch *GetFrmSearch()
{
    QPointer<TFrmSearch> &popup = ThePopup();
    // The pointer is null on first use or after the pop-up was deleted. Each new instance
    // registers the routine again, and that routine frees whichever pop-up is current.
    if (!popup) {
        popup = new TFrmSearch(nullptr);
        // Freed while the application ends, as the program's other long-lived windows are.
        qAddPostRoutine(FreePopup);
    }
    return popup;
}
