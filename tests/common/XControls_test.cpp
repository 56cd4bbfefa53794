/*
 * Tests the custom controls: number edits, the hint edit, bitmap buttons, picture buttons, the
 * link label, panels, the radio group, the tree view, the date picker and the program cursors. The
 * helpers in the anonymous namespace count beeps through a hook, grab widgets into ARGB32 images
 * kept on disk, scan those images with colour predicates, and deliver mouse, enter and leave
 * events synchronously through QApplication::sendEvent. Message boxes are captured by a recording
 * sink that a guard installs for its scope, so each table row gets a fresh sink. Widget state can
 * be checked right after each sent event.
 */
#include "Beep.h"
#include "Colors.h"
#include "HintEdit.h"
#include "MessageSink.h"
#include "MupoButtons.h"
#include "MyLinkEx.h"
#include "NumEdit.h"
#include "ProgramClock.h"
#include "ProgramCursors.h"
#include "ScreenCursors.h"
#include "XAdditional.h"
#include "XBitBtn.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Installs a beep hook for its lifetime and clears it in the destructor, so the lambda never
// outlives the counter it captures; it must exist before the keys are sent.
struct TBeepCounter {
    int Count = 0;
    TBeepCounter() { SetBeepHook([this] { ++Count; }); }
    ~TBeepCounter() { SetBeepHook(nullptr); }
};

// Grabs go beside the test programs, so a failing run leaves the pictures to look at.
QImage GrabAndKeep(QWidget &widget, const QString &name)
{
    // Converting every grab to ARGB32 lets the colour predicates read channels the same way
    // whatever format the widget painted into.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QString folder = QCoreApplication::applicationDirPath() + "/artefacts";
    // mkpath also succeeds when the folder already exists, so repeated runs keep writing into it.
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/" + name + ".png")) << name.toStdString();
    return image;
}

// Both bounds are inclusive because QRect right() and bottom() are left+width-1; QRect(0,0,10,10)
// visits exactly 100 pixels. The area must lie inside the image.
int CountPixels(const QImage &image, const QRect &area, const std::function<bool(QColor)> &test)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y)))
                ++count;
    return count;
}

// Equal channels below 235 pass, so the white background and near-white shades are excluded while
// black (0,0,0) also passes.
bool IsGrey(QColor c)
{
    return c.red() == c.green() && c.green() == c.blue() && c.red() < 235;
}

// A null QRect united with another rect yields the other, so the box grows to cover every matching
// pixel and stays QRect() when nothing matches, which the disabled-button check relies on.
QRect BoundingBoxOf(const QImage &image, const std::function<bool(QColor)> &test)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// A 15-unit tolerance allows slight shading, but the faded red of a disabled button fails because
// its green and blue come from the face colour.
bool IsPureRed(QColor c)
{
    return c.red() > 240 && c.green() < 15 && c.blue() < 15;
}

// A release reports no buttons held, since the left button has just come up; a press reports it
// held. The default point (5,5) lies inside every widget used here.
void SendMouse(QWidget &widget, QEvent::Type type, QPoint at = {5, 5})
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void SendEnter(QWidget &widget)
{
    // A hand-built enter event stands in for real pointer motion, which never happens in these
    // tests.
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&widget, &event);
}

void SendLeave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}
} // namespace

// Each row gives a text, the value read back and, when a box is expected, the start of its text.
// 2147483647 is the largest value that reads back; one above it, or below the negative limit,
// reads 0 and raises one error box, while empty and non-numeric text read 0 silently.
TEST(NumEdit, IntEditValueReads)
{
    struct TRow {
        const char *Text;
        qint64 Value;
        const char *Box;   // nullptr: no box
    };
    static const TRow rows[] = {
        {"2147483648", 0, "输入的数值超过整数范围\r\n2147483648"},
        {"2147483647", 2147483647, nullptr},
        {"-5", -5, nullptr},
        {"", 0, nullptr},
        {"abc", 0, nullptr},
        {"-2147483649", 0, "输入的数值不是有效整数\r\nERangeError\r"},
    };
    for (const TRow &row : rows) {
        TRecordingMessageSink sink;
        TMessageSinkGuard guard(&sink);
        TIntEdit edit;
        edit.setText(QString::fromUtf8(row.Text));
        EXPECT_EQ(edit.Value(), row.Value) << row.Text;
        if (!row.Box) {
            EXPECT_TRUE(sink.Requests.empty()) << row.Text;
            continue;
        }
        // ASSERT ends the test on a wrong count, so Requests[0] is never read from an empty list.
        ASSERT_EQ(sink.Requests.size(), 1u) << row.Text;
        // Only the prefix is compared, so the box may carry further text after it.
        EXPECT_TRUE(sink.Requests[0].Text.startsWith(QString::fromUtf8(row.Box))) << row.Text;
        EXPECT_EQ(sink.Requests[0].Caption, "错误");
        EXPECT_TRUE(sink.Requests[0].Flags & MB_ICONERROR);
    }
}

