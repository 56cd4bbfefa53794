/*
 * Draws selection frames around selected controls and tells which resize grip lies under a point.
 * Each selected control gets a TJvDesignHandles set of four TJvDesignHandle strips (top, left,
 * right and bottom), parented to the design container. The selector owns these sets in a vector
 * and drops a set when its control is destroyed. The first set is created resizable, and adding a
 * second control turns the grips off on every set. A hit test maps a point in container
 * coordinates to a strip, then to a grip inside that strip, then through HandleMap to a handle
 * position.
 */
#include "PDesignSelector.h"
#include "PDesignMessenger.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace {

constexpr int HandleWidth = 8;

// These values double as indexes into a set's FHandles, in the order UpdateHandles places the
// strips.
enum { StripTop = 0, StripLeft = 1, StripRight = 2, StripBottom = 3 };

// (strip, grip) -> handle position; a strip gives only the grips of its own side.
struct THandleMapRow {
    int Strip;
    int Grip;
    TJvDesignHandleId Handle;
};
// A grip with no row, such as dgNone, makes the hit test go on to the next strip.
const THandleMapRow HandleMap[] = {
    {StripTop, dgLeft, dhLeftTop},
    {StripTop, dgMiddle, dhMiddleTop},
    {StripTop, dgRight, dhRightTop},
    {StripLeft, dgVerticalMiddle, dhLeftMiddle},
    {StripRight, dgVerticalMiddle, dhRightMiddle},
    {StripBottom, dgLeft, dhLeftBottom},
    {StripBottom, dgMiddle, dhMiddleBottom},
    {StripBottom, dgRight, dhRightBottom},
};

} // namespace

TJvDesignHandle::TJvDesignHandle(TJvDesignHandles *handles, QWidget *parent) : QWidget(parent), FHandles(handles)
{
    // Paints every pixel itself: no background erase, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

// Grips are HandleWidth squares. On a horizontal strip 108 wide the middle grip starts at x 50 and
// the right one at x 100.
QRect TJvDesignHandle::GripRect(int grip) const
{
    const int w = HandleWidth;
    switch (grip) {
    case dgLeft:
        return QRect(0, 0, w, w);
    case dgMiddle:
        return QRect((width() - w) / 2, 0, w, w);
    case dgRight:
        return QRect(width() - w, 0, w, w);
    case dgVerticalMiddle:
        return QRect(0, (height() - w) / 2, w, w);
    default:
        return QRect();
    }
}

int TJvDesignHandle::HitRect(int x, int y) const
{
    const QPoint p(x, y);
    // A strip wider than tall counts as horizontal; a square strip counts as vertical, so only its
    // middle grip is tested.
    if (width() > height()) {
        for (int grip : {dgLeft, dgMiddle, dgRight})
            if (GripRect(grip).contains(p))
                return grip;
        return dgNone;
    }
    return GripRect(dgVerticalMiddle).contains(p) ? dgVerticalMiddle : dgNone;
}

void TJvDesignHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor face = QApplication::palette().color(QPalette::Button);
    const QColor grey(0x80, 0x80, 0x80);
    // Two rows of four: a sparse dotted frame that stays visible on any background.
    QImage pattern(4, 2, QImage::Format_RGB32);
    pattern.fill(face);
    pattern.setPixelColor(2, 0, grey);
    pattern.setPixelColor(1, 1, grey);
    painter.fillRect(rect(), QBrush(pattern));
    // The frame is drawn in every case, and the grips only when the owning set allows resizing.
    if (!FHandles || !FHandles->Resizable())
        return;
    const auto drawGrip = [&](const QRect &r) {
        painter.fillRect(r, Qt::white);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    };
    if (width() > height()) {
        for (int grip : {dgLeft, dgMiddle, dgRight})
            drawGrip(GripRect(grip));
    } else
        drawGrip(GripRect(dgVerticalMiddle));
}

