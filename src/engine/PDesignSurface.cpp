/*
 * Turns a container widget into an editing area. While active, a message hook on the container
 * sends the input events of the container and its children to IsDesignMessage. That method maps
 * mouse positions into container coordinates and passes them to the controller, while a selector
 * tracks the selected controls and their handles. SetActive builds the controller, selector and
 * messenger from factory functions on first use, and on deactivation removes the hook and
 * messenger. New controls come from a name-keyed registry of creators; each gets a unique name and
 * is placed at the controller's drag rectangle.
 */
#include "PDesignSurface.h"
#include "PDesignController.h"
#include "PDesignMessenger.h"
#include "PDesignSelector.h"
#include "PublishedProps.h"

#include <QHash>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QSet>
#include <QWidget>

namespace {

// A function-local static exists before any class registers itself, whatever the order of static
// initialisation.
QHash<QString, TDesignControlCreator> &DesignClasses()
{
    static QHash<QString, TDesignControlCreator> classes;
    return classes;
}

// Indexed by the handle id as an integer; DesignHandleCursor checks the range before indexing.
const Qt::CursorShape HandleCursors[] = {
    Qt::PointingHandCursor, // dhNone: over the control's body
    Qt::SizeFDiagCursor,    // left-top
    Qt::SizeVerCursor,      // middle-top
    Qt::SizeBDiagCursor,    // right-top
    Qt::SizeHorCursor,      // left-middle
    Qt::SizeHorCursor,      // right-middle
    Qt::SizeBDiagCursor,    // left-bottom
    Qt::SizeVerCursor,      // middle-bottom
    Qt::SizeFDiagCursor,    // right-bottom
};

// Classes whose start text comes from their name, and what it becomes.
struct TClearTextRow {
    const char *ClassName;   // upper case
    const char *Property;
    const char *Value;
};
const TClearTextRow ClearTextRows[] = {
    {"TQELVEDIT", "Text", ""},
    {"TPRODUCTSERIAL", "Text", ""},
    {"TOPSERIAL", "Text", ""},
    {"TQELVLETTERSN", "Text", ""},
    {"TQELVGOODSSN", "Text", ""},
    {"TQELVMEMO", "Caption", ""},
    {"TQELVPAPERSN", "Caption", "  "},
    {"TQELVAREAEDIT", "Text", "  "},
};

// The topmost visible child widget of parent at a point of parent (overlays excluded).
QWidget *TopChildAt(QWidget *parent, const QPoint &point)
{
    const QObjectList &children = parent->children();
    // Walking from the end finds the highest-stacked sibling first, because Qt keeps siblings in
    // stacking order. Top-level windows, hidden widgets and mouse-transparent overlays are passed
    // over.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (!(*it)->isWidgetType())
            continue;
        auto *child = static_cast<QWidget *>(*it);
        if (child->isWindow() || child->isHidden() || child->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        if (child->geometry().contains(point))
            return child;
    }
    return nullptr;
}

// A point in the container is used as is and a point in a descendant is mapped up the parent
// chain. Any other window, such as a floating top-level, goes through global coordinates.
QPoint ToContainer(QWidget *window, QWidget *container, const QPointF &local, const QPointF &global)
{
    if (window == container)
        return local.toPoint();
    if (container->isAncestorOf(window))
        return window->mapTo(container, local.toPoint());
    return container->mapFromGlobal(global.toPoint());
}

} // namespace

// Example: Left 50 and Right 10 become Left 10 and Right 50, so Left never exceeds Right and Top
// never exceeds Bottom.
TJvDesignRect TJvDesignRect::Normalized() const
{
    TJvDesignRect r = *this;
    if (r.Left > r.Right)
        std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom)
        std::swap(r.Top, r.Bottom);
    return r;
}

// Registering a name twice replaces the earlier creator.
void RegisterDesignClass(const QString &className, TDesignControlCreator creator)
{
    DesignClasses().insert(className, std::move(creator));
}

void UnregisterDesignClass(const QString &className)
{
    DesignClasses().remove(className);
}

TDesignControlCreator FindDesignClass(const QString &className)
{
    // An unknown name yields an empty creator, which CreateControl treats as failure.
    return DesignClasses().value(className);
}

bool AcceptsChildControls(const QWidget *control)
{
    // A missing property converts to false, so only widgets marked through SetAcceptsChildControls
    // take children.
    return control && control->property("AcceptsControls").toBool();
}

void SetAcceptsChildControls(QWidget *control, bool accepts)
{
    control->setProperty("AcceptsControls", accepts);
}