TEST(NumEdit, KeyFilters)
{
    struct TRow {
        const char *Rule;
        bool Float;
        bool AllowNegative;
        const char *Start;
        QList<Qt::Key> Keys;
        const char *Expected;
        int Beeps;
    };
    const TRow rows[] = {
        {"a typed digit replaces a lone 0", false, false, "0", {Qt::Key_7}, "7", 0},
        {"letters are refused", false, false, "12", {Qt::Key_A}, "12", 1},
        {"minus refused without negatives", false, false, "0", {Qt::Key_Minus}, "0", 1},
        {"minus taken with negatives", false, true, "0", {Qt::Key_Minus, Qt::Key_5}, "-5", 0},
        {"backspace clears a lone 0", false, false, "0", {Qt::Key_Backspace}, "", 0},
        {"a minus before the end stops digits", false, false, "-12", {Qt::Key_3}, "-12", 1},
        {"typing stops at 9 characters", false, false, "123456789", {Qt::Key_1}, "123456789", 1},
        {"float takes one separator", true, false, "1", {Qt::Key_Period, Qt::Key_5}, "1.5", 0},
        {"a second separator beeps", true, false, "1.5", {Qt::Key_Period}, "1.5", 1},
        {"Enter beeps in a float edit", true, false, "1.5", {Qt::Key_Return}, "1.5", 1},
        {"float keeps its 0", true, false, "0", {Qt::Key_7}, "07", 0},
    };
    for (const TRow &row : rows) {
        // A fresh counter per row makes each row's beep count start at zero.
        TBeepCounter beeps;
        // Held as the THintEdit base so both edit kinds run the same key loop; the int edit needs
        // its own pointer first to call SetAllowNegative.
        std::unique_ptr<THintEdit> edit;
        if (row.Float) {
            edit = std::make_unique<TFloatEdit>();
        } else {
            auto intEdit = std::make_unique<TIntEdit>();
            intEdit->SetAllowNegative(row.AllowNegative);
            edit = std::move(intEdit);
        }
        edit->setText(QString::fromUtf8(row.Start));
        for (Qt::Key key : row.Keys)
            QTest::keyClick(edit.get(), key);
        EXPECT_EQ(edit->text(), QString::fromUtf8(row.Expected)) << row.Rule;
        EXPECT_EQ(beeps.Count, row.Beeps) << row.Rule;
    }
}

// SetValue writes at most four decimals and drops trailing zeros: 1.23456 becomes 1.2346, 2 stays
// 2, and 0.00004 rounds to 0.
TEST(NumEdit, FloatEditValue)
{
    struct TRow {
        double Value;
        const char *Text;
    };
    static const TRow rows[] = {
        {1.23456, "1.2346"}, {2, "2"}, {1.5, "1.5"}, {-1.23456, "-1.2346"}, {0.00004, "0"}, {1234567.8, "1234567.8"},
    };
    for (const TRow &row : rows) {
        TFloatEdit edit;
        edit.SetValue(row.Value);
        EXPECT_EQ(edit.text(), QString::fromUtf8(row.Text)) << row.Value;
    }
    // 0.5 / 10000 * 3 is 0.00015, halfway between 0.0001 and 0.0002; the expected text is 0.0002.
    EXPECT_EQ(FloatEditText(0.5 / 10000 * 3), "0.0002") << "1.5 ten-thousandths round to even";

    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    TFloatEdit edit;
    // Reading an empty edit gives 0 and writes "0" back into it without a box; "abc" afterwards
    // also reads 0 but raises exactly one box.
    edit.setText("");
    EXPECT_EQ(edit.Value(), 0);
    EXPECT_EQ(edit.text(), "0");
    EXPECT_TRUE(sink.Requests.empty());
    edit.setText("abc");
    EXPECT_EQ(edit.Value(), 0);
    ASSERT_EQ(sink.BoxTexts().size(), 1);
    EXPECT_TRUE(sink.BoxTexts().at(0).startsWith("转换数值出错EConvertError\r"));
}