TJvDesignHandles::TJvDesignHandles(QObject *owner, QWidget *container, bool resizable)
    : QObject(owner), FContainer(container), FResizable(resizable)
{
    // The strips are children of the container rather than of this object, so their geometry is in
    // container coordinates; the destructor schedules them for deletion.
    for (auto &handle : FHandles)
        handle = new TJvDesignHandle(this, container);
}

TJvDesignHandles::~TJvDesignHandles()
{
    // The strip may be the receiver of the event being handled: hide it now, free it later.
    for (auto &handle : FHandles)
        if (handle) {
            handle->hide();
            handle->deleteLater();
        }
}

void TJvDesignHandles::SetSelected(QWidget *control, bool place)
{
    FSelected = control;
    if (place)
        UpdateHandles();
}

void TJvDesignHandles::SetResizable(bool value)
{
    FResizable = value;
    for (auto &handle : FHandles)
        if (handle)
            handle->update();
}

bool TJvDesignHandles::IsHandle(const QWidget *widget) const
{
    for (const auto &handle : FHandles)
        if (handle && handle.data() == widget)
            return true;
    return false;
}

QRect TJvDesignHandles::ControlRect() const
{
    QWidget *control = FSelected;
    QWidget *container = FContainer.data();
    if (!control || !container)
        return QRect();
    QPoint origin = control->pos();
    // Adds the position of each parent up to the container. Example: a control at (5,5) inside a
    // panel at (20,30) in the container ends at (25,35).
    for (QWidget *p = control->parentWidget(); p && p != container; p = p->parentWidget())
        origin += p->pos();
    return QRect(origin, control->size());
}

void TJvDesignHandles::UpdateHandles()
{
    QWidget *control = FSelected;
    QWidget *container = FContainer.data();
    // The container itself is never framed. No control, no container, or the container selected
    // hides all four strips.
    const bool visible = control && container && control != container;
    if (!visible) {
        for (auto &handle : FHandles)
            if (handle)
                handle->hide();
        return;
    }
    const int w = HandleWidth;
    const QRect c = ControlRect();
    // The control's rectangle shrunk by half a handle: the strips straddle its border.
    const int left = c.left() + w / 2, top = c.top() + w / 2;
    const int right = c.left() + c.width() - w / 2, bottom = c.top() + c.height() - w / 2;
    // Example: a control at (10,20) sized 100 by 50 with width 8 gives left 14, top 24, right 106,
    // bottom 66, across 108 and down 42. The top strip is then (6,16,108,8), the sides run from y
    // 24 to 66, and the frame reaches 4 pixels past every edge.
    const int across = std::max(0, right + w - (left - w)), down = std::max(0, bottom - top);
    const QRect strips[4] = {
        QRect(left - w, top - w, across, w),
        QRect(left - w, top, w, down),
        QRect(right, top, w, down),
        QRect(left - w, bottom, across, w),
    };
    for (int i = 0; i < 4; ++i) {
        if (!FHandles[i])
            continue;
        FHandles[i]->setGeometry(strips[i]);
        FHandles[i]->show();
        // Raising keeps the strips above controls the container gained after they were made.
        FHandles[i]->raise();
    }
}

TJvDesignHandleId TJvDesignHandles::HitRect(int x, int y) const
{
    for (int strip = StripTop; strip <= StripBottom; ++strip) {
        TJvDesignHandle *handle = FHandles[strip];
        if (!handle || !handle->geometry().contains(x, y))
            continue;
        // The point is shifted into the strip's own coordinates before its grips are tested.
        const int grip = handle->HitRect(x - handle->x(), y - handle->y());
        for (const THandleMapRow &row : HandleMap)
            if (row.Strip == strip && row.Grip == grip)
                return row.Handle;
    }
    return dhNone;
}

TJvDesignCustomSelector::TJvDesignCustomSelector(TJvDesignSurface *surface) : QObject(surface), FSurface(surface)
{
}

TJvDesignSelector::TJvDesignSelector(TJvDesignSurface *surface) : TJvDesignCustomSelector(surface)
{
}

