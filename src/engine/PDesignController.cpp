/*
 * Turns key presses and mouse drags on the design container into changes to the surface's
 * selection and controls. Ctrl or Shift with an arrow key moves or resizes the selection, and the
 * release of Escape or Delete acts on it. A mouse press picks a drag mode, updates the selection,
 * grabs the mouse and creates a mouse tool that lives until the release. Moves go to that tool,
 * and the release applies the result, keeps its normalized rectangle and drops the tool.
 * FMouseIsDown, FClicked and FMouseTool carry the state from a press to its release.
 */
#include "PDesignController.h"
#include "PDesignMouseTools.h"
#include "PDesignSelector.h"

#include <QGuiApplication>
#include <QWidget>

namespace {

// Maps an arrow key to the unit step, -1, 0 or 1 per axis, that is passed to MoveSelected or
// ResizeSelected.
struct TArrowStep {
    int Key;
    int Dx, Dy;
};
const TArrowStep ArrowSteps[] = {
    {Qt::Key_Left, -1, 0},
    {Qt::Key_Up, 0, -1},
    {Qt::Key_Right, 1, 0},
    {Qt::Key_Down, 0, 1},
};

// Searches the four entries in order and returns nullptr for any other key, so KeyDown leaves that
// key unconsumed.
const TArrowStep *FindArrow(int key)
{
    for (const TArrowStep &step : ArrowSteps)
        if (step.Key == key)
            return &step;
    return nullptr;
}

} // namespace

TJvDesignCustomController::TJvDesignCustomController(TJvDesignSurface *surface) : FSurface(surface)
{
}

TJvDesignCustomController::~TJvDesignCustomController() = default;

TJvDesignController::TJvDesignController(TJvDesignSurface *surface) : TJvDesignCustomController(surface)
{
}

// A controller destroyed during a drag still holds the container's mouse grab, so the grab is
// released here.
TJvDesignController::~TJvDesignController()
{
    if (FMouseIsDown)
        if (QWidget *container = Surface()->Container())
            container->releaseMouse();
}

// Consumes only arrow keys with Ctrl (move) or Shift (resize), and Ctrl wins when both are held:
// Ctrl+Left moves the selection by (-1, 0). The modifiers are kept in FKeys for the matching
// KeyUp.
bool TJvDesignController::KeyDown(int key)
{
    // The keyboard's state, not the message's: a modifier pressed in another window counts.
    FKeys = QGuiApplication::queryKeyboardModifiers();
    const TArrowStep *arrow = FindArrow(key);
    if (!arrow)
        return false;
    if (FKeys & Qt::ControlModifier)
        Surface()->MoveSelected(arrow->Dx, arrow->Dy);
    else if (FKeys & Qt::ShiftModifier)
        Surface()->ResizeSelected(arrow->Dx, arrow->Dy);
    else
        return false;
    Surface()->RefreshHandles();
    return true;
}

bool TJvDesignController::KeyUp(int key)
{
    // The modifiers seen at key down are merged with the current ones, so a modifier let go before
    // the key still counts. FKeys is then cleared so it covers one press only.
    const Qt::KeyboardModifiers shift = FKeys | QGuiApplication::queryKeyboardModifiers();
    FKeys = {};
    bool result = false;
    if (shift & Qt::ControlModifier) {
        // Clipboard keys are the owner's business; the surface only swallows their release.
        result = key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X;
    } else if (shift & Qt::ShiftModifier) {
        // A key released with Shift is never consumed on release.
        result = false;
    } else if (key == Qt::Key_Escape) {
        Surface()->SelectParentOfFirst();
        result = true;
    } else if (key == Qt::Key_Delete) {
        Surface()->RequestDelete();
        result = true;
    }
    if (result)
        Surface()->RefreshHandles();
    return result;
}