TEST(HintEdit, GreyHintOnlyWhileEmptyAndUnfocused)
{
    QWidget window;
    window.resize(240, 80);
    auto *edit = new THintEdit(&window);
    edit->setGeometry(10, 10, 200, 26);
    edit->SetHintString("请输入");
    auto *other = new TXEdit(&window);
    other->setGeometry(10, 44, 100, 26);

    // The 3-pixel inset skips the frame. For the 200x26 edit, inner spans x 3..196 and y 3..22
    // with centre x 99, so right starts at 99 and is 97 wide, and left starts at 3 and is 96 wide.
    const QRect inner = edit->rect().adjusted(3, 3, -3, -3);
    const QRect right(inner.center().x(), inner.top(), inner.right() - inner.center().x(), inner.height());
    const QRect left(inner.left(), inner.top(), inner.center().x() - inner.left(), inner.height());

    const QImage empty = GrabAndKeep(*edit, "HintEdit_empty");
    EXPECT_GT(CountPixels(empty, right, IsGrey), 20);
    EXPECT_EQ(CountPixels(empty, left, IsGrey), 0);
    // The hint ends 10 pixels before the right edge.
    const QRect hint = BoundingBoxOf(empty.copy(inner), IsGrey).translated(inner.topLeft());
    EXPECT_NEAR(hint.right(), edit->width() - 10, 3);

    edit->setText("abc");
    const QImage typed = GrabAndKeep(*edit, "HintEdit_text");
    EXPECT_EQ(CountPixels(typed, right, IsGrey), 0);

    edit->clear();
    // Focus only sticks in a shown, active window, and processEvents delivers the focus change
    // before the grab.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    const QImage focused = GrabAndKeep(*edit, "HintEdit_focused");
    EXPECT_EQ(CountPixels(focused, right, IsGrey), 0);
    other->setFocus();
    QCoreApplication::processEvents();
    // Moving focus to the other edit must repaint the hint; this grab is not saved to disk.
    EXPECT_GT(CountPixels(edit->grab().toImage(), right, IsGrey), 20) << "the hint comes back when the focus leaves";
}

TEST(XBitBtn, OkAndExitButtons)
{
    TXOk ok;
    EXPECT_EQ(ok.size(), QSize(90, 30));
    EXPECT_EQ(ok.text(), "确定");
    EXPECT_EQ(ok.toolTip(), "确定");
    EXPECT_EQ(ok.GlyphNumber(), 106);
    EXPECT_EQ(ok.font().pointSize(), 10);
    const QImage image = GrabAndKeep(ok, "XOk");
    EXPECT_EQ(image.size(), QSize(90, 30));
    // The green tick of glyph 106 and the dark caption are both drawn.
    const int green = CountPixels(image, image.rect(), [](QColor c) { return c.green() > 100 && c.red() < 80 && c.blue() < 120; });
    const int dark = CountPixels(image, image.rect().adjusted(45, 4, -4, -4), [](QColor c) { return c.lightness() < 80; });
    EXPECT_GT(green, 10);
    EXPECT_GT(dark, 10);

    TXExit exit;
    EXPECT_EQ(exit.text(), "退出");
    EXPECT_EQ(exit.GlyphNumber(), 103);
    EXPECT_FALSE(exit.icon().isNull());
}

