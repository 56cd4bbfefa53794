/*
 * Opens the 快递单 template's 顺丰运单 on the 1366 x 768 screen and checks that what the user clicks is
 * really there to click. On the 打印 tab, every visible button and line edit in the offsets row, and
 * the ribbon's help button, must be hit at its centre and near each corner, with the window first
 * maximised and then at 1024 x 720. In the designer, a 1维条码 is then added, and each visible option
 * button in its options pane is scrolled into view and checked the same way. WhollyShown does the
 * hit test, and each window's frame must fit inside the screen.
 */
#include "Design.h"
#include "Main.h"
#include "MainRibbon.h"
#include "RoadSteps.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <gtest/gtest.h>

// This road runs on the screen every road has: 1366 x 768 (the offscreen platform's screen, set by
// the roads' application), the smallest common laptop screen.

namespace {

// Where a widget shows in its window, checked at its centre and just inside each corner: true when
// each of these points lies inside the window and the widget under it is this one (or a child).
bool WhollyShown(QWidget *widget, std::string &why)
{
    QWidget *window = widget->window();
    // Shrinking by 2 on the top and left and 3 on the bottom and right keeps off the edge pixels:
    // a 100 x 30 widget is probed at (2,2), (96,2), (2,26), (96,26) and its centre.
    const QRect inside = widget->rect().adjusted(2, 2, -3, -3);
    for (const QPoint local : {inside.center(), inside.topLeft(), inside.topRight(), inside.bottomLeft(),
                               inside.bottomRight()}) {
        const QPoint at = widget->mapTo(window, local);
        // A point outside the window gives nullptr and is reported as "outside"; WidgetAt is only
        // asked about points inside the window.
        QWidget *under = window->rect().contains(at) ? WidgetAt(window, at) : nullptr;
        // A child under the point counts as shown, since it belongs to the widget.
        if (under != widget && !widget->isAncestorOf(under)) {
            why = VisibleCaption(widget).toStdString() + " (" + widget->objectName().toStdString() + ") at (" +
                  std::to_string(at.x()) + "," + std::to_string(at.y()) + ") of a window " +
                  std::to_string(window->width()) + " wide: " +
                  (under ? under->metaObject()->className() + std::string(" ") + under->objectName().toStdString()
                         : std::string("outside"));
            // The first failing point ends the check, so why names only that point.
            return false;
        }
    }
    return true;
}

} // namespace

TEST(Roads, WhatTheUserClicksShowsAtTheDefaultSize)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // This is ASSERT, not EXPECT: the layout and counts below only hold on the 1366 x 768 screen.
    ASSERT_EQ(screen.size(), QSize(1366, 768)) << "the test's screen";
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("顺丰运单")));
    TFrmMain *window = program.Window();
    ASSERT_TRUE(ClickTab(window, QStringLiteral("打印")));
    // Waiting until the offsets row is visible lets the tab switch finish before anything is
    // measured.
    ASSERT_TRUE(WaitFor([window] { return window->XPanel4->isVisible(); }, QStringLiteral("the offsets row")));
    // Maximised, and at the size the window asks for before that: where no window manager maximises
    // it, the window keeps that size.
    for (const bool maximised : {true, false}) {
        const std::string state = maximised ? "maximised: " : "not maximised: ";
        // The second pass leaves maximised state and asks for 1024 x 720, then waits for the state
        // to change and the layout to settle.
        if (!maximised) {
            window->showNormal();
            window->resize(1024, 720);
            ASSERT_TRUE(WaitFor([window] { return !window->isMaximized(); }, QStringLiteral("the window not maximised")));
            Settle();
        }
        EXPECT_TRUE(screen.contains(window->frameGeometry())) << state << "the window is larger than the screen";
        std::string why;
        int seen = 0;
        for (QWidget *widget : window->XPanel4->findChildren<QWidget *>()) {
            // Only visible buttons and line edits are checked; labels and containers are skipped.
            if (!widget->isVisible() || !(qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)))
                continue;
            ++seen;
            EXPECT_TRUE(WhollyShown(widget, why)) << state << why;
        }
        // At least 8 must be seen, so the loop can't pass by finding nothing visible.
        EXPECT_GE(seen, 8) << state << "the offsets row's edits and buttons";
        EXPECT_TRUE(WhollyShown(window->Ribbon->HelpButton, why)) << state << why;
    }
    // The window is maximised again before the designer opens, after the pass that left it at 1024
    // x 720.
    window->showMaximized();
    ASSERT_TRUE(WaitFor([window] { return window->isMaximized(); }, QStringLiteral("the window maximised")));
    Settle();

    ASSERT_TRUE(RoadDesign(program, [&](TFrmDesign *designer) {
        ASSERT_NE(RoadAddControl(designer, QStringLiteral("1维条码"), QPoint(400, 60)), nullptr);
        auto *pane = designer->findChild<QWidget *>("Extpanel");
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(WaitFor([pane] { return pane->isVisible(); }, QStringLiteral("the barcode's options")));
        Settle();
        EXPECT_TRUE(screen.contains(designer->frameGeometry()))
            << "the designer is " << designer->width() << " pixels wide with the barcode's options";
        std::string why;
        int options = 0;
        for (QScrollArea *scroll : pane->findChildren<QScrollArea *>()) {
            if (!scroll->isVisible())
                continue;
            for (QAbstractButton *option : scroll->widget()->findChildren<QAbstractButton *>()) {
                if (!option->isVisible())
                    continue;
                ++options;
                // Each option is scrolled in first, so an option the user reaches by scrolling
                // passes, but one that is clipped or covered even then fails.
                scroll->ensureWidgetVisible(option);
                Settle();
                EXPECT_TRUE(WhollyShown(option, why)) << why;
            }
        }
        EXPECT_GE(options, 23) << "the barcode page's kinds";
        // Closing asks about the changes; the answer No is set up first and held in saved while
        // the close runs.
        auto saved = AnswerNextBox(QMessageBox::No);
        designer->close();
    }));
}