Qt::CursorShape DesignHandleCursor(TJvDesignHandleId handle)
{
    const int index = int(handle);
    if (index < 0 || index > dhRightBottom)
        return Qt::PointingHandCursor;
    return HandleCursors[index];
}

QString DesignUniqueName(QObject *owner, const QString &className)
{
    // The whole window that holds the owner stands in for the owner chain.
    QObject *root = owner;
    if (auto *widget = qobject_cast<QWidget *>(owner))
        root = widget->window();
    else
        while (root && root->parent())
            root = root->parent();
    // The first character of the class name is dropped. Example: class "TQELVEdit" gives base
    // "QELVEdit", and with "QELVEdit1" and "qelvedit2" already present the result is "QELVEdit3",
    // since comparison ignores case.
    const QString base = className.mid(1);
    // Only names that start with the base can collide; the others need no case folding.
    QSet<QString> used;
    auto note = [&](const QObject *object) {
        const QString name = object->objectName();
        // A name equal to the bare base cannot clash with base plus a number, so it is not noted.
        if (name.size() > base.size() && name.startsWith(base, Qt::CaseInsensitive))
            used.insert(name.toLower());
    };
    if (root) {
        note(root);
        const QList<QObject *> all = root->findChildren<QObject *>();
        for (const QObject *object : all)
            note(object);
    }
    // The loop always ends, because only finitely many names are in use.
    for (int i = 1;; ++i) {
        const QString name = base + QString::number(i);
        if (!used.contains(name.toLower()))
            return name;
    }
}

void ClearNewControlText(QObject *control)
{
    if (!control)
        return;
    // Matching is done in upper case, so the spelling case of the class name does not matter.
    const QString className = QString::fromLatin1(control->metaObject()->className()).toUpper();
    for (const TClearTextRow &row : ClearTextRows) {
        if (className != QLatin1String(row.ClassName))
            continue;
        // Only a published property is touched; a setter that refuses is ignored.
        SetPublishedValue(control, QString::fromLatin1(row.Property), QString::fromUtf8(row.Value));
    }
}

// Default factories, called only when SetActive first needs each part.
TJvDesignSurface::TJvDesignSurface(QObject *owner)
    : QObject(owner),
      FControllerClass([](TJvDesignSurface *s) { return new TJvDesignController(s); }),
      FMessengerClass([] { return new TJvDesignWinControlHookMessenger(); }),
      FSelectorClass([](TJvDesignSurface *s) { return new TJvDesignSelector(s); })
{
}

TJvDesignSurface::~TJvDesignSurface()
{
    // Quiet teardown: no events to an owner that may be going away.
    if (FContainerHook)
        FContainerHook->Unhook();
    FContainerHook = nullptr;
    delete FController;
    FController = nullptr;
    delete FSelector;
    FSelector = nullptr;
    delete FMessenger;
    FMessenger = nullptr;
}

void TJvDesignSurface::NilError(const char *what) const
{
    throw EDesignError(QStringLiteral("%1: %2 is nil").arg(QString::fromLatin1(metaObject()->className()),
                                                           QString::fromLatin1(what)));
}

void TJvDesignSurface::SetActive(bool value)
{
    // Setting the current value does nothing. Activation without a container falls back to a
    // widget parent, and a missing container or factory throws EDesignError through NilError. The
    // controller and selector survive deactivation and are reused; only the messenger and hook are
    // built again.
    if (value == FActive)
        return;
    if (value) {
        if (!FContainer) {
            if (auto *owner = qobject_cast<QWidget *>(parent()))
                FContainer = owner;
            else
                NilError("Container");
        }
        if (!FController) {
            if (!FControllerClass)
                NilError("Controller");
            FController = FControllerClass(this);
        }
        if (!FSelector) {
            if (!FSelectorClass)
                NilError("Selector");
            FSelector = FSelectorClass(this);
        }
        if (!FMessenger) {
            if (!FMessengerClass)
                NilError("Messenger");
            FMessenger = FMessengerClass();
        }
        // The messenger and the container hook both feed events into the same IsDesignMessage.
        FMessenger->DesignMessage = [this](QWidget *window, QEvent *event) { return IsDesignMessage(window, event); };
        FMessenger->SetContainer(FContainer);
        FContainerHook = new TJvDesignMessageHook(
            FContainer, [this](QWidget *window, QEvent *event) { return IsDesignMessage(window, event); },
            [this](QWidget *child, bool added) {
                if (FMessenger)
                    FMessenger->ChildChanged(child, added);
            },
            Qt::ClickFocus);
    } else {
        if (FContainerHook)
            FContainerHook->Unhook();
        FContainerHook = nullptr;
        // A drag cut short must not leave the mouse captured by a container no longer designed.
        if (FContainer && QWidget::mouseGrabber() == FContainer)
            FContainer->releaseMouse();
        // Clearing drops every handle set, so no frame stays on a container that is no longer
        // designed.
        if (FSelector)
            FSelector->ClearSelection();
        delete FMessenger;
        FMessenger = nullptr;
    }
    FActive = value;
    // SelectionChange fires on activation and on deactivation alike, so listeners see the emptied
    // selection.
    SelectionChange();
    if (FContainer)
        FContainer->update();
}