TJvDesignSelector::~TJvDesignSelector()
{
    // Only the destroyed connections are undone here; the sets themselves go away with the vector.
    for (const auto &handles : FHandles)
        if (handles->Selected())
            disconnect(handles->Selected(), nullptr, this, nullptr);
}

int TJvDesignSelector::Count() const
{
    return int(FHandles.size());
}

QWidget *TJvDesignSelector::Selection(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FHandles[index]->Selected();
}

void TJvDesignSelector::SetSelection(int index, QWidget *control)
{
    if (index < 0 || index >= Count())
        return;
    if (QWidget *old = FHandles[index]->Selected())
        disconnect(old, nullptr, this, nullptr);
    FHandles[index]->SetSelected(control);
    if (control)
        connect(control, &QObject::destroyed, this, [this, control] { RemoveFromSelection(control); });
}

TJvDesignHandles *TJvDesignSelector::FindHandles(const QWidget *control) const
{
    for (const auto &handles : FHandles)
        if (handles->Selected() == control)
            return handles.get();
    return nullptr;
}

bool TJvDesignSelector::IsSelected(QWidget *control) const
{
    return control && FindHandles(control);
}

QWidget *TJvDesignSelector::GetClientControl(QWidget *control) const
{
    // A click on a strip therefore acts on the control the strip surrounds.
    if (auto *handle = qobject_cast<TJvDesignHandle *>(control))
        if (handle->Handles())
            return handle->Handles()->Selected();
    return control;
}

Qt::CursorShape TJvDesignSelector::GetCursor(int x, int y)
{
    return DesignHandleCursor(GetHitHandle(x, y));
}

TJvDesignHandleId TJvDesignSelector::GetHitHandle(int x, int y)
{
    if (Count() == 0)
        return dhNone;
    // Only the strips of the first selected control are tested.
    return FHandles.front()->HitRect(x, y);
}

void TJvDesignSelector::AddToSelection(QWidget *control)
{
    if (!control)
        throw EDesignError(QStringLiteral("Cannot add a nil selection."));
    if (IsSelected(control))
        return;
    // The set has no QObject owner, so the unique_ptr in FHandles alone decides its lifetime; only
    // a set created while nothing is selected is resizable.
    auto handles = std::make_unique<TJvDesignHandles>(nullptr, Surface()->Container(), Count() == 0);
    TJvDesignHandles *added = handles.get();
    FHandles.push_back(std::move(handles));
    connect(control, &QObject::destroyed, this, [this, control] { RemoveFromSelection(control); });
    if (TJvDesignCustomMessenger *messenger = Surface()->Messenger())
        for (int i = 0; i < 4; ++i)
            messenger->DesignComponent(added->Handle(i), true);
    if (Count() == 2) {
        // Two selected: no grips on any set; the new set is placed at the next refresh.
        added->SetSelected(control, false);
        ShowHideResizeHandles();
    } else
        added->SetSelected(control, true);
}

void TJvDesignSelector::ShowHideResizeHandles()
{
    for (const auto &handles : FHandles)
        handles->SetResizable(Count() == 1);
}

void TJvDesignSelector::ClearSelection()
{
    for (const auto &handles : FHandles)
        if (handles->Selected())
            disconnect(handles->Selected(), nullptr, this, nullptr);
    // Destroying the sets schedules their strips for deletion; no SelectionChange is raised here.
    FHandles.clear();
}

void TJvDesignSelector::RemoveFromSelection(QWidget *control)
{
    for (auto it = FHandles.begin(); it != FHandles.end(); ++it) {
        if ((*it)->Selected() != control)
            continue;
        // Stops at the first matching set and calls SelectionChange after the erase, so handlers
        // already see the shorter selection.
        disconnect(control, nullptr, this, nullptr);
        FHandles.erase(it);
        Surface()->SelectionChange();
        return;
    }
}

void TJvDesignSelector::RefreshHandles()
{
    for (const auto &handles : FHandles)
        handles->UpdateHandles();
}
