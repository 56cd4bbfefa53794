#include "Main.h"
#include "RoadProgram.h"

#include <QFileInfo>
#include <QLabel>
#include <gtest/gtest.h>

// The first two starts on a fresh program folder open the product page; without a [WebLinks]
// address that is the local help page, which must be a file the desktop can open.
TEST(Roads, FirstStartOpensTheHelpPage)
{
    TRoadProgram program(0);
    for (int start = 1; start <= 3; ++start) {
        ASSERT_TRUE(program.Start()) << start;
        ASSERT_TRUE(program.Window()->isVisible());
        program.Close();
    }
    ASSERT_EQ(program.Launcher.Urls.size(), 2) << program.Launcher.Urls.join(" | ").toStdString();
    for (const QString &url : program.Launcher.Urls) {
        const QUrl target = LaunchTarget(url);
        ASSERT_TRUE(target.isLocalFile()) << url.toStdString();
        EXPECT_TRUE(QFileInfo(target.toLocalFile()).isFile()) << "no such page: " << url.toStdString();
        EXPECT_EQ(QFileInfo(target.toLocalFile()).canonicalFilePath(),
                  QFileInfo(program.File("help/index.html")).canonicalFilePath());
    }
    // The program closed its databases: Firebird's own tool reads the database's version.
    const TIsqlRows versions = IsqlSelect(program.File("db/QELV_DATA3.FDB"), "select max(VER) as VER from PP_VER");
    ASSERT_TRUE(versions.Ok) << versions.Output.toStdString();
    EXPECT_EQ(versions.Column("VER"), QStringList{"3"});
}

// Where nothing on the machine can open the help page of the first start, the status bar names the
// file; the window starts all the same.
TEST(Roads, AHelpPageNothingCanOpenIsNamedInTheStatusBar)
{
    TRoadProgram program(0);
    program.Launcher.Answer = false;
    ASSERT_TRUE(program.Start());
    auto *hint = program.Window()->findChild<QLabel *>("HintLabel");
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->isVisible());
    ASSERT_TRUE(hint->text().startsWith(UnopenedPageNoticePrefix)) << hint->text().toStdString();
    EXPECT_EQ(QFileInfo(hint->text().mid(UnopenedPageNoticePrefix.size())).canonicalFilePath(),
              QFileInfo(program.File("help/index.html")).canonicalFilePath());
    program.Close();
}
