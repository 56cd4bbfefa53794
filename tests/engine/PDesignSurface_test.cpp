/*
 * Tests the form-design surface. A designed panel sits in a scroll box, where clicks and drags on
 * controls select, move and resize them on a four-pixel step, arrow keys nudge or resize, and a
 * pending class name turns a click or drag into a new, uniquely named control. The fixture
 * registers the test widget classes by name and builds a window, scroll box, panel and two edits.
 * It activates the panel and logs the surface's selection, change and delete callbacks by name.
 * Each test then sends synthetic mouse and key events to the panel and checks geometry, selection,
 * handle strips, cursors and the order of the log entries. Further tests cover painting, unique
 * names, errors and scroll-box focus.
 */
#include "PDesignController.h"
#include "PDesignMessenger.h"
#include "PDesignPaint.h"
#include "PDesignPanel.h"
#include "PDesignSelector.h"
#include "PDesignSurface.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

// Stand-ins for the printable controls: the class names the surface knows, with published texts.
class TQELVEdit : public QLineEdit {
    Q_OBJECT
    Q_CLASSINFO("Published", "QtProperties")
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    // The non-empty starting text shows whether creation rewrites the published Text property;
    // created edits read empty afterwards.
    explicit TQELVEdit(QWidget *parent = nullptr) : QLineEdit(parent) { setText("QELVEdit"); }
};

class TQelvPaperSN : public QLabel {
    Q_OBJECT
    Q_CLASSINFO("Published", "QtProperties")
    Q_PROPERTY(QString Caption READ text WRITE setText)
public:
    // Publishes Caption rather than Text, yet labels made by the surface still come out holding
    // two blanks.
    explicit TQelvPaperSN(QWidget *parent = nullptr) : QLabel(parent) { setText("QelvPaperSN"); }
};

class TQelvAreaEdit : public QLineEdit {
    Q_OBJECT
    Q_CLASSINFO("Published", "QtProperties")
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    // Starts as "Area"; the surface replaces this with two blanks when it makes one.
    explicit TQelvAreaEdit(QWidget *parent = nullptr) : QLineEdit(parent) { setText("Area"); }
};

// Named like a cleared class but publishes no Text: left alone.
class TOpSerial : public QLabel {
    Q_OBJECT
public:
    // Without Q_PROPERTY or Q_CLASSINFO, AddNewControl leaves its "OpSerial" text unchanged.
    explicit TOpSerial(QWidget *parent = nullptr) : QLabel(parent) { setText("OpSerial"); }
};

// A control that takes designed controls as children.
class TStandInGroup : public QFrame {
    Q_OBJECT
public:
    // Accepting child controls makes creation drop new controls inside this frame, and makes
    // ControlAt look into it for designed controls.
    explicit TStandInGroup(QWidget *parent = nullptr) : QFrame(parent) { SetAcceptsChildControls(this, true); }
};

// Counts the key and mouse events that get past the surface.
class TEventRecorder : public QObject {
public:
    // Each entry pairs the event type with the key code; mouse presses record 0 as the key.
    QList<QPair<QEvent::Type, int>> Events;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            Events.append({event->type(), static_cast<QKeyEvent *>(event)->key()});
        else if (event->type() == QEvent::MouseButtonPress)
            Events.append({event->type(), 0});
        // Returning false lets every event go on to its target, so recording never changes what
        // the surface or the control receives.
        return false;
    }
};

