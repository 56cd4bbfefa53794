#include "EditPanels.h"
#include "Main.h"
#include "RoadSteps.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

// These roads run on a screen of 1366 x 768 (the offscreen platform's screen, set by the roads'
// application), where the main window has the least room.

namespace {

// Where the library's buttons stand in the main window, one line each.
std::string LibraryButtonPlaces(TFrmMain *window)
{
    QStringList places;
    for (const QString &caption : {QStringLiteral("新建类别"), QStringLiteral("改名"), QStringLiteral("新建模版"),
                                   QStringLiteral("删除")}) {
        QWidget *button = nullptr;
        for (QWidget *candidate : WidgetsWithCaption(window->LeftPanel, caption))
            if (!button)
                button = candidate;
        if (!button) {
            places << caption + QStringLiteral(" not shown");
            continue;
        }
        const QRect at(button->mapTo(window, QPoint()), button->size());
        places << QStringLiteral("%1 at %2,%3 %4x%5").arg(caption).arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
    }
    return places.join(QLatin1Char('\n')).toStdString();
}

// The window once the page has loaded and the layout has settled.
void SettleWindow(TRoadProgram &program)
{
    WaitFor([&program] { return !program.Window()->ReloadTemplateFlag; }, QStringLiteral("the page to load"));
    Settle();
}

} // namespace

// A new user's first clicks into the library: the buttons beside the tree stay where the user saw
// them, whatever the clicks load.
TEST(Roads, TheLibrarysButtonsStayUnderThePointer)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1366, 768)) << "the test's screen";
    TRoadProgram program;
    ASSERT_TRUE(program.Start());
    SettleWindow(program);
    const std::string start = LibraryButtonPlaces(program.Window());

    ASSERT_TRUE(RoadNewCategory(program, QStringLiteral("快递单")));
    SettleWindow(program);
    EXPECT_EQ(LibraryButtonPlaces(program.Window()), start) << "after \"新建类别\"";
    ASSERT_TRUE(RoadSelectNode(program, QStringLiteral("快递单")));
    SettleWindow(program);
    EXPECT_EQ(LibraryButtonPlaces(program.Window()), start) << "after a click on the category";
    ASSERT_TRUE(RoadNewTemplate(program, QStringLiteral("中通运单")));
    SettleWindow(program);
    EXPECT_EQ(LibraryButtonPlaces(program.Window()), start) << "after \"新建模版\"";
    ASSERT_TRUE(RoadSelectNode(program, QStringLiteral("中通运单")));
    SettleWindow(program);
    EXPECT_EQ(LibraryButtonPlaces(program.Window()), start) << "after a click on the template";
    program.Close();
}

// A field placed under the page's "设置模板默认打印机" link: the link still shows above it and its
// click opens the default-printer dialog.
TEST(Roads, TheDefaultPrinterLinkStaysAboveAFieldAtTheTop)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")));
    ASSERT_TRUE(RoadDesignEditBox(program, QPoint(20, 38)));
    const QList<QWidget *> edits = RoadPageEdits(program);
    ASSERT_EQ(edits.size(), 1);
    TEditPanels *page = program.Window()->CurrentPage;
    ASSERT_NE(page, nullptr);
    TMylinkEx *link = page->DefaultPrinterLink;
    ASSERT_TRUE(link->isVisible());
    ASSERT_EQ(link->text(), QStringLiteral("设置模板默认打印机"));
    ASSERT_TRUE(link->geometry().intersects(edits.first()->geometry())) << "the field lies under the link";

    QString opened;
    auto dialog = AnswerNextModal([&opened](QWidget *window) {
        opened = window->windowTitle();
        CloseModalWindow(window);
    });
    ASSERT_TRUE(ClickWidget(link));
    ASSERT_TRUE(dialog->Wait(QStringLiteral("the default printer's dialog")));
    EXPECT_EQ(opened, QStringLiteral("设置模板默认打印机"));
    program.Close();
}
