#include "AppFolder.h"
#include "FrmUlmoMain.h"
#include "ProgramClock.h"
#include "RoadSteps.h"
#include "TestSupport.h"
#include "TextLocale.h"
#include "UlmoFile.h"

#include <QDir>
#include <QFile>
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
    InstallQtTranslation();
    QString notice;
    {
        TFrmUlmoMain ulmo;
        ulmo.show();
        Settle(50);
        auto question = AnswerNextBox(QStringLiteral("是(Y)"));
        auto done = AnswerNextBox(QStringLiteral("确定"));
        if (ClickCaption(&ulmo, QStringLiteral("升级"))) {
            Settle(50);
            EXPECT_TRUE(question->Answered());
            EXPECT_TRUE(done->Answered());
            notice = done->Text();
        }
        ulmo.close();
        Settle();
    }
    SetProgramNowForTest(nullptr);
    SetProgramFolderForTest(QString());
    return notice;
}

} // namespace

// An upgrade file put into Ulmo/ is applied with Ulmo's "升级": the database holds its version and
// its change, and QelvLetter then starts on the upgraded database and prints what is typed.
TEST(Roads, UlmoUpgradesThenTheProgramPrints)
{
    TRoadProgram program;
    const QString database = program.File(QStringLiteral("db/QELV_DATA3.FDB"));
    const QString before = RunIsql(database, QStringLiteral("select 'ver=' || max(VER) from PP_VER;"));
    ASSERT_TRUE(before.contains(QLatin1String("ver=3"))) << before.toStdString();
    WriteUpgradeFile(program, 4,
                     QStringLiteral("CREATE TABLE PP_NOTICE (ID INTEGER NOT NULL, TEXTS VARCHAR(100));\r\n"
                                    "INSERT INTO PP_NOTICE (ID, TEXTS) VALUES (1, '春节期间顺延发货');\r\n"));

    EXPECT_EQ(RoadUpgrade(program), QStringLiteral("完毕升级！"));
    const QString after = RunIsql(database, QStringLiteral("select 'ver=' || max(VER) from PP_VER;\n"
                                                           "select 'descript=' || DESCRIPT from PP_VER where VER = 4;\n"
                                                           "select 'notice=' || TEXTS from PP_NOTICE;"));
    for (const QString &row : {QStringLiteral("ver=4"), QStringLiteral("descript=增加通知表"),
                               QStringLiteral("notice=春节期间顺延发货")})
        EXPECT_TRUE(after.contains(row)) << row.toStdString() << " in " << after.toStdString();

    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")));
    ASSERT_TRUE(RoadDesignEditBox(program));
    const QString pdf = RoadTypeAndPrint(program, QStringLiteral("李四 上海"));
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("李四 上海"))) << PdfText(pdf).toStdString();
    program.Close();
    // The program's own start left the upgrade in place.
    EXPECT_TRUE(RunIsql(database, QStringLiteral("select 'ver=' || max(VER) from PP_VER;")).contains("ver=4"));
}
