/*
 * Opens the about box through ShowAbout with a copy of the main database open and a recording
 * message sink in place. The sink's dialog handler checks the box, clicks its OK button and
 * returns the box's result; the test then expects the sink to have recorded exactly one request.
 */
#include "About.h"
#include "FireBirdDb.h"
#include "MessageSink.h"
#include "TestSupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <gtest/gtest.h>

TEST(About, ShowsVersionAndTheFiveDatabaseLines)
{
    TTempProgramFolder folder(true);
    OpenMainDatabase("db\\QELV_DATA3.FDB");
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    sink.DialogHandler = [&](QDialog *dialog) {
        auto *box = qobject_cast<TAbout *>(dialog);
        EXPECT_EQ(box->windowTitle(), "关于...");
        EXPECT_EQ(box->size(), QSize(663, 432));
        EXPECT_EQ(box->Lbl_App_Ver->text(), "Ver:5.03   创建于:2016年01月07日");
        EXPECT_EQ(box->PageControl->currentWidget(), box->PageApp);
        const QStringList lines = box->XMemo1->toPlainText().split('\n');
        EXPECT_EQ(lines.size(), 5);
        static const char *const patterns[] = {
            "^数据库版本:\\S*3\\.\\d", "^数据库文件版本:12\\.\\d\\d$", "^数据库文件路径:.*QELV_DATA3\\.FDB$",
            "^数据库当前内存:\\d+ KB$", "^数据库强制写入:(开启|未开启)$"};
        // Lines are matched to patterns by position. The bound on the list's size keeps a short
        // memo from reading past the list, so it fails only the size check above.
        for (int i = 0; i < 5 && i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].contains(QRegularExpression(patterns[i]))) << lines[i].toStdString();
        // The pattern accepts either wording, so this ties the last line to the open database's
        // actual forced-writes setting.
        EXPECT_TRUE(lines.last().endsWith(MainDatabaseInfo->ForcedWrites() ? ":开启" : ":未开启"));
        box->XOk1->click();
        return box->result();
    };
    ShowAbout();
    EXPECT_EQ(sink.Requests.size(), 1u);
    CloseMainDatabase();
}