int TJvDesignSurface::Count() const
{
    return FSelector ? FSelector->Count() : 0;
}

QWidget *TJvDesignSurface::Selection(int index) const
{
    return FSelector ? FSelector->Selection(index) : nullptr;
}

bool TJvDesignSurface::IsSelected(QWidget *control) const
{
    return FSelector && FSelector->IsSelected(control);
}

TJvDesignObjectArray TJvDesignSurface::GetSelection() const
{
    TJvDesignObjectArray result;
    for (int i = 0; i < Count(); ++i)
        result.append(Selection(i));
    return result;
}

void TJvDesignSurface::SetSelection(const TJvDesignObjectArray &selection)
{
    ClearSelection();
    if (!FSelector)
        return;
    // Objects that are not widgets are skipped, and AddToSelection ignores widgets already
    // selected.
    for (QObject *object : selection)
        if (auto *control = qobject_cast<QWidget *>(object))
            FSelector->AddToSelection(control);
}

void TJvDesignSurface::SelectOnly(QWidget *control)
{
    ClearSelection();
    if (control && FSelector)
        FSelector->AddToSelection(control);
}

void TJvDesignSurface::ClearSelection()
{
    if (FSelector)
        FSelector->ClearSelection();
}

QWidget *TJvDesignSurface::TargetContainer() const
{
    // With exactly one control selected, the target is that control when it accepts children and
    // its parent otherwise; no selection or several selected controls target the container.
    if (Count() != 1)
        return FContainer;
    QWidget *control = Selection(0);
    return AcceptsChildControls(control) ? control : control->parentWidget();
}

QWidget *TJvDesignSurface::CreateControl(bool clearTextFirst)
{
    const TDesignControlCreator creator = FindDesignClass(PendingClass);
    QWidget *target = TargetContainer();
    if (!creator || !target || !FContainer)
        return nullptr;
    // The creator receives the container as parent, and the control is moved into the target
    // afterwards.
    QWidget *control = creator(FContainer);
    if (!control)
        return nullptr;
    control->setObjectName(DesignUniqueName(FContainer, PendingClass));
    // AddNewControl blanks the text before the control is placed, shown and selected;
    // AddControlFromDrag does it only after selection.
    if (clearTextFirst)
        ClearNewControlText(control);
    if (control->parentWidget() != target)
        control->setParent(target);
    const TJvDesignRect drag = FController ? FController->DragRect() : TJvDesignRect();
    // The drag rectangle is in container coordinates and is mapped into a nested target. Example:
    // a drag at (50,60) with a target panel at (20,30) puts the control at (30,30).
    const QPoint topLeft = target == FContainer ? QPoint(drag.Left, drag.Top)
                                                : target->mapFrom(FContainer, QPoint(drag.Left, drag.Top));
    // A zero width or height, as a plain click gives, keeps the size the creator set.
    control->setGeometry(topLeft.x(), topLeft.y(), drag.Width() != 0 ? drag.Width() : control->width(),
                         drag.Height() != 0 ? drag.Height() : control->height());
    control->show();
    SelectOnly(control);
    if (!clearTextFirst)
        ClearNewControlText(control);
    if (FMessenger)
        FMessenger->DesignComponent(control, true);
    SelectionChange();
    Change();
    // PendingClass is cleared only on success; an early return keeps it for another try.
    PendingClass.clear();
    return control;
}

QWidget *TJvDesignSurface::AddNewControl()
{
    return CreateControl(true);
}

void TJvDesignSurface::AddControlFromDrag()
{
    CreateControl(false);
}

void TJvDesignSurface::MoveSelected(int dx, int dy)
{
    if (Count() == 0)
        return;
    for (int i = 0; i < Count(); ++i)
        if (QWidget *control = Selection(i))
            control->move(control->x() + dx, control->y() + dy);
    Change();
}