namespace {

// The names TearDown unregisters; they must match the registrations in SetUp or a class would stay
// registered into the next test.
const QStringList StandInClasses = {"TQELVEdit", "TQelvPaperSN", "TQelvAreaEdit", "TOpSerial", "TStandInGroup"};

template <class T>
void RegisterStandIn(const QString &name)
{
    // The factory ignores the name and builds a T parented to whatever owner the surface passes
    // in.
    RegisterDesignClass(name, [](QWidget *owner) { return new T(owner); });
}

class DesignSurface : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Classes are registered before the panel exists, so creation and AddNewControl can
        // resolve them by name.
        RegisterStandIn<TQELVEdit>("TQELVEdit");
        RegisterStandIn<TQelvPaperSN>("TQelvPaperSN");
        RegisterStandIn<TQelvAreaEdit>("TQelvAreaEdit");
        RegisterStandIn<TOpSerial>("TOpSerial");
        RegisterStandIn<TStandInGroup>("TStandInGroup");
        Window = std::make_unique<QWidget>();
        Window->setObjectName("FrmDesign");
        Window->resize(700, 500);
        auto *layout = new QVBoxLayout(Window.get());
        // The panel becomes the scroll box's widget, so the scroll box is an ancestor that sees
        // events the panel does not accept.
        ScrollBox = new TJvDesignScrollBox(Window.get());
        layout->addWidget(ScrollBox);
        Panel = new TQELVDesignPanel(ScrollBox);
        Panel->resize(600, 400);
        ScrollBox->setWidget(Panel);
        // The surface comes from the panel; every test drives it through this pointer.
        Surface = Panel->Surface();
        // The tests' numbers rest on these rectangles: A covers x 100 to 220 and y 100 to 140, and
        // B covers x 300 to 380 and y 200 to 230.
        A = AddStandIn(QRect(100, 100, 120, 40), "EditA");
        B = AddStandIn(QRect(300, 200, 80, 30), "EditB");
        Window->show();
        Window->activateWindow();
        // Until the window is active, focus and key events would not reach the panel.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        // The callbacks record only the kind of event, so tests can compare both which callbacks
        // fired and in what order.
        Surface->OnSelectionChange = [this](QObject *) { Log << "selection"; };
        Surface->OnChange = [this](QObject *) { Log << "change"; };
        Surface->OnDelete = [this](QObject *) { Log << "delete"; };
        // Activation and focus can already fire selection callbacks, so the log is cleared
        // afterwards and each test starts from an empty log.
        Panel->SetActive(true);
        Panel->setFocus();
        Log.clear();
    }
    void TearDown() override
    {
        // Destroying the window first deletes the panel and its controls before their classes are
        // unregistered.
        Window.reset();
        for (const QString &name : StandInClasses)
            UnregisterDesignClass(name);
        // Runs pending deleteLater calls, so widgets scheduled for deletion during the test do not
        // outlive it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QWidget *AddStandIn(const QRect &geometry, const QString &name, QWidget *parent = nullptr)
    {
        // Without a parent the edit goes straight onto the panel, making it a top-level designed
        // control.
        auto *edit = new TQELVEdit(parent ? parent : Panel);
        edit->setObjectName(name);
        edit->setGeometry(geometry);
        edit->show();
        return edit;
    }
    // A press, one move and a release, all given in panel coordinates, sent to the panel.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(Panel, Qt::LeftButton, modifiers, from);
        // Only one move event is sent, so each test sees the result of a single step from press
        // point to release point.
        QTest::mouseMove(Panel, to);
        QTest::mouseRelease(Panel, Qt::LeftButton, modifiers, to);
    }
    void Click(QWidget *target, QPoint local, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(target, Qt::LeftButton, modifiers, local);
        QTest::mouseRelease(target, Qt::LeftButton, modifiers, local);
    }
    // qobject_cast yields null for any selected object that is not a widget, so such entries
    // appear as null in the list.
    QList<QWidget *> Selected() const
    {
        QList<QWidget *> result;
        for (QObject *object : Surface->GetSelection())
            result << qobject_cast<QWidget *>(object);
        return result;
    }
    TJvDesignHandles *HandlesOf(QWidget *control) const
    {
        // The static_cast relies on the surface's selector being a TJvDesignSelector.
        return static_cast<TJvDesignSelector *>(Surface->Selector())->FindHandles(control);
    }

    std::unique_ptr<QWidget> Window;
    TJvDesignScrollBox *ScrollBox = nullptr;
    TQELVDesignPanel *Panel = nullptr;
    TJvDesignSurface *Surface = nullptr;
    QWidget *A = nullptr;
    QWidget *B = nullptr;
    QStringList Log;
};

} // namespace

TEST_F(DesignSurface, ClickSelectsAndShowsFourStripsAroundTheControl)
{
    // Sent to the control itself: its own hook maps the point into panel coordinates.
    Click(A, QPoint(10, 10));
    EXPECT_EQ(Selected(), QList<QWidget *>({A}));
    EXPECT_EQ(Log, QStringList({"selection"}));
    EXPECT_EQ(A->pos(), QPoint(100, 100));
    TJvDesignHandles *handles = HandlesOf(A);
    ASSERT_TRUE(handles);
    EXPECT_TRUE(handles->Resizable());
    // Control (100, 100, 120 x 40), shrunk by 4: the strips straddle its border by 4 pixels.
    const QRect expected[4] = {QRect(96, 96, 128, 8), QRect(96, 104, 8, 32), QRect(216, 104, 8, 32),
                               QRect(96, 136, 128, 8)};
    // Strip order is top, left, right, bottom. Growing A by 4 on each side gives left 96 and width
    // 128, and the side strips run from 104, just below the top strip, to 136, a height of 32.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(handles->Handle(i)->geometry(), expected[i]) << i;
        EXPECT_TRUE(handles->Handle(i)->isVisible()) << i;
    }
    // The controls no longer react: the edit never got the focus.
    EXPECT_FALSE(A->hasFocus());
    // The hook took the press, so focus stays on the panel rather than moving to the edit.
    EXPECT_TRUE(Panel->hasFocus());

    // A click on the empty panel is a select drag: it selects nothing.
    Log.clear();
    // (500, 50) lies outside both A and B, so the press lands on the bare panel.
    Click(Panel, QPoint(500, 50));
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_EQ(Log, QStringList({"selection"}));
    // So is a Ctrl+drag across a control.
    Click(A, QPoint(10, 10));
    // The dragged rectangle (90, 90) to (250, 150) covers all of A, yet with Ctrl held the
    // selection still ends up empty.
    Drag(QPoint(90, 90), QPoint(250, 150), Qt::ControlModifier);
    EXPECT_TRUE(Selected().isEmpty());
    // No rubber-band outline remains once the button is released.
    EXPECT_TRUE(RubberBandRects(Panel).isEmpty());
}

