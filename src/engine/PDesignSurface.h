#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <stdexcept>

class QEvent;
class QWidget;
class TJvDesignSurface;
class TJvDesignCustomController;
class TJvDesignCustomSelector;
class TJvDesignCustomMessenger;
class TJvDesignMessageHook;

using TJvDesignObjectArray = QList<QObject *>;
using TDesignNotifyEvent = std::function<void(QObject *sender)>;
// The owner may name (or clear) the class to create next.
using TJvDesignGetAddClassEvent = std::function<void(QObject *sender, QString &className)>;

// Handle positions around a selected control; the numbers are the ones the cursor table uses.
enum TJvDesignHandleId {
    dhNone = 0,
    dhLeftTop = 1,
    dhMiddleTop = 2,
    dhRightTop = 3,
    dhLeftMiddle = 4,
    dhRightMiddle = 5,
    dhLeftBottom = 6,
    dhMiddleBottom = 7,
    dhRightBottom = 8,
};

enum TJvDesignDragMode { dmNone = 0, dmMove = 1, dmResize = 2, dmSelect = 3, dmCreate = 4 };

// Left, top, right, bottom with exclusive right and bottom; a drag may leave the ends unordered.
struct TJvDesignRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    TJvDesignRect Normalized() const;
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    static TJvDesignRect FromQRect(const QRect &r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    bool operator==(const TJvDesignRect &) const = default;
};

// Programming errors of the surface ("Cannot add a nil selection.", "...: Container is nil").
class EDesignError : public std::runtime_error {
public:
    explicit EDesignError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    QString Message() const { return FMessage; }
private:
    QString FMessage;
};

// Classes the surface can create by name (exact names). The control factory fills the table;
// the creator makes a control owned by (and parented to) the given container.
using TDesignControlCreator = std::function<QWidget *(QWidget *owner)>;
void RegisterDesignClass(const QString &className, TDesignControlCreator creator);
void UnregisterDesignClass(const QString &className);
TDesignControlCreator FindDesignClass(const QString &className);

// Whether a control takes designed controls as children (panels and the like). Qt has no such
// style flag, so it is a dynamic property that the container classes set.
bool AcceptsChildControls(const QWidget *control);
void SetAcceptsChildControls(QWidget *control, bool accepts);

// The cursor of each handle position (dhNone: over the control's body).
Qt::CursorShape DesignHandleCursor(TJvDesignHandleId handle);

// First "<class name without its first character><n>", n = 1, 2, ..., that no object in the
// owner's window bears (names compare without regard to case).
QString DesignUniqueName(QObject *owner, const QString &className);
// Empties the start text of the classes that get one from their name.
void ClearNewControlText(QObject *control);

// Factories for the surface's parts ("the class it is made from").
using TJvDesignControllerClass = std::function<TJvDesignCustomController *(TJvDesignSurface *)>;
using TJvDesignSelectorClass = std::function<TJvDesignCustomSelector *(TJvDesignSurface *)>;
using TJvDesignMessengerClass = std::function<TJvDesignCustomMessenger *()>;

// Turns a container into an editing area while active: its input and that of every control on it
// goes to the controller, the selection shows grab handles, and new controls are made by class name.
class TJvDesignSurface : public QObject {
    Q_OBJECT
public:
    explicit TJvDesignSurface(QObject *owner = nullptr);
    ~TJvDesignSurface() override;

    // Set directly by the designer.
    QString PendingClass;
    TDesignNotifyEvent OnChange;
    TDesignNotifyEvent OnDelete;
    TJvDesignGetAddClassEvent OnGetAddClass;
    TDesignNotifyEvent OnSelectionChange;

    bool Active() const { return FActive; }
    void SetActive(bool value);
    QWidget *Container() const { return FContainer; }
    void SetContainer(QWidget *container) { FContainer = container; }

    void SetControllerClass(TJvDesignControllerClass value) { FControllerClass = std::move(value); }
    void SetSelectorClass(TJvDesignSelectorClass value) { FSelectorClass = std::move(value); }
    void SetMessengerClass(TJvDesignMessengerClass value) { FMessengerClass = std::move(value); }
    TJvDesignCustomController *Controller() const { return FController; }
    TJvDesignCustomSelector *Selector() const { return FSelector; }
    TJvDesignCustomMessenger *Messenger() const { return FMessenger; }

    // The selection (empty while no selector exists).
    int Count() const;
    QWidget *Selection(int index) const;
    bool IsSelected(QWidget *control) const;
    TJvDesignObjectArray GetSelection() const;
    void SetSelection(const TJvDesignObjectArray &selection);
    void SelectOnly(QWidget *control);
    void ClearSelection();

    QWidget *TargetContainer() const;
    QWidget *AddNewControl();
    void AddControlFromDrag();
    void MoveSelected(int dx, int dy);
    void ResizeSelected(int dx, int dy);
    void RequestDelete();
    void SelectParentOfFirst();

    virtual QWidget *ControlAt(int x, int y);
    virtual Qt::CursorShape CursorAt(int x, int y);
    virtual TJvDesignHandleId HandleAt(int x, int y);
    virtual void RefreshHandles();

    void Change();
    void SelectionChange();
    // The message filter of every hooked window: true when the event is consumed.
    bool IsDesignMessage(QWidget *window, QEvent *event);
    // Shows the cursor on the window whose mouse message is being handled.
    void SetDesignCursor(Qt::CursorShape cursor);

private:
    QWidget *CreateControl(bool clearTextFirst);
    [[noreturn]] void NilError(const char *what) const;

    bool FActive = false;
    QPointer<QWidget> FContainer;
    TJvDesignMessageHook *FContainerHook = nullptr;
    TJvDesignCustomController *FController = nullptr;
    TJvDesignControllerClass FControllerClass;
    TJvDesignCustomMessenger *FMessenger = nullptr;
    TJvDesignMessengerClass FMessengerClass;
    TJvDesignCustomSelector *FSelector = nullptr;
    TJvDesignSelectorClass FSelectorClass;
    QPointer<QWidget> FMessageWindow;
};
