#include "Main.h"
#include "RoadProgram.h"

#include <QFileInfo>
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
