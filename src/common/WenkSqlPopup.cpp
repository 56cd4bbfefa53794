/*
 * Drives a drop-down edit. The drop button's click runs TogglePopup, which makes the pop-up form
 * on first use, places it with PlacePopupAt, shows it and installs an application-wide event
 * filter. While that filter is on, a press outside the pop-up and its drop button, or a move of
 * the control's window, closes the pop-up, and Esc in one of its child widgets hides it. The
 * form's Dropped flag is the state both sides share: TogglePopup sets it, and the form's hide and
 * close handlers clear it.
 */
#include "WenkSqlPopup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

// The background comes from PopupColor through the palette, and the 1-pixel contents margin keeps
// children off the border that paintEvent draws.
TWenkSqlPopupForm::TWenkSqlPopupForm(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QString());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, TColorToQColor(PopupColor));
    setPalette(colours);
    setAutoFillBackground(true);
    setContentsMargins(1, 1, 1, 1);
}

// The position is read before show() and set again after it, so the place chosen by PlacePopup
// still holds once the window is up.
void TWenkSqlPopupForm::ShowPopup()
{
    if (isVisible())
        return;
    const QPoint at = pos();
    show();
    move(at);
    raise();
}

// Hiding runs hideEvent, which clears Dropped, so the next click opens the pop-up again.
void TWenkSqlPopupForm::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        ModalResult = mrCancel;
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TWenkSqlPopupForm::closeEvent(QCloseEvent *event)
{
    Dropped = false;
    QWidget::closeEvent(event);
}

void TWenkSqlPopupForm::hideEvent(QHideEvent *event)
{
    // A hidden pop-up is not dropped down: the next press of the button opens it again.
    Dropped = false;
    QWidget::hideEvent(event);
}

// The rectangle is shrunk by one pixel on the right and bottom so that its 1-pixel outline lands
// on the widget's last column and row.
void TWenkSqlPopupForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Example: origin (100, 200), control 150 x 20, form 200 x 300, screen 1024 x 768, popupLeft and
// ctl3D set. Left is 100 and top 220, and both fit; subtracting 2 from each gives (98, 218). With
// popupLeft clear, left is 100 + 150 - 200 = 50. At origin y 600, 620 + 300 passes 768, so top
// becomes 600 - 300 = 300, then 298. Only the screen's right and bottom edges are tested.
QPoint PlacePopupAt(const QPoint &clientOrigin, const QSize &controlSize, const QSize &formSize,
                    const QRect &screen, bool popupLeft, bool ctl3D)
{
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    int left = popupLeft ? clientOrigin.x() : clientOrigin.x() + controlSize.width() - formSize.width();
    if (left + formSize.width() > screenRight)
        left = screenRight - formSize.width();
    int top = clientOrigin.y() + controlSize.height();
    if (top + formSize.height() > screenBottom)
        top = clientOrigin.y() - formSize.height();
    top -= 2;
    if (popupLeft)
        left -= 2;
    if (!ctl3D)
        top += 2;
    return QPoint(left, top);
}

TWenkSqlCustomCombobox::TWenkSqlCustomCombobox(QWidget *owner) : TJvValidateEdit(owner), FButton(this)
{
    FPopupWidth = quint32(qMax(0, width()));
    FButton.OnClick = [this] { TogglePopup(); };
}

// FDestroying is set first so that ClosePopup does nothing from here on, and the application
// filter is removed before the form it watches is deleted.
TWenkSqlCustomCombobox::~TWenkSqlCustomCombobox()
{
    FDestroying = true;
    WatchPopup(false);
    delete FPopupForm;
    FPopupForm = nullptr;
}

TWenkSqlPopupForm *TWenkSqlCustomCombobox::PopupForm()
{
    if (!FPopupForm) {
        FPopupForm = CreatePopupForm();
        // Owned by the control, still a window of its own.
        FPopupForm->setParent(this, FPopupForm->windowFlags());
        FPopupForm->resize(int(FPopupWidth), int(FPopupHeight));
    }
    return FPopupForm;
}

TWenkSqlPopupForm *TWenkSqlCustomCombobox::CreatePopupForm()
{
    return new TWenkSqlPopupForm;
}

void TWenkSqlCustomCombobox::SetPopupWidth(quint32 width)
{
    FPopupWidth = width;
    if (FPopupForm)
        FPopupForm->resize(int(width), FPopupForm->height());
    PopupResized();
}

void TWenkSqlCustomCombobox::SetPopupHeight(quint32 height)
{
    FPopupHeight = height;
    if (FPopupForm)
        FPopupForm->resize(FPopupForm->width(), int(height));
    PopupResized();
}

