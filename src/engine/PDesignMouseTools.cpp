/*
 * Implements three drag tools: a mover for the selection, a band rectangle and a sizer for one
 * handle. Each uses MouseDelta, the offset from the press truncated toward zero to a multiple of
 * 4, so controls move and resize in steps of 4 pixels. Outlines are drawn with PaintRubberBand in
 * screen coordinates. Each move paints the previous outline again before computing and painting
 * the new one, and the release paints the last one once more. Geometry changes only on the
 * release, followed by the surface's Change.
 */
#include "PDesignMouseTools.h"
#include "PDesignPaint.h"

#include <QWidget>

namespace {

// Moves a rectangle given in a control's parent coordinates onto the screen.
QRect ToScreen(QWidget *parent, const QRect &rect)
{
    // A control without a parent is top-level, and its geometry is already in screen coordinates.
    if (!parent)
        return rect;
    return QRect(parent->mapToGlobal(rect.topLeft()), rect.size());
}

} // namespace

TJvDesignMouseTool::TJvDesignMouseTool(TJvDesignSurface *surface) : FSurface(surface)
{
}

QPoint TJvDesignMouseTool::MouseDelta() const
{
    // Integer division truncates toward zero: 3 gives 0, 5 gives 4, -5 gives -4.
    const int dx = (FMouseLast.x() - FMouseStart.x()) / 4 * 4;
    // From a start x of 2 to a last x of 13: 11 / 4 * 4 gives 8.
    const int dy = (FMouseLast.y() - FMouseStart.y()) / 4 * 4;
    return QPoint(dx, dy);
}

TJvDesignMover::TJvDesignMover(TJvDesignSurface *surface) : TJvDesignMouseTool(surface)
{
    // One rectangle per selected control, in the same order as Selection(i); the count is fixed
    // when the drag starts.
    for (int i = 0; i < FSurface->Count(); ++i)
        FDragRects.push_back(FSurface->Selection(i)->geometry());
}

void TJvDesignMover::CalcDragRects()
{
    const QPoint delta = MouseDelta();
    // Each rectangle is rebuilt from the control's current geometry plus the delta, not added up
    // over moves: a control at (10, 20) with delta (8, -4) outlines at (18, 16).
    for (std::size_t i = 0; i < FDragRects.size(); ++i)
        if (QWidget *control = FSurface->Selection(int(i)))
            FDragRects[i] = control->geometry().translated(delta);
}

void TJvDesignMover::PaintDragRects()
{
    for (std::size_t i = 0; i < FDragRects.size(); ++i)
        if (QWidget *control = FSurface->Selection(int(i)))
            PaintRubberBand(FSurface->Container(), ToScreen(control->parentWidget(), FDragRects[i]), Qt::DotLine);
}

void TJvDesignMover::ApplyDragRects()
{
    // A drag shorter than 4 pixels changes nothing and does not call Change, so a plain click
    // leaves the controls as they are.
    if (MouseDelta().isNull())
        return;
    for (std::size_t i = 0; i < FDragRects.size(); ++i)
        if (QWidget *control = FSurface->Selection(int(i)))
            control->setGeometry(FDragRects[i]);
    FSurface->Change();
}

void TJvDesignMover::MouseDown(Qt::KeyboardModifiers, int x, int y)
{
    FMouseStart = FMouseLast = QPoint(x, y);
    CalcDragRects();
    PaintDragRects();
}

void TJvDesignMover::MouseMove(Qt::KeyboardModifiers, int x, int y)
{
    PaintDragRects();
    FMouseLast = QPoint(x, y);
    CalcDragRects();
    PaintDragRects();
}

void TJvDesignMover::MouseUp(Qt::KeyboardModifiers, int x, int y)
{
    PaintDragRects();
    FMouseLast = QPoint(x, y);
    CalcDragRects();
    ApplyDragRects();
}

TJvDesignBander::TJvDesignBander(TJvDesignSurface *surface) : TJvDesignMouseTool(surface)
{
}

QWidget *TJvDesignBander::GetClient() const
{
    return FSurface->Container();
}

void TJvDesignBander::CalcDragRect()
{
    const QPoint delta = MouseDelta();
    // Runs from the press point to the press point plus the snapped delta; it may be inverted,
    // which PaintDragRect normalizes. Pressing at (10, 10) and moving to (3, 30) gives a delta of
    // (-4, 20) and a corner at (6, 30).
    DragRect = {FMouseStart.x(), FMouseStart.y(), FMouseStart.x() + delta.x(), FMouseStart.y() + delta.y()};
}

void TJvDesignBander::PaintDragRect()
{
    const QRect rect = DragRect.Normalized().ToQRect();
    PaintRubberBand(GetClient(), ToScreen(GetClient(), rect), Qt::DotLine);
}

void TJvDesignBander::MouseDown(Qt::KeyboardModifiers, int x, int y)
{
    FMouseStart = FMouseLast = QPoint(x, y);
    CalcDragRect();
    PaintDragRect();
}

void TJvDesignBander::MouseMove(Qt::KeyboardModifiers, int x, int y)
{
    PaintDragRect();
    FMouseLast = QPoint(x, y);
    CalcDragRect();
    PaintDragRect();
}

void TJvDesignBander::MouseUp(Qt::KeyboardModifiers, int, int)
{
    // The rectangle stays that of the last move.
    PaintDragRect();
    CalcDragRect();
}

TJvDesignSizer::TJvDesignSizer(TJvDesignSurface *surface, TJvDesignHandleId handle)
    : TJvDesignBander(surface), FHandle(handle)
{
}

// The parent of the control being sized, whose coordinates its geometry uses.
QWidget *TJvDesignSizer::GetClient() const
{
    QWidget *control = FSurface->Selection(0);
    return control ? control->parentWidget() : FSurface->Container();
}

// Moves only the edges of the dragged handle, so middle handles change one axis. For the
// right-middle handle, a control with Left 10 and Right 50 and a delta x of 8 gets Right 58.
// Normalizing flips the rectangle when an edge passes its opposite edge.
void TJvDesignSizer::CalcDragRect()
{
    QWidget *control = FSurface->Selection(0);
    // With no selected control, DragRect keeps its last value.
    if (!control)
        return;
    TJvDesignRect r = TJvDesignRect::FromQRect(control->geometry());
    const QPoint delta = MouseDelta();
    switch (FHandle) {
    case dhLeftTop:
    case dhMiddleTop:
    case dhRightTop:
        r.Top += delta.y();
        break;
    case dhLeftBottom:
    case dhMiddleBottom:
    case dhRightBottom:
        r.Bottom += delta.y();
        break;
    default:
        break;
    }
    switch (FHandle) {
    case dhLeftTop:
    case dhLeftMiddle:
    case dhLeftBottom:
        r.Left += delta.x();
        break;
    case dhRightTop:
    case dhRightMiddle:
    case dhRightBottom:
        r.Right += delta.x();
        break;
    default:
        break;
    }
    DragRect = r.Normalized();
}

void TJvDesignSizer::MouseUp(Qt::KeyboardModifiers shift, int x, int y)
{
    TJvDesignBander::MouseUp(shift, x, y);
    if (QWidget *control = FSurface->Selection(0)) {
        // DragRect is in the parent's coordinates, as setGeometry expects.
        control->setGeometry(DragRect.ToQRect());
        FSurface->Change();
    }
}