void TJvDesignSurface::ResizeSelected(int dx, int dy)
{
    if (Count() == 0)
        return;
    for (int i = 0; i < Count(); ++i)
        if (QWidget *control = Selection(i))
            control->resize(std::max(1, control->width() + dx), std::max(1, control->height() + dy));
    Change();
}

void TJvDesignSurface::RequestDelete()
{
    if (Count() > 0 && OnDelete)
        OnDelete(this);
}

void TJvDesignSurface::SelectParentOfFirst()
{
    // The first selected control's parent becomes the only selection; a null parent makes
    // SelectOnly just clear the selection.
    if (Count() > 0)
        SelectOnly(Selection(0)->parentWidget());
}

QWidget *TJvDesignSurface::ControlAt(int x, int y)
{
    if (!FContainer)
        return nullptr;
    QPoint point(x, y);
    QWidget *result = TopChildAt(FContainer, point);
    if (!result)
        return FContainer;
    // Only a container's own designed controls replace it; the inner widgets of a control
    // (an editor's line edit, a view's viewport) belong to that control.
    while (AcceptsChildControls(result)) {
        // Example: a point (100,80) over a group box at (40,30) becomes (60,50) in the box before
        // its children are searched.
        point -= result->pos();
        QWidget *child = TopChildAt(result, point);
        if (!child)
            break;
        result = child;
    }
    // A hit on a handle strip resolves to the control the strip surrounds.
    return FSelector ? FSelector->GetClientControl(result) : result;
}

Qt::CursorShape TJvDesignSurface::CursorAt(int x, int y)
{
    // Handle cursors show only over the first selected control; everywhere else the plain arrow is
    // used.
    if (Count() > 0 && ControlAt(x, y) == Selection(0))
        return FSelector->GetCursor(x, y);
    return Qt::ArrowCursor;
}

TJvDesignHandleId TJvDesignSurface::HandleAt(int x, int y)
{
    return Count() > 0 ? FSelector->GetHitHandle(x, y) : dhNone;
}

void TJvDesignSurface::RefreshHandles()
{
    if (FSelector)
        FSelector->RefreshHandles();
}

void TJvDesignSurface::Change()
{
    if (OnChange)
        OnChange(this);
}

void TJvDesignSurface::SelectionChange()
{
    if (OnSelectionChange)
        OnSelectionChange(this);
}

void TJvDesignSurface::SetDesignCursor(Qt::CursorShape cursor)
{
    // The window that delivered the current mouse event gets the cursor, or the container when
    // there is none; setCursor is skipped when that shape is already set.
    QWidget *window = FMessageWindow ? FMessageWindow.data() : FContainer.data();
    if (window && (!window->testAttribute(Qt::WA_SetCursor) || window->cursor().shape() != cursor))
        window->setCursor(cursor);
}

bool TJvDesignSurface::IsDesignMessage(QWidget *window, QEvent *event)
{
    if (!FActive || !FController || !FContainer || !window)
        return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize: {
        // A designed control moved or was sized: its handles follow.
        if (window != FContainer && !qobject_cast<TJvDesignHandle *>(window) &&
            !window->testAttribute(Qt::WA_TransparentForMouseEvents) && Count() > 0)
            RefreshHandles();
        return false;
    }
    case QEvent::KeyPress:
        return FController->KeyDown(static_cast<QKeyEvent *>(event)->key());
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeat releases are ignored, so a held key is not seen as many separate releases.
        if (key->isAutoRepeat())
            return false;
        return FController->KeyUp(key->key());
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Moves pass with any buttons, but presses and releases only with the left button; other
        // buttons reach the control as usual.
        if (event->type() != QEvent::MouseMove && mouse->button() != Qt::LeftButton)
            return false;
        const QPoint p = ToContainer(window, FContainer, mouse->position(), mouse->globalPosition());
        // The sending window is held in FMessageWindow only for the controller call, which lets
        // SetDesignCursor reach it. The previous value is put back afterwards for nested calls.
        const QPointer<QWidget> previous = FMessageWindow;
        FMessageWindow = window;
        bool result;
        if (event->type() == QEvent::MouseMove)
            result = FController->MouseMove(mouse->modifiers(), p.x(), p.y());
        else if (event->type() == QEvent::MouseButtonPress)
            result = FController->MouseDown(mouse->modifiers(), p.x(), p.y());
        else
            result = FController->MouseUp(mouse->modifiers(), p.x(), p.y());
        FMessageWindow = previous;
        return result;
    }
    default:
        return false;
    }
}
