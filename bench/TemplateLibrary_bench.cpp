// The main window's library on a copy of the built database: building the tree over 1,000
// templates in 50 categories (bar: 1 s). Loading a template is measured by TemplateXml_bench.
// A benchmark, not a test: the exit code only says whether the bars held.
#include "BenchSupport.h"
#include "BenchDatabase.h"
#include "AppFolder.h"
#include "FireBirdDb.h"
#include "Main.h"
#include "MessageSink.h"
#include "PrintControls.h"
#include "TextLocale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

namespace {
// Counts the reports that came out too slow or wrong; main's exit code is 1 when it is above zero.
int failures = 0;

void Report(const char *what, qint64 ms, qint64 limitMs, bool correct)
{
    // The limit itself still passes: 1000 ms against a limit of 1000 is ok.
    const bool fast = ms <= limitMs;
    std::printf("%-48s %6lld ms (limit %lld)  %s%s\n", what, static_cast<long long>(ms), static_cast<long long>(limitMs),
                fast ? "ok" : "TOO SLOW", correct ? "" : "  WRONG RESULT");
    if (!fast || !correct)
        ++failures;
}

} // namespace

int main(int argc, char **argv)
{
    NameSystemTimeZoneWhenUnset();   // the process starts as the program's does
    // Set before QApplication is built, since the platform is chosen when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!StageProgramFolder(folder, {"db/QELV_DATA3.FDB", "qelv.xml"}))
        return 1;
    RegisterPrintControls();
    TRecordingMessageSink sink;
    SetMessageSink(&sink);

    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    QElapsedTimer timer;
    // Fills the library before any timing: categories C0 to C49, each with 20 templates whose
    // ParaID names their category; c = 2, t = 3 gives template ID 43, 'T43', under 'C2'.
    ExecBenchSql(QStringLiteral("execute block as declare c integer = 0; declare t integer = 0; begin\n"
                        "  while (c < 50) do begin\n"
                        "    insert into PP_List (ID, InnerID, ParaID, Title, AppId) values (:c, 'C' || :c, 'RPNULL', '类别' || :c, 29);\n"
                        "    t = 0;\n"
                        "    while (t < 20) do begin\n"
                        "      insert into PP_Items (ID, InnerID, ParaID, Title, APPID, ItemType, RPData)\n"
                        "        values (:c * 20 + :t, 'T' || (:c * 20 + :t), 'C' || :c, '模板' || (:c * 20 + :t), 29, 1, '');\n"
                        "      t = t + 1;\n"
                        "    end\n"
                        "    c = c + 1;\n"
                        "  end\n"
                        "end"));
    {
        // Scoped so the window is gone before the database closes.
        TFrmMain main;
        main.InitTemplateLibrary();
        // Started after InitTemplateLibrary, so only the tree's building is timed.
        timer.start();
        main.BuildTemplateTree();
        const qint64 treeMs = timer.elapsed();

        // Correct only with one node per template and one top-level item per category.
        Report("BuildTemplateTree, 1,000 templates in 50 categories", treeMs, 1000,
               main.TemplateNodeList.size() == 1000 && main.QelvDocTreeView->topLevelItemCount() == 50);
    }
    CloseMainDatabase();
    // Unset while the sink still lives; it is destroyed when main returns.
    SetMessageSink(nullptr);
    SetProgramFolderForTest(QString());
    return failures == 0 ? 0 : 1;
}