// W and H are the button, w and h the picture, tw the caption width and th the caption height plus
// 4. Layout 0 without a caption expects ((80-10)/2, (60-8)/2) = (35,26); with the 2-pixel downward
// offset the red box is (35,28) at 10x8. Layout 3 adds the caption width and a 5-pixel gap.
TEST(MupoButtons, LayoutsPlacePictureAndCaptionByTheirFormulas)
{
    QImage red(10, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    struct TRow {
        int Layout;
        bool Caption;
    };
    static const TRow rows[] = {{0, false}, {0, true}, {1, true}, {2, true}, {3, true}, {2, false}};
    for (const TRow &row : rows) {
        // A new button per row keeps one layout's settings from carrying into the next.
        TCustomMupoButton button;
        button.resize(80, 60);
        button.SetButtonStyle(2);
        button.SetButtonLayout(row.Layout);
        button.SetImageNormal(red);
        if (row.Caption)
            button.SetCaption("Go");
        const QFontMetrics metrics(button.font());
        const int W = 80, H = 60, w = 10, h = 8;
        const int tw = row.Caption ? metrics.horizontalAdvance("Go") : 0;
        const int th = row.Caption ? metrics.height() + 4 : 0;
        QPoint expected;
        switch (row.Layout) {
        case 0: expected = {(W - w) / 2, (H - h - th) / 2}; break;
        case 1: expected = {(W - w) / 2, (H - h - th) / 2 + th}; break;
        case 2: expected = {(W - w - tw) / 2, (H - h) / 2}; break;
        default: expected = {(W - w - tw) / 2 + tw + 5, (H - h) / 2}; break;
        }
        const QRect box = BoundingBoxOf(button.grab().toImage(), IsPureRed);
        EXPECT_EQ(box, QRect(expected + QPoint(0, 2), QSize(w, h))) << "layout " << row.Layout << " caption " << row.Caption;
    }
}

TEST(MupoButtons, NormalPressedAndDisabledLooks)
{
    QImage red(12, 12, QImage::Format_ARGB32);
    red.fill(Qt::red);
    TSingleMupoButton button;
    button.resize(60, 50);
    button.SetButtonStyle(1);
    button.SetCaption("OK");
    button.SetImageNormal(red);
    EXPECT_EQ(button.State(), TCustomMupoButton::StateUp);

    const QImage normal = GrabAndKeep(button, "MupoButton_normal");
    EXPECT_EQ(normal.pixelColor(1, 1), TColorToQColor(13226196)) << "face colour";
    const QRect normalBox = BoundingBoxOf(normal, IsPureRed);

    int entered = 0, exited = 0, clicks = 0;
    button.OnMouseEnter = [&](QObject *) { ++entered; };
    button.OnMouseExit = [&](QObject *) { ++exited; };
    QObject::connect(&button, &TCustomMupoButton::clicked, [&] { ++clicks; });
    SendEnter(button);
    SendMouse(button, QEvent::MouseButtonPress);
    EXPECT_EQ(button.State(), TCustomMupoButton::StatePressed);
    EXPECT_TRUE(button.MouseOver());
    const QImage pressed = GrabAndKeep(button, "MupoButton_pressed");
    // Pressing shifts the picture by 2 pixels right and down.
    EXPECT_EQ(BoundingBoxOf(pressed, IsPureRed), normalBox.translated(2, 2));
    // Pressed flat frame: the shadow colour along the top.
    EXPECT_EQ(pressed.pixelColor(10, 0), TColorToQColor(clBtnShadow));
    SendMouse(button, QEvent::MouseButtonRelease);
    EXPECT_EQ(button.State(), TCustomMupoButton::StateUp);
    EXPECT_EQ(clicks, 1);
    SendLeave(button);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(exited, 1);
    EXPECT_FALSE(button.MouseOver());

    button.setEnabled(false);
    EXPECT_EQ(button.State(), TCustomMupoButton::StateDisabled);
    // The disabled picture keeps a third of full opacity: 255/3 = 85.
    EXPECT_EQ(button.DisabledImage().pixelColor(0, 0).alpha(), 255 / 3);
    const QImage disabled = GrabAndKeep(button, "MupoButton_disabled");
    // The faded red over the face colour: a third of red, two thirds of the face.
    const QColor face = TColorToQColor(13226196);
    const QColor blended = disabled.pixelColor(normalBox.center());
    // Red at alpha 85 over the face gives 85 plus 170/255 of the face's red; green has only the
    // face's share, because the picture has no green. The tolerance of 3 allows for rounding.
    EXPECT_NEAR(blended.red(), (255 * 85 + face.red() * 170) / 255, 3);
    EXPECT_NEAR(blended.green(), face.green() * 170 / 255, 3);
    EXPECT_EQ(BoundingBoxOf(disabled, IsPureRed), QRect()) << "no full-strength red when disabled";
    button.setEnabled(true);
    EXPECT_EQ(button.State(), TCustomMupoButton::StateUp);

    // An indexed-colour picture must come back unchanged as the disabled image.
    QImage palettePicture(4, 4, QImage::Format_Indexed8);
    palettePicture.setColorTable({qRgba(255, 0, 0, 255)});
    palettePicture.fill(0);
    button.SetImageNormal(palettePicture);
    EXPECT_EQ(button.DisabledImage(), palettePicture) << "palette pictures are copied as they are";
}

TEST(MyLinkEx, HoverColoursAndUnderline)
{
    TMylinkEx link;
    EXPECT_EQ(link.text(), "Link");
    EXPECT_EQ(link.size(), QSize(20, 15));
    EXPECT_EQ(link.font().pointSize(), 10);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(link.font().underline()) << "a new link is underlined";
    EXPECT_EQ(link.FontColor(), QColor(Qt::black));

    // With zoom on, hovering turns the text blue and raises the size from 10 to 12; leaving
    // restores black at size 10 and drops the underline unless KeepUnderline is set.
    link.SetZoom(true);
    SendEnter(link);
    EXPECT_EQ(link.FontColor(), TColorToQColor(clBlue));
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.font().pointSize(), 12);
    SendLeave(link);
    EXPECT_EQ(link.FontColor(), QColor(Qt::black));
    EXPECT_FALSE(link.font().underline()) << "the underline goes once the mouse has left";
    EXPECT_EQ(link.font().pointSize(), 10);

    link.SetKeepUnderline(true);
    SendEnter(link);
    SendLeave(link);
    EXPECT_TRUE(link.font().underline());

    // This compiles only if TMylinkEx converts to MyLinkEx::TLinkLabel.
    MyLinkEx::TLinkLabel *alias = &link;
    EXPECT_EQ(alias, &link);
}