TEST_F(DesignSurface, DragMovesTheSelectionInStepsOfFour)
{
    struct TRow {
        QPoint Drag;
        QPoint Moved;
        const char *Rule;
    };
    // Worked rows: a 5-pixel drag truncates to 4, while a 3-pixel drag gives 0. For (-5, -3), x
    // becomes -4 and y becomes 0, where flooring would have given -4.
    static const TRow rows[] = {
        {{3, 3}, {0, 0}, "just below a step: no move"},
        {{5, 5}, {4, 4}, "just above a step"},
        {{4, -4}, {4, -4}, "exact steps both ways"},
        {{-5, -3}, {-4, 0}, "truncated toward zero, not floored"},
        {{-9, 11}, {-8, 8}, "two steps"},
    };
    for (const TRow &row : rows) {
        // Each row restarts from (100, 100), and the press at (110, 110) lands inside A.
        A->move(100, 100);
        Log.clear();
        const QPoint start(110, 110);
        Drag(start, start + row.Drag);
        EXPECT_EQ(A->pos(), QPoint(100, 100) + row.Moved) << row.Rule;
        // The mover reports the change before the controller reports the selection.
        EXPECT_EQ(Log, row.Moved.isNull() ? QStringList({"selection"}) : QStringList({"change", "selection"}))
            << row.Rule;
        // The handles follow the move, so the top strip stays 4 pixels above and left of the
        // control.
        EXPECT_EQ(HandlesOf(A)->Handle(0)->pos(), A->pos() - QPoint(4, 4)) << row.Rule;
        EXPECT_TRUE(RubberBandRects(Panel).isEmpty()) << row.Rule;
    }
}

TEST_F(DesignSurface, MoveDragShowsOutlinesOfEverySelectedControl)
{
    Click(A, QPoint(5, 5));
    // Shift adds B to the selection without dropping A.
    Click(B, QPoint(5, 5), Qt::ShiftModifier);
    ASSERT_EQ(Selected(), QList<QWidget *>({A, B}));
    QTest::mousePress(Panel, Qt::LeftButton, {}, QPoint(110, 110));
    QTest::mouseMove(Panel, QPoint(130, 95));
    // The delta (20, -15) snaps to (20, -12). The outlines show A and B shifted by that delta at
    // their own sizes, while the controls themselves have not yet moved.
    EXPECT_EQ(RubberBandRects(Panel), QList<QRect>({QRect(120, 88, 120, 40), QRect(320, 188, 80, 30)}));
    QTest::mouseRelease(Panel, Qt::LeftButton, {}, QPoint(130, 95));
    EXPECT_TRUE(RubberBandRects(Panel).isEmpty());
    // The overlay widget that drew the outlines is removed as well, not just emptied.
    EXPECT_TRUE(Panel->findChildren<QWidget *>("qt_rubberband_overlay").isEmpty());
    EXPECT_EQ(A->pos(), QPoint(120, 88));
    EXPECT_EQ(B->pos(), QPoint(320, 188));
}

TEST_F(DesignSurface, HandleDragResizesTheFirstSelectedControl)
{
    struct TRow {
        QPoint Grip;   // panel coordinates of the grip pressed
        QPoint Drag;
        QRect Result;
        const char *Rule;
    };
    // Control at (100, 100, 120 x 40): grips at the strips' ends and middles.
    static const TRow rows[] = {
        {{220, 140}, {10, 6}, {100, 100, 128, 44}, "right-bottom: width and height, snapped to 4"},
        {{99, 99}, {-9, 3}, {92, 100, 128, 40}, "left-top: left edge out, top edge below a step"},
        {{160, 99}, {30, 13}, {100, 112, 120, 28}, "middle-top: only the top edge"},
        {{220, 120}, {-3, 50}, {100, 100, 120, 40}, "right-middle: under a step, nothing"},
        {{100, 120}, {128, 0}, {220, 100, 8, 40}, "left-middle past the right edge: ends put in order"},
    };
    for (const TRow &row : rows) {
        // Traces: right-bottom drag (10, 6) gives width 128 and height 44. Left-top drag (-9, 3)
        // moves the left edge by -8 to 92, and y 3 is under a step. Middle-top drag (30, 13) moves
        // only the top, by 12, to 112, leaving height 28. Left-middle drag 128 puts the left edge
        // at 228, past the right edge at 220, so the edges swap to give x 220 and width 8.
        A->setGeometry(100, 100, 120, 40);
        Click(A, QPoint(5, 5));
        Log.clear();
        Drag(row.Grip, row.Grip + row.Drag);
        EXPECT_EQ(A->geometry(), row.Result) << row.Rule;
        EXPECT_EQ(Selected(), QList<QWidget *>({A})) << row.Rule;
        // A resize that snaps to nothing may still log a change; only the presence of "change" is
        // checked.
        EXPECT_TRUE(Log.contains("change")) << row.Rule;
    }
}

