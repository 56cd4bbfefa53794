#include "MainFixture.h"

#include "SpeedButton.h"
#include "XWin32.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QToolBox>
#include <QTreeWidget>
#include <algorithm>
#include <string>

namespace {

const std::string LightBlue = "#bfdbff";   // TColor 16767935
const std::string DeepBlue = "#71adff";    // TColor 16756081

// The colour the window shows at a point of a widget, read from the whole left column as drawn.
std::string ShownAt(QWidget *column, QWidget *widget, QPoint at)
{
    const QImage image = column->grab().toImage();
    const QPoint inColumn = widget->mapTo(column, at);
    EXPECT_TRUE(image.rect().contains(inColumn)) << widget->objectName().toStdString();
    return image.pixelColor(inColumn).name().toStdString();
}

} // namespace

using MainLibraryColours = TMainWindowTest;

// The navigation pane's tabs are light blue, the open one deep blue, whichever page is open; the
// library's page control shows light blue behind its tabs, in its pages and in the tree.
TEST_F(MainLibraryColours, TabsAndPagesShowTheirBlues)
{
    ASSERT_EQ(Create(), -1);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    QWidget *column = Window->LeftPanel;
    QToolBox *pane = Window->NavigationPane;

    QList<QAbstractButton *> tabs = pane->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(tabs.size(), pane->count());
    for (int open = 0; open < pane->count(); ++open) {
        pane->setCurrentIndex(open);
        QApplication::processEvents();
        std::sort(tabs.begin(), tabs.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
        for (int i = 0; i < tabs.size(); ++i) {
            // Right of the caption, where only the tab's own colour is.
            const QPoint spot(tabs[i]->width() - 4, tabs[i]->height() / 2);
            EXPECT_EQ(ShownAt(column, tabs[i], spot), i == open ? DeepBlue : LightBlue)
                << "tab " << i << " with page " << open << " open";
        }
    }

    pane->setCurrentIndex(0);
    QTabBar *libraryTabs = Window->JvPageControl2->tabBar();
    for (int shown = 0; shown < 2; ++shown) {
        Window->JvPageControl2->setCurrentIndex(shown);
        QApplication::processEvents();
        // Above the tab that is not shown: the tab row's own background.
        const QRect other = libraryTabs->tabRect(1 - shown);
        EXPECT_EQ(ShownAt(column, libraryTabs, QPoint(other.center().x(), other.top())), LightBlue) << shown;
    }
    QWidget *recentPage = Window->JvPageControl2->widget(1);
    EXPECT_EQ(ShownAt(column, recentPage, QPoint(1, 1)), LightBlue) << "the recent page's edge";
    EXPECT_EQ(ShownAt(column, Window->histroyScroll->viewport(), Window->histroyScroll->viewport()->rect().center()), LightBlue);
    Window->JvPageControl2->setCurrentIndex(0);
    QApplication::processEvents();
    QWidget *tree = Window->QelvDocTreeView->viewport();
    EXPECT_EQ(ShownAt(column, tree, QPoint(tree->width() / 2, tree->height() - 3)), LightBlue) << "the tree";
}

// No widget of the started window goes through Qt's style sheet style: the colours above come
// without polishing the left column through it.
TEST_F(MainLibraryColours, NoWidgetOfTheStartedWindowHasAStyleSheet)
{
    ASSERT_EQ(Create(), -1);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    QStringList styled;
    for (QWidget *widget : Window->findChildren<QWidget *>())
        if (!widget->styleSheet().isEmpty() || qstrcmp(widget->style()->metaObject()->className(), "QStyleSheetStyle") == 0)
            styled << widget->objectName() + QLatin1Char(':') + QLatin1String(widget->metaObject()->className());
    EXPECT_TRUE(styled.isEmpty()) << styled.size() << " widgets under a style sheet: " << styled.join(", ").left(300).toStdString();
}