bool TJvDesignController::MouseDown(Qt::KeyboardModifiers shift, int x, int y)
{
    TJvDesignSurface *surface = Surface();
    QWidget *container = surface->Container();
    if (!container)
        return false;
    // The surface is made inactive while focus moves to the container and active again afterwards.
    if (!container->hasFocus() && container->isVisible() && container->isEnabled()) {
        surface->SetActive(false);
        container->setFocus(Qt::MouseFocusReason);
        surface->SetActive(true);
    }
    FMouseIsDown = true;
    // The grab sends every move and the release to the container until MouseUp or the destructor
    // releases it.
    container->grabMouse();

    TJvDesignHandleId handle = dhNone;
    // Ctrl always starts a rubber band, even over a handle or a control.
    if (shift & Qt::ControlModifier)
        FDragMode = dmSelect;
    else {
        // A handle wins over the control under it, and a resize always acts on the first selected
        // control.
        handle = surface->HandleAt(x, y);
        if (handle != dhNone) {
            FDragMode = dmResize;
            FClicked = surface->Selection(0);
        } else {
            FClicked = surface->ControlAt(x, y);
            // Neither the container nor a handle widget can be the clicked control.
            if (FClicked == container || qobject_cast<TJvDesignHandle *>(FClicked.data()))
                FClicked = nullptr;
            // OnGetAddClass may fill PendingClass, and a non-empty class turns the drag into
            // creating a control.
            if (surface->OnGetAddClass)
                surface->OnGetAddClass(surface, surface->PendingClass);
            if (!surface->PendingClass.isEmpty())
                FDragMode = dmCreate;
            else if (FClicked)
                FDragMode = dmMove;
            else
                FDragMode = dmSelect;
        }
    }
    // From here FClicked is not null until the release: a band or a create without a control falls
    // back to the container.
    if (!FClicked)
        FClicked = container;

    switch (FDragMode) {
    case dmMove:
        // Shift adds to the selection. A plain click on a control that is already selected keeps
        // the whole selection, so the group moves together.
        if (shift & Qt::ShiftModifier)
            surface->Selector()->AddToSelection(FClicked);
        else if (!surface->IsSelected(FClicked))
            surface->SelectOnly(FClicked);
        FMouseTool = std::make_unique<TJvDesignMover>(surface);
        break;
    case dmResize:
        if (!surface->IsSelected(FClicked))
            surface->SelectOnly(FClicked);
        FMouseTool = std::make_unique<TJvDesignSizer>(surface, handle);
        break;
    // Covers dmSelect and dmCreate: both clear the selection and draw a band.
    default:
        surface->ClearSelection();
        FMouseTool = std::make_unique<TJvDesignBander>(surface);
        break;
    }
    // The tool gets the press itself, so its start point is the press point.
    FMouseTool->MouseDown(shift, x, y);
    return true;
}

bool TJvDesignController::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    // With no button down, a move only updates the hover cursor.
    if (FMouseIsDown) {
        if (FMouseTool)
            FMouseTool->MouseMove(shift, x, y);
    } else
        Surface()->SetDesignCursor(Surface()->CursorAt(x, y));
    return true;
}

bool TJvDesignController::MouseUp(Qt::KeyboardModifiers shift, int x, int y)
{
    TJvDesignSurface *surface = Surface();
    if (FMouseIsDown) {
        FMouseIsDown = false;
        if (QWidget *container = surface->Container())
            container->releaseMouse();
        if (FMouseTool) {
            FMouseTool->MouseUp(shift, x, y);
            // The rectangle is kept after the tool is dropped, so DragRect can still be read once
            // the drag is over.
            FDragRect = FMouseTool->DragRect.Normalized();
        }
        // When creating, the clicked control or the container is selected before
        // AddControlFromDrag. The other modes report SelectionChange.
        if (FDragMode == dmCreate) {
            surface->SelectOnly(FClicked ? FClicked.data() : surface->Container());
            surface->AddControlFromDrag();
        } else
            surface->SelectionChange();
        FMouseTool.reset();
    }
    // The QPointer is null if the clicked widget was deleted during the drag, so handles are then
    // not refreshed.
    if (FClicked && surface->IsSelected(FClicked))
        surface->RefreshHandles();
    FClicked = nullptr;
    return true;
}
