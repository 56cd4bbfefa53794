// QelvLetter from process start to its shown main window on an empty library, measured from
// outside: QELV_AUTOCLOSE_MS=0 closes the window in the first pass of its event loop and says so on
// standard output, and that line's arrival is the time to the main window; the whole run (with the
// shutdown) is shown beside it. The reference is isql-fb opening the same database and running
// "select 1", all alternating in one run. Two kinds of start: the one a user meets every day, in a
// program folder that has started before, and the very first start in a new program folder (which
// also writes the settings files for the first time and registers the file types).
// Medians of 9 runs each; bar: the time to the main window at most 1.3 times isql-fb's time.
#include "BenchSupport.h"
#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rounds = 9;

QString ProgramFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
}

bool CopyShippedFiles(const QString &home)
{
    QDir().mkpath(home + QStringLiteral("/db"));
    QDir().mkpath(home + QStringLiteral("/Area"));
    for (const char *name : {"db/QELV_DATA3.FDB", "db/QELV_AREA.FDB", "qelv.xml", "Area/LetterArea.QelvAddr"})
        if (!QFile::copy(ProgramFolder() + QString::fromLatin1(name), home + QLatin1Char('/') + QString::fromLatin1(name)))
            return false;
    TIniFile(home + QStringLiteral("/Config.ini")).WriteBool(QStringLiteral("dev"), QStringLiteral("QuickExit"), true);
    TIniFile(home + QStringLiteral("/update.ini")).WriteInteger(QStringLiteral("web"), QStringLiteral("c"), 2);
    return true;
}

// One start of QelvLetter in the program folder; ExitCode -1 when it failed, showed a message or
// never said that its window closed.
TChildRun LetterRun(const QTemporaryDir &home)
{
    qputenv("QELV_HOME", home.path().toLocal8Bit());
    qputenv("QELV_MESSAGE_LOG", home.filePath(QStringLiteral("messages.txt")).toLocal8Bit());
    qputenv("QELV_REGISTRY", home.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    TChildRun run = RunChild(ProgramFolder() + QStringLiteral("QelvLetter"), {}, true);
    if (run.ExitCode != 0 || run.FirstLineMs < 0 || QFile::exists(home.filePath(QStringLiteral("messages.txt"))))
        run.ExitCode = -1;
    return run;
}

// The first start in a new program folder.
TChildRun FirstRun()
{
    QTemporaryDir home;
    return CopyShippedFiles(home.path()) ? LetterRun(home) : TChildRun();
}

// isql-fb opening a copy of the same database and running "select 1".
double IsqlRun(const QTemporaryDir &folder)
{
    const TChildRun run = RunChild(QStringLiteral("isql-fb"), {"-q", "-user", "SYSDBA", folder.filePath("db/QELV_DATA3.FDB"),
                                                              "-i", folder.filePath("select1.sql")});
    return run.ExitCode == 0 ? run.Ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QELV_AUTOCLOSE_MS", "0");
    QTemporaryDir reference;
    if (!CopyShippedFiles(reference.path()))
        return 1;
    QFile script(reference.filePath("select1.sql"));
    script.open(QIODevice::WriteOnly);
    script.write("select 1 from rdb$database;\n");
    script.close();

    // The everyday start: a program folder that has started once, untimed.
    QTemporaryDir started;
    if (!CopyShippedFiles(started.path()) || LetterRun(started).ExitCode != 0) {
        std::printf("the first start of the program folder failed or showed a message\n");
        return 1;
    }
    std::vector<double> laterWindow, laterWhole, firstWindow, firstWhole, isql;
    for (int round = 0; round < Rounds; ++round) {
        const TChildRun later = LetterRun(started);
        isql.push_back(IsqlRun(reference));
        const TChildRun first = FirstRun();
        if (later.ExitCode != 0 || first.ExitCode != 0 || isql.back() < 0) {
            std::printf("a run failed or showed a message\n");
            return 1;
        }
        laterWindow.push_back(later.FirstLineMs);
        laterWhole.push_back(later.Ms);
        firstWindow.push_back(first.FirstLineMs);
        firstWhole.push_back(first.Ms);
    }
    std::printf("medians of %d alternating runs; isql-fb (select 1) is the whole run of isql-fb\n", Rounds);
    const bool everyday = ReportRatio("start to the main window, program folder that started before / isql-fb",
                                      MedianOf(laterWindow), MedianOf(isql), "ms", 1.3);
    const bool firstStart = ReportRatio("start to the main window, first start in a new program folder / isql-fb",
                                        MedianOf(firstWindow), MedianOf(isql), "ms", 1.3);
    std::printf("whole run with the shutdown: started before %.1f ms (%.2f x isql-fb), first start %.1f ms (%.2f x)\n",
                MedianOf(laterWhole), MedianOf(laterWhole) / MedianOf(isql), MedianOf(firstWhole),
                MedianOf(firstWhole) / MedianOf(isql));
    return everyday && firstStart ? 0 : 1;
}