TEST_F(DesignSurface, HandleHitTestsAndCursors)
{
    Click(A, QPoint(5, 5));
    struct TRow {
        QPoint Point;
        TJvDesignHandleId Handle;
        Qt::CursorShape Cursor;
        const char *Rule;
    };
    // For the top strip at x 96 and width 128, the middle grip starts 60 in, spanning x 156 to
    // 164, so 160 hits and 130 does not. The left strip starts at y 104, so its middle grip spans
    // 116 to 124; y 120 hits and 108 misses.
    static const TRow rows[] = {
        {{99, 99}, dhLeftTop, Qt::SizeFDiagCursor, "top strip, left grip"},
        {{160, 100}, dhMiddleTop, Qt::SizeVerCursor, "top strip, middle grip at (128 - 8) div 2"},
        {{220, 101}, dhRightTop, Qt::SizeBDiagCursor, "top strip, right grip"},
        {{100, 120}, dhLeftMiddle, Qt::SizeHorCursor, "left strip, middle grip"},
        {{220, 117}, dhRightMiddle, Qt::SizeHorCursor, "right strip, middle grip"},
        {{97, 143}, dhLeftBottom, Qt::SizeBDiagCursor, "bottom strip, left grip"},
        {{157, 139}, dhMiddleBottom, Qt::SizeVerCursor, "bottom strip, middle grip"},
        {{223, 143}, dhRightBottom, Qt::SizeFDiagCursor, "bottom strip, right grip"},
        {{130, 100}, dhNone, Qt::PointingHandCursor, "on a strip between grips: the control's body"},
        {{100, 108}, dhNone, Qt::PointingHandCursor, "left strip above its grip"},
        {{160, 120}, dhNone, Qt::PointingHandCursor, "inside the control"},
        {{500, 300}, dhNone, Qt::ArrowCursor, "empty panel"},
        {{340, 215}, dhNone, Qt::ArrowCursor, "another control"},
    };
    for (const TRow &row : rows) {
        EXPECT_EQ(Surface->HandleAt(row.Point.x(), row.Point.y()), row.Handle) << row.Rule;
        EXPECT_EQ(Surface->CursorAt(row.Point.x(), row.Point.y()), row.Cursor) << row.Rule;
    }
    // The cursor is shown on the window under the mouse as it moves.
    QMouseEvent hover(QEvent::MouseMove, QPointF(99, 99), Panel->mapToGlobal(QPointF(99, 99)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    // A buttonless move is enough for the panel to set its cursor from what lies under the point.
    QApplication::sendEvent(Panel, &hover);
    EXPECT_EQ(Panel->cursor().shape(), Qt::SizeFDiagCursor);

    // Two selected: no grips anywhere, sizing arrows only over the first control's handles.
    Click(B, QPoint(5, 5), Qt::ShiftModifier);
    ASSERT_EQ(Selected(), QList<QWidget *>({A, B}));
    // With two controls selected, neither handle set offers resizing.
    EXPECT_FALSE(HandlesOf(A)->Resizable());
    EXPECT_FALSE(HandlesOf(B)->Resizable());
    const QImage strip = HandlesOf(A)->Handle(0)->grab().toImage();
    // Pixel (3, 3) would be white inside a grip, so a non-white colour there means no grip is
    // drawn.
    EXPECT_NE(strip.pixelColor(3, 3), QColor(Qt::white));
    // The 4 x 2 pattern: grey at (2, 0) and (1, 1) of every cell, button face elsewhere.
    const QColor grey(0x80, 0x80, 0x80), face = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(strip.pixelColor(30, 0), grey);
    EXPECT_EQ(strip.pixelColor(29, 1), grey);
    EXPECT_EQ(strip.pixelColor(28, 0), face);
    EXPECT_EQ(strip.pixelColor(30, 1), face);
    // A's right-bottom corner still gives the sizing arrow. B's right-bottom corner at (380, 230)
    // does not, and it also returns no handle.
    EXPECT_EQ(Surface->CursorAt(220, 140), Qt::SizeFDiagCursor);
    EXPECT_EQ(Surface->CursorAt(380, 230), Qt::ArrowCursor);   // B's right-bottom grip spot
    EXPECT_EQ(Surface->HandleAt(380, 230), dhNone);
    // B's strips are still shown even though they carry no grips.
    EXPECT_TRUE(HandlesOf(B)->Handle(3)->isVisible());

    // One selected: white grips with a black frame.
    Click(Panel, QPoint(500, 50));
    Click(A, QPoint(5, 5));
    const QImage grip = HandlesOf(A)->Handle(0)->grab().toImage();
    // The grip is white inside with a black frame, and x 30 lies past it on the strip's hatched
    // pattern.
    EXPECT_EQ(grip.pixelColor(3, 3), QColor(Qt::white));
    EXPECT_EQ(grip.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_NE(grip.pixelColor(30, 3), QColor(Qt::white));
}

TEST_F(DesignSurface, KeysMoveResizeSelectParentAndAskToDelete)
{
    Click(A, QPoint(5, 5));
    struct TRow {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        QRect Result;
        const char *Rule;
    };
    // Each row starts from the previous row's result, so the moves return A to (100, 100) and the
    // resizes return it to 120 x 40. The last row checks that an arrow without a modifier changes
    // nothing.
    static const TRow rows[] = {
        {Qt::Key_Right, Qt::ControlModifier, {101, 100, 120, 40}, "Ctrl+Right: one pixel, no snapping"},
        {Qt::Key_Up, Qt::ControlModifier, {101, 99, 120, 40}, "Ctrl+Up"},
        {Qt::Key_Left, Qt::ControlModifier, {100, 99, 120, 40}, "Ctrl+Left"},
        {Qt::Key_Down, Qt::ControlModifier, {100, 100, 120, 40}, "Ctrl+Down"},
        {Qt::Key_Right, Qt::ShiftModifier, {100, 100, 121, 40}, "Shift+Right: wider"},
        {Qt::Key_Down, Qt::ShiftModifier, {100, 100, 121, 41}, "Shift+Down: taller"},
        {Qt::Key_Left, Qt::ShiftModifier, {100, 100, 120, 41}, "Shift+Left: narrower"},
        {Qt::Key_Up, Qt::ShiftModifier, {100, 100, 120, 40}, "Shift+Up: lower"},
        {Qt::Key_Right, Qt::NoModifier, {100, 100, 120, 40}, "plain arrow: nothing"},
    };
    for (const TRow &row : rows) {
        QTest::keyClick(Panel, Qt::Key(row.Key), row.Modifiers);
        EXPECT_EQ(A->geometry(), row.Result) << row.Rule;
        EXPECT_EQ(HandlesOf(A)->Handle(0)->pos(), A->pos() - QPoint(4, 4)) << row.Rule;
    }

    A->resize(1, 1);
    // Starting from 1 x 1, Shift+Left and Shift+Up would shrink it further, but the size holds at
    // one pixel.
    QTest::keyClick(Panel, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(Panel, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(A->size(), QSize(1, 1));   // never below one pixel

    Log.clear();
    // Delete only fires OnDelete; the test then shows the control is neither deselected nor
    // detached.
    QTest::keyClick(Panel, Qt::Key_Delete);
    EXPECT_EQ(Log, QStringList({"delete"}));
    EXPECT_EQ(Selected(), QList<QWidget *>({A}));   // deleting is the owner's business
    EXPECT_EQ(A->parentWidget(), Panel);

    // Escape replaces the selection with the selected control's parent, here the panel itself.
    QTest::keyClick(Panel, Qt::Key_Escape);
    EXPECT_EQ(Selected(), QList<QWidget *>({Panel}));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(HandlesOf(Panel)->Handle(i)->isVisible());   // the container shows no handles

    // With the selection emptied, Delete, Escape and Ctrl+arrow each do nothing and fire no
    // callback.
    Surface->SelectOnly(nullptr);
    Log.clear();
    QTest::keyClick(Panel, Qt::Key_Delete);
    QTest::keyClick(Panel, Qt::Key_Escape);
    QTest::keyClick(Panel, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(Log.isEmpty());   // nothing selected: nothing fires
}

TEST_F(DesignSurface, WhichKeysTheSurfaceConsumes)
{
    Click(A, QPoint(5, 5));
    TEventRecorder recorder;   // sees what the panel lets through to its parents
    // Key events a widget leaves unaccepted go up its parent chain, so the filter on this ancestor
    // sees exactly what the panel lets through.
    ScrollBox->installEventFilter(&recorder);
    struct TRow {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        bool PressPasses, ReleasePasses;
        const char *Rule;
    };
    // For Ctrl+arrow and Shift+arrow the panel takes the press. For Ctrl+C, Ctrl+V, Ctrl+X and
    // Escape it lets the press through and takes the release. Everything else passes both ways.
    static const TRow rows[] = {
        {Qt::Key_Left, Qt::ControlModifier, false, true, "Ctrl+arrow: the press is the move"},
        {Qt::Key_Down, Qt::ShiftModifier, false, true, "Shift+arrow: the press is the resize"},
        {Qt::Key_C, Qt::ControlModifier, true, false, "Ctrl+C: the release is swallowed"},
        {Qt::Key_V, Qt::ControlModifier, true, false, "Ctrl+V"},
        {Qt::Key_X, Qt::ControlModifier, true, false, "Ctrl+X"},
        {Qt::Key_C, Qt::ShiftModifier, true, true, "Shift+C passes"},
        {Qt::Key_A, Qt::NoModifier, true, true, "a plain letter passes"},
        {Qt::Key_Escape, Qt::NoModifier, true, false, "Esc: the release selects the parent"},
    };
    for (const TRow &row : rows) {
        recorder.Events.clear();
        QTest::keyClick(Panel, Qt::Key(row.Key), row.Modifiers);
        EXPECT_EQ(recorder.Events.contains({QEvent::KeyPress, row.Key}), row.PressPasses) << row.Rule;
        EXPECT_EQ(recorder.Events.contains({QEvent::KeyRelease, row.Key}), row.ReleasePasses) << row.Rule;
    }
    ScrollBox->removeEventFilter(&recorder);
}

TEST_F(DesignSurface, CreateClickAndDragMakeTheOwnersClass)
{
    QString askedWith;
    // The callback records the class name the surface offers and answers with the class to create.
    Surface->OnGetAddClass = [&](QObject *, QString &className) {
        askedWith = className;
        className = "TQELVEdit";
    };
    QWidget probeParent;
    // The size a freshly made TQELVEdit gets on its own; rows whose expected size is empty expect
    // this size.
    const QSize defaultSize = TQELVEdit(&probeParent).size();
    struct TRow {
        QPoint From, To;
        QRect Result;
        const char *Rule;
    };
    // Traces: the drag (81, 24) snaps to (80, 24). The drag (-80, -50) snaps to (-80, -48), so the
    // rectangle runs from (400, 252) to (480, 300) once its ends are put in order.
    static const TRow rows[] = {
        {{400, 50}, {400, 50}, {400, 50, 0, 0}, "a click: at the point, the control's own size"},
        {{400, 100}, {403, 102}, {400, 100, 0, 0}, "a drag under one step acts as a click"},
        {{400, 150}, {481, 174}, {400, 150, 80, 24}, "a drag: the dragged rectangle in steps of 4"},
        {{480, 300}, {400, 250}, {400, 252, 80, 48}, "dragged up and left: ends put in order"},
    };
    int n = 0;
    for (const TRow &row : rows) {
        Log.clear();
        Drag(row.From, row.To);
        ++n;
        // Names count up from QELVEdit1, because the fixture's edits are named EditA and EditB and
        // no QELVEdit name exists yet.
        auto *created = Panel->findChild<TQELVEdit *>(QString("QELVEdit%1").arg(n));
        ASSERT_TRUE(created) << row.Rule;
        const QSize size = row.Result.size().isEmpty() ? defaultSize : row.Result.size();
        EXPECT_EQ(created->geometry(), QRect(row.Result.topLeft(), size)) << row.Rule;
        EXPECT_EQ(created->text(), "") << row.Rule;
        EXPECT_EQ(created->parentWidget(), Panel) << row.Rule;
        EXPECT_TRUE(created->isVisible()) << row.Rule;
        EXPECT_EQ(Selected(), QList<QWidget *>({created})) << row.Rule;
        // Creation selects the new control before it reports the change.
        EXPECT_EQ(Log, QStringList({"selection", "change"})) << row.Rule;
        EXPECT_TRUE(Surface->PendingClass.isEmpty()) << row.Rule;
    }
    // The surface always offered an empty class name and relied on the callback to fill it.
    EXPECT_EQ(askedWith, "");

    // A new control is designed at once: a click on it selects it instead of focusing it.
    Surface->OnGetAddClass = nullptr;
    auto *first = Panel->findChild<TQELVEdit *>("QELVEdit1");
    Click(first, QPoint(3, 3));
    EXPECT_EQ(Selected(), QList<QWidget *>({first}));
    EXPECT_FALSE(first->hasFocus());
}

TEST_F(DesignSurface, CreateOnAContainerPutsTheControlInsideIt)
{
    auto *group = new TStandInGroup(Panel);
    group->setGeometry(50, 250, 200, 120);
    group->show();
    Surface->OnGetAddClass = [](QObject *, QString &className) { className = "TQelvPaperSN"; };
    // The drag runs from (70, 270) to (110, 290) in panel coordinates. The group sits at (50,
    // 250), so the label lands at (20, 20) and measures 40 x 20.
    Drag(QPoint(70, 270), QPoint(110, 290));
    auto *label = group->findChild<TQelvPaperSN *>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->parentWidget(), group);
    EXPECT_EQ(label->geometry(), QRect(20, 20, 40, 20));   // in the group's coordinates
    EXPECT_EQ(label->text(), "  ");                        // the paper serial starts with two blanks
    EXPECT_EQ(label->objectName(), "QelvPaperSN1");
    // The panel finds the designed control inside the container; its handles sit in panel coordinates.
    EXPECT_EQ(Surface->ControlAt(80, 280), label);
    // In panel coordinates the label is (70, 270, 40, 20); grown by 4 on each side, the top strip
    // starts at (66, 266) and is 48 wide.
    EXPECT_EQ(HandlesOf(label)->Handle(0)->geometry(), QRect(66, 266, 48, 8));
    // Inner widgets of a control that takes no children are not separate controls.
    auto *inner = new QLineEdit(A);
    inner->setGeometry(0, 0, 50, 20);
    inner->show();
    // The point (105, 105) is over the inner edit, but the hit test stops at A because an edit
    // takes no children.
    EXPECT_EQ(Surface->ControlAt(105, 105), A);
}

TEST_F(DesignSurface, AddNewControlForTheTemplateLoader)
{
    struct TRow {
        const char *ClassName;
        const char *Name;
        const char *Text;
    };
    static const TRow rows[] = {
        {"TQELVEdit", "QELVEdit1", ""},
        {"TQELVEdit", "QELVEdit2", ""},
        {"TQelvPaperSN", "QelvPaperSN1", "  "},
        {"TQelvAreaEdit", "QelvAreaEdit1", "  "},
        {"TOpSerial", "OpSerial1", "OpSerial"},   // publishes no Text: kept
    };
    for (const TRow &row : rows) {
        // AddNewControl reads PendingClass, and each row checks that the call empties it again.
        Surface->PendingClass = row.ClassName;
        Log.clear();
        QWidget *control = Surface->AddNewControl();
        ASSERT_TRUE(control) << row.ClassName;
        EXPECT_EQ(control->objectName(), row.Name);
        EXPECT_EQ(control->property("text").toString(), row.Text) << row.ClassName;
        EXPECT_EQ(Log, QStringList({"selection", "change"}));
        EXPECT_TRUE(Surface->PendingClass.isEmpty());
    }
    Surface->PendingClass = "TNoSuchControl";
    EXPECT_EQ(Surface->AddNewControl(), nullptr);
    // Class lookup is case-sensitive, unlike the case-blind comparison used for object names.
    Surface->PendingClass = "tqelvedit";   // names are exact
    EXPECT_EQ(Surface->AddNewControl(), nullptr);
}

TEST_F(DesignSurface, UniqueNamesLookAtTheWholeWindow)
{
    // This object is outside the panel but inside the window, so the name search covers the whole
    // window.
    auto *elsewhere = new QObject(Window.get());
    elsewhere->setObjectName("qelvedit1");   // names compare without regard to case
    Surface->PendingClass = "TQELVEdit";
    // "qelvedit1" counts as taken, so the first free number is 2. The next call then gives 3.
    EXPECT_EQ(Surface->AddNewControl()->objectName(), "QELVEdit2");
    EXPECT_EQ(DesignUniqueName(Panel, "TQELVEdit"), "QELVEdit3");
    // The leading T is dropped and a number is always appended, so "EditA1" results even though
    // "EditA" itself is taken.
    EXPECT_EQ(DesignUniqueName(Panel, "TEditA"), "EditA1");
    EXPECT_EQ(DesignUniqueName(Panel, "TSurface"), "Surface1");
}

TEST_F(DesignSurface, HooksFollowTheControls)
{
    // The static_cast relies on the active surface's messenger being a
    // TJvDesignWinControlHookMessenger.
    auto *messenger = static_cast<TJvDesignWinControlHookMessenger *>(Surface->Messenger());
    ASSERT_TRUE(messenger);
    EXPECT_TRUE(messenger->IsHooked(A));
    // A widget added to a designed control later is hooked through its parent.
    auto *late = new QLineEdit(B);
    late->setGeometry(2, 2, 30, 20);
    late->show();
    // The new child is hooked without any call from the test, because it was added under the
    // hooked control B.
    EXPECT_TRUE(messenger->IsHooked(late));
    EXPECT_EQ(Panel->focusPolicy(), Qt::ClickFocus);
    Click(late, QPoint(3, 3));
    // A click on the inner edit selects its designed parent B, and the inner edit does not take
    // focus.
    EXPECT_EQ(Selected(), QList<QWidget *>({B}));
    EXPECT_FALSE(late->hasFocus());

    // A selected control that dies leaves the selection and its hook.
    Log.clear();
    // Deleting B fires exactly one selection callback and also unhooks B's child.
    delete B;
    B = nullptr;
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_EQ(Log, QStringList({"selection"}));
    EXPECT_FALSE(messenger->IsHooked(late));

    // Designing stops: no hooks, no handles, the controls take the input again.
    Click(A, QPoint(5, 5));
    TEventRecorder recorder;
    A->installEventFilter(&recorder);
    // Deactivation drops the messenger and the selection, restores the edit's focus policy and
    // takes the panel's away.
    Panel->SetActive(false);
    EXPECT_EQ(Surface->Messenger(), nullptr);
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_EQ(A->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(Panel->focusPolicy(), Qt::NoFocus);   // click focus only while designing
    // The handle widgets disappear only once pending deferred deletes have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Panel->findChildren<TJvDesignHandle *>().isEmpty());
    Click(A, QPoint(5, 5));
    // With the hooks gone, the press reaches A itself and A takes focus.
    EXPECT_TRUE(recorder.Events.contains({QEvent::MouseButtonPress, 0}));
    EXPECT_TRUE(A->hasFocus());
    EXPECT_TRUE(Selected().isEmpty());
    A->removeEventFilter(&recorder);
}

TEST_F(DesignSurface, AClickFromElsewhereRestartsDesigningOnTheFocusedPanel)
{
    auto *outside = new QLineEdit(Window.get());
    Window->layout()->addWidget(outside);
    outside->show();
    Panel->setFocusPolicy(Qt::NoFocus);   // so that the click itself does not focus the panel
    outside->setFocus();
    ASSERT_FALSE(Panel->hasFocus());
    // The click arrives while another widget has focus. The surface switches designing off and on
    // again and refocuses the panel before handling the click.
    Click(A, QPoint(5, 5));
    EXPECT_TRUE(Panel->hasFocus());
    // Switched off and on (two selection events), then the click's own.
    EXPECT_EQ(Log, QStringList({"selection", "selection", "selection"}));
    EXPECT_EQ(Selected(), QList<QWidget *>({A}));
    auto *messenger = static_cast<TJvDesignWinControlHookMessenger *>(Surface->Messenger());
    ASSERT_TRUE(messenger);
    EXPECT_TRUE(messenger->IsHooked(A));
    // Clears handles left for deferred deletion by the restart before the drag.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The 8-pixel drag is two full steps, so A moves from 100 to 108.
    Drag(QPoint(110, 110), QPoint(118, 110));
    EXPECT_EQ(A->pos(), QPoint(108, 100));
}

TEST_F(DesignSurface, ActivationAndSelectionErrors)
{
    // A surface built without a container cannot be activated, and says so through EDesignError.
    TJvDesignSurface orphan;
    try {
        orphan.SetActive(true);
        FAIL() << "no container";
    } catch (const EDesignError &e) {
        EXPECT_EQ(e.Message(), "TJvDesignSurface: Container is nil");
    }
    QWidget host;
    TJvDesignSurface owned(&host);
    // With the controller class cleared, activation fails even though a container is present.
    owned.SetControllerClass(nullptr);
    try {
        owned.SetActive(true);
        FAIL() << "no controller class";
    } catch (const EDesignError &e) {
        EXPECT_EQ(e.Message(), "TJvDesignSurface: Controller is nil");
    }
    try {
        Surface->Selector()->AddToSelection(nullptr);
        FAIL() << "nil selection";
    } catch (const EDesignError &e) {
        EXPECT_EQ(e.Message(), "Cannot add a nil selection.");
    }
    // SetSelection keeps only the controls, in order, and fires nothing.
    QObject notAControl;
    // Of B, the plain QObject and A, only the widgets are kept, in the order given.
    Surface->SetSelection({B, &notAControl, A});
    EXPECT_EQ(Selected(), QList<QWidget *>({B, A}));
    EXPECT_TRUE(Log.isEmpty());
    // When the selection holds several controls, the target container is the panel.
    EXPECT_EQ(Surface->TargetContainer(), Panel);
    Surface->SelectOnly(A);
    EXPECT_EQ(Surface->TargetContainer(), Panel);   // an edit takes no children: its parent
}

TEST_F(DesignSurface, PanelDrawsBackgroundAndRulesOnlyWhileDesigning)
{
    QImage background(64, 48, QImage::Format_RGB32);
    background.fill(QColor(0x20, 0x40, 0x60));
    // The background image is drawn at the panel's top-left, which is what pixel (10, 10) checks.
    Panel->SetBackgroundJpeg(background);
    QPalette white = Panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    // A white window colour keeps the grey rule colours distinct from the panel's own background.
    Panel->setPalette(white);
    // The controls are removed so that nothing covers the sampled columns.
    delete A;
    delete B;
    A = B = nullptr;
    int painted = 0;
    Panel->OnPaint = [&](QObject *sender) {
        EXPECT_EQ(sender, Panel);
        ++painted;
    };
    QImage image = Panel->grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 10), QColor(0x20, 0x40, 0x60));
    // A rule line at x = 32 and a half-step line at x = 80, dotted: some pixels of each column.
    const auto columnHas = [&](int x, QColor colour) {
        for (int y = 100; y < 140; ++y)
            if (image.pixelColor(x, y) == colour)
                return true;
        return false;
    };
    EXPECT_TRUE(columnHas(96, QColor(0xDD, 0xDD, 0xDD)));
    EXPECT_TRUE(columnHas(80, QColor(0xF0, 0xF0, 0xF0)));
    EXPECT_GT(painted, 0);

    // With rules switched off, the rule column disappears while the panel is still designing.
    Panel->SetDrawRules(false);
    image = Panel->grab().toImage();
    EXPECT_FALSE(columnHas(96, QColor(0xDD, 0xDD, 0xDD)));

    Panel->SetDrawRules(true);
    // With designing off, neither the rules nor OnPaint appear in a normal paint, even though
    // rules are switched on.
    Panel->SetActive(false);
    painted = 0;
    image = Panel->grab().toImage();
    EXPECT_FALSE(columnHas(96, QColor(0xDD, 0xDD, 0xDD)));
    EXPECT_EQ(painted, 0);
    // DoPaintEvent fires OnPaint directly, once per call, whether designing is on or off.
    Panel->DoPaintEvent();
    EXPECT_EQ(painted, 1);
}

TEST(DesignPaint, RulesAtEveryStepUpToTheRoundedUpCount)
{
    QImage image(100, 70, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Image width 100 with step 32 gives 3.125 steps, rounded up to 4, so rule columns appear
        // at 0, 32, 64 and 96.
        PaintRules(painter, image.rect(), 32, false);
    }
    const QColor rule(0xDD, 0xDD, 0xDD);
    const auto columnHas = [&](int x) {
        for (int y = 1; y < 32; ++y)   // between the horizontal rules
            if (image.pixelColor(x, y) == rule)
                return true;
        return false;
    };
    for (int x : {0, 32, 64, 96})
        EXPECT_TRUE(columnHas(x)) << x;
    // Column 33 is one pixel past a rule. With the last argument false, the midway columns 16, 48
    // and 80 stay clear.
    for (int x : {16, 48, 80, 33})
        EXPECT_FALSE(columnHas(x)) << x;
}

TEST(DesignScrollBox, FocusDoesNotScroll)
{
    // Both box types run the same steps, so only the box type explains any difference in
    // scrolling.
    for (bool designBox : {true, false}) {
        QWidget window;
        window.resize(200, 200);
        auto *layout = new QVBoxLayout(&window);
        QScrollArea *box = designBox ? new TJvDesignScrollBox(&window) : new QScrollArea(&window);
        layout->addWidget(box);
        auto *page = new QWidget;
        page->resize(180, 2000);
        auto *top = new QLineEdit(page);
        top->move(5, 5);
        auto *bottom = new QLineEdit(page);
        bottom->move(5, 1800);
        box->setWidget(page);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        top->setFocus();
        // Tab moves focus from the edit at y 5 to the one at y 1800, far below the 200-pixel
        // window.
        QTest::keyClick(top, Qt::Key_Tab);
        EXPECT_TRUE(bottom->hasFocus());
        // The standard box scrolls the focused edit into view; the design box stays put.
        EXPECT_EQ(box->verticalScrollBar()->value() == 0, designBox);
    }
}

#include "PDesignSurface_test.moc"