// OnDropButtonClick runs even when CanDropDown then refuses. A click on an open pop-up closes it;
// otherwise Dropped is set before placing and showing, and the filter is turned on last.
void TWenkSqlCustomCombobox::TogglePopup()
{
    if (OnDropButtonClick)
        OnDropButtonClick(this);
    if (!CanDropDown())
        return;
    TWenkSqlPopupForm *form = PopupForm();
    if (form->Dropped) {
        ClosePopup();
        return;
    }
    form->Dropped = true;
    PlacePopup();
    form->ShowPopup();
    WatchPopup(true);
}

void TWenkSqlCustomCombobox::ClosePopup()
{
    // Does nothing during destruction or before the form exists; close() also ends in handlers
    // that clear Dropped.
    if (FDestroying || !FPopupForm)
        return;
    FPopupForm->Dropped = false;
    FPopupForm->close();
    WatchPopup(false);
}

void TWenkSqlCustomCombobox::PlacePopup()
{
    TWenkSqlPopupForm *form = PopupForm();
    const QScreen *display = screen();
    const QRect area = display ? display->geometry() : QRect(0, 0, 1024, 768);
    form->move(PlacePopupAt(mapToGlobal(QPoint(0, 0)), size(), form->size(), area, PopupLeft, Ctl3D));
}

void TWenkSqlCustomCombobox::WatchPopup(bool on)
{
    // FWatching makes a repeated call with the same value do nothing, so the filter is never
    // installed twice.
    if (on == FWatching)
        return;
    FWatching = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TWenkSqlCustomCombobox::InsidePopup(QObject *object) const
{
    for (auto *widget = qobject_cast<QWidget *>(object); widget; widget = widget->parentWidget())
        if (widget == FPopupForm)
            return true;
    return false;
}

// While the pop-up is open: a press anywhere else in the program or a move of the control's
// window closes it.
bool TWenkSqlCustomCombobox::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only watches: every event goes on to its target, except the Esc it consumes
    // below.
    if (!FWatching || !FPopupForm)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: {
        if (InsidePopup(watched))
            break;
        // A press on this control's drop button is left to the button, whose click runs
        // TogglePopup and closes the pop-up once, instead of the pop-up being closed here and then
        // reopened there.
        if (watched == this) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (ShowButton() && DropButton().ButtonRect().contains(mouse->position().toPoint()))
                break;
        }
        ClosePopup();
        break;
    }
    case QEvent::KeyRelease:
        // The form sees Esc before its controls do.
        if (watched != FPopupForm && InsidePopup(watched) && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            FPopupForm->hide();
            FPopupForm->ModalResult = TWenkSqlPopupForm::mrCancel;
            return true;
        }
        break;
    case QEvent::Move:
        if (watched == window() && watched != FPopupForm)
            ClosePopup();
        break;
    case QEvent::Hide:
        if (watched == FPopupForm)
            WatchPopup(false);
        break;
    default:
        break;
    }
    return false;
}

void TWenkSqlCustomCombobox::paintEvent(QPaintEvent *event)
{
    TJvValidateEdit::paintEvent(event);
    FButton.Paint();
}

void TWenkSqlCustomCombobox::mousePressEvent(QMouseEvent *event)
{
    // The edit gets a press only when the drop button does not take it; mouse moves go to both so
    // the button can track hovering.
    if (!FButton.MousePress(event))
        TJvValidateEdit::mousePressEvent(event);
}

void TWenkSqlCustomCombobox::mouseMoveEvent(QMouseEvent *event)
{
    FButton.MouseMove(event);
    TJvValidateEdit::mouseMoveEvent(event);
}

void TWenkSqlCustomCombobox::mouseReleaseEvent(QMouseEvent *event)
{
    if (!FButton.MouseRelease(event))
        TJvValidateEdit::mouseReleaseEvent(event);
}

void TWenkSqlCustomCombobox::leaveEvent(QEvent *event)
{
    FButton.Leave();
    TJvValidateEdit::leaveEvent(event);
}

void TWenkSqlCustomCombobox::focusInEvent(QFocusEvent *event)
{
    TJvValidateEdit::focusInEvent(event);
    // Taking the focus back closes the pop-up, unless the press that gave it is on the button.
    if (!FButton.Tracking())
        ClosePopup();
}

void TWenkSqlCustomCombobox::changeEvent(QEvent *event)
{
    TJvValidateEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::StyleChange)
        FButton.UpdateMargins();
    if (event->type() == QEvent::EnabledChange)
        update();
}