// SetDisableAll switches the hint edit, edit, memo and radio group, but the plain button stays
// enabled.
TEST(XPanel, DisableAllAndOnPaint)
{
    TXPanel panel;
    panel.resize(100, 60);
    auto *hint = new THintEdit(&panel);
    auto *edit = new TXEdit(&panel);
    auto *memo = new TXMemo(&panel);
    auto *group = new TXRadioGroup(&panel);
    auto *button = new TXButton(&panel);
    panel.SetDisableAll(true);
    for (QWidget *w : std::initializer_list<QWidget *>{hint, edit, memo, group})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_TRUE(button->isEnabled());
    panel.SetDisableAll(false);
    for (QWidget *w : std::initializer_list<QWidget *>{hint, edit, memo, group})
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();

    TXPanel painted;
    painted.resize(40, 30);
    painted.SetColor(clWhite);
    painted.SetBevelOuter(bvNone);
    // The OnPaint callback draws over the panel's own white fill, so the callback's red and the
    // panel's white both show.
    painted.OnPaint = [](TXPanel *, QPainter &canvas) { canvas.fillRect(10, 10, 5, 5, Qt::red); };
    const QImage image = painted.grab().toImage();
    EXPECT_EQ(image.pixelColor(12, 12), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
}

TEST(XControls, RadioGroupTreeViewDatePickerAndCursor)
{
    TXRadioGroup group;
    group.SetItems({"A", "B", "C"});
    // After SetItems nothing is selected (-1), and setting -1 clears the selection again.
    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItemIndex(2);
    EXPECT_EQ(group.ItemIndex(), 2);
    group.SetItemIndex(-1);
    EXPECT_EQ(group.ItemIndex(), -1);

    TXTreeView tree;
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{"x"}));
    tree.SetBoCustomItemHeight(true);
    tree.SetCustomItemHeight(31);
    tree.resize(100, 100);
    // Showing the tree and processing events lets it lay out its rows before the row rect is
    // measured.
    tree.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(tree.visualItemRect(tree.topLevelItem(0)).height(), 31);

    const QDateTime moment(QDate(2016, 5, 1), QTime(8, 30, 0));
    // The program clock returns a fixed moment until it is reset to nullptr below; EXPECT rather
    // than ASSERT lets that reset always run.
    SetProgramNowForTest([moment] { return moment; });
    TXDateTimePicker picker;
    picker.SetISNow(true);
    picker.Loaded();
    EXPECT_EQ(picker.dateTime(), moment);
    SetProgramNowForTest(nullptr);

    // The drag-copy picture is read on the first drag, not at start.
    QPixmapCache::clear();
    RegisterProgramCursors();
    EXPECT_TRUE(HasScreenCursor(crDragCopy));
    QPixmap read;
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral(":/qelv/cursors/drag_copy.png"), &read)) << "read at start";
    EXPECT_FALSE(ScreenCursor(crDragCopy).pixmap().isNull());
    UnregisterProgramCursors();
    EXPECT_FALSE(HasScreenCursor(crDragCopy));
}
