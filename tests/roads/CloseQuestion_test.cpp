#include "Main.h"
#include "MainCloseQuery.h"
#include "RoadSteps.h"

#include <gtest/gtest.h>

// The close box asks about the backup when none was made for three days: "继续使用程序" keeps the
// window open and the work goes on; three days later "关闭程序并备份数据" (the backup program is
// there) starts it and ends the program, which leaves its databases closed.
TEST(Roads, CloseBoxAsksAboutTheBackupBothWays)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")));
    {
        auto question = AnswerCloseQuestion(QStringLiteral("继续使用程序"));
        EXPECT_FALSE(program.CloseWindow());
        ASSERT_TRUE(question->Wait(QStringLiteral("the backup reminder")));
    }
    ASSERT_TRUE(program.Window()->isVisible());
    const QString config = program.File(QStringLiteral("Config.ini"));
    EXPECT_EQ(IniSectionLines(config, QStringLiteral("BackUp")),
              (QStringList{"LastBackUp_Year=2026", "LastBackUp_Month=3", "LastBackUp_Day=31"}));
    // The window goes on taking the user's work.
    ASSERT_TRUE(RoadDesignEditBox(program));
    const QString pdf = RoadTypeAndPrint(program, QStringLiteral("王五 广州"));
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(PdfText(pdf).simplified(), QStringLiteral("王五 广州"));

    program.Now = program.Now.addDays(3);
    QFile backup(program.File(BackupProgramName));
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.close();
    {
        auto question = AnswerCloseQuestion(QStringLiteral("关闭程序并备份数据"));
        EXPECT_TRUE(program.CloseWindow());
        ASSERT_TRUE(question->Wait(QStringLiteral("the backup reminder")));
    }
    program.Close();
    ASSERT_FALSE(program.Launcher.Programs.isEmpty());
    EXPECT_EQ(program.Launcher.Programs.filter(BackupProgramName), QStringList{program.File(BackupProgramName)});
    EXPECT_EQ(program.Launcher.Programs.last(), program.File(BackupProgramName));
    EXPECT_EQ(IniSectionLines(config, QStringLiteral("BackUp")),
              (QStringList{"LastBackUp_Year=2026", "LastBackUp_Month=4", "LastBackUp_Day=3"}));
    const TIsqlRows templates =
        IsqlSelect(program.File(QStringLiteral("db/QELV_DATA3.FDB")), QStringLiteral("select TITLE from PP_ITEMS"));
    ASSERT_TRUE(templates.Ok) << templates.Output.toStdString();
    EXPECT_EQ(templates.Column(QStringLiteral("TITLE")), QStringList{QStringLiteral("中通运单")});
}
