#include "AppFolder.h"
#include "FrmUlmoMain.h"
#include "ProgramClock.h"
#include "RoadSteps.h"
#include "TestSupport.h"
#include "UlmoFile.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// An upgrade file of the folder Ulmo/ for the main database.
void WriteUpgradeFile(TRoadProgram &program, quint16 version, const QString &script)
{
    TUlmoFileContent content;
    content.Version = version;
    content.SequenceNumber = 1;
    content.DatabaseName = QStringLiteral("QELV_DATA3");
    content.Description = QStringLiteral("增加通知表");
    content.Main.Text = script;
    ASSERT_TRUE(QDir().mkpath(program.File(QStringLiteral("Ulmo"))));
    QFile file(program.File(QStringLiteral("Ulmo/QELV_4.ZQUlmo")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WriteUlmoFile(content));
}

// Ulmo on the program folder, in this process, as its main() shows it: "升级", the question
// answered "是", the closing notice read; then its window is closed.
QString RoadUpgrade(TRoadProgram &program)
{
    SetProgramFolderForTest(program.Folder());
    SetProgramNowForTest([&program] { return program.Now; });
    QString notice;
    {
        TFrmUlmoMain ulmo;
        ulmo.show();
        EXPECT_TRUE(WaitFor([&ulmo] { return QApplication::activeWindow() == &ulmo; }, QStringLiteral("Ulmo's window")));
        auto question = AnswerNextBox(QMessageBox::Yes);
        auto done = AnswerNextBox(QMessageBox::Ok);
        if (ClickCaption(&ulmo, QStringLiteral("升级")) && question->Wait(QStringLiteral("Ulmo's question")) &&
            done->Wait(QStringLiteral("Ulmo's notice")))
            notice = done->Text();
        ulmo.windowHandle()->close();
    }
    SetProgramNowForTest(nullptr);
    SetProgramFolderForTest(QString());
    return notice;
}

} // namespace

// A library in use (a template, a printed waybill in the history) is upgraded with an upgrade file
// put into Ulmo/ and applied with Ulmo's "升级": the database holds the file's version and change
// and still holds the user's rows; QelvLetter then starts on it and prints.
TEST(Roads, UlmoUpgradesThenTheProgramPrints)
{
    TRoadProgram program;
    const QString database = program.File(QStringLiteral("db/QELV_DATA3.FDB"));
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")));
    ASSERT_TRUE(RoadDesignEditBox(program));
    ASSERT_FALSE(RoadTypeAndPrint(program, QStringLiteral("赵六 天津")).isEmpty());
    program.Close();
    const TIsqlRows before = IsqlSelect(database, QStringLiteral("select max(VER) as VER from PP_VER"));
    ASSERT_TRUE(before.Ok) << before.Output.toStdString();
    ASSERT_EQ(before.Column(QStringLiteral("VER")), QStringList{QStringLiteral("3")});
    WriteUpgradeFile(program, 4,
                     QStringLiteral("CREATE TABLE PP_NOTICE (ID INTEGER NOT NULL, TEXTS VARCHAR(100));\r\n"
                                    "INSERT INTO PP_NOTICE (ID, TEXTS) VALUES (1, '春节期间顺延发货');\r\n"));

    EXPECT_EQ(RoadUpgrade(program), QStringLiteral("完毕升级！"));
    const TIsqlRows version = IsqlSelect(database, QStringLiteral("select VER, DESCRIPT from PP_VER where VER = (select max(VER) from PP_VER)"));
    ASSERT_TRUE(version.Ok) << version.Output.toStdString();
    EXPECT_EQ(version.Column(QStringLiteral("VER")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(version.Column(QStringLiteral("DESCRIPT")), QStringList{QStringLiteral("增加通知表 时间:2026-03-31 10:00:00")});
    const TIsqlRows notices = IsqlSelect(database, QStringLiteral("select ID, TEXTS from PP_NOTICE"));
    ASSERT_TRUE(notices.Ok) << notices.Output.toStdString();
    EXPECT_EQ(notices.Column(QStringLiteral("TEXTS")), QStringList{QStringLiteral("春节期间顺延发货")});
    const TIsqlRows templates = IsqlSelect(database, QStringLiteral("select TITLE from PP_ITEMS"));
    EXPECT_EQ(templates.Column(QStringLiteral("TITLE")), QStringList{QStringLiteral("中通运单")}) << templates.Output.toStdString();
    const TIsqlRows printed = IsqlSelect(database, QStringLiteral("select count(*) as PAGES from PP_PrintHistory"));
    EXPECT_EQ(printed.Column(QStringLiteral("PAGES")), QStringList{QStringLiteral("1")}) << printed.Output.toStdString();

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(RoadSelectNode(program, QStringLiteral("中通运单")));
    const QString pdf = RoadTypeAndPrint(program, QStringLiteral("李四 上海"));
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(PdfText(pdf).simplified(), QStringLiteral("李四 上海"));
    program.Close();
    // The program's own start left the upgrade in place.
    EXPECT_EQ(IsqlSelect(database, QStringLiteral("select max(VER) as VER from PP_VER")).Column(QStringLiteral("VER")),
              QStringList{QStringLiteral("4")});
}
