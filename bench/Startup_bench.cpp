// QelvLetter's start measured from outside, from process start to process exit, beside isql-fb
// opening the same database, running "select 1" and ending, all alternating in one run:
// QELV_AUTOCLOSE_MS=0 closes the main window in the first pass of its event loop, so the program's
// run is its start up to the shown window and its shutdown, as isql-fb's is its start, one
// statement and its end. Two kinds of start: the one a user meets every day, in a program folder
// that has started before, and the very first start in a new program folder (which also writes the
// settings files for the first time and registers the file types); isql-fb's reference for the
// first start opens a new copy of the database too. The time to the shown window (the program's
// line on standard output) is printed beside it.
// Medians of 9 runs each; bar: the program's whole run at most 1.3 times isql-fb's.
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

// isql-fb opening the database of the program folder and running "select 1".
double IsqlRun(const QString &home, const QString &script)
{
    const TChildRun run = RunChild(QStringLiteral("isql-fb"), {"-q", "-user", "SYSDBA", home + QStringLiteral("/db/QELV_DATA3.FDB"),
                                                              "-i", script});
    return run.ExitCode == 0 ? run.Ms : -1;
}

// isql-fb in a new program folder, as the first start has it.
double FirstIsqlRun(const QString &script)
{
    QTemporaryDir home;
    return CopyShippedFiles(home.path()) ? IsqlRun(home.path(), script) : -1;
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
    const QString script = reference.filePath("select1.sql");
    QFile scriptFile(script);
    scriptFile.open(QIODevice::WriteOnly);
    scriptFile.write("select 1 from rdb$database;\n");
    scriptFile.close();

    // The everyday start: a program folder that has started once, untimed; isql-fb's folder too.
    QTemporaryDir started;
    if (!CopyShippedFiles(started.path()) || LetterRun(started).ExitCode != 0 || IsqlRun(reference.path(), script) < 0) {
        std::printf("the first start of the program folder or of isql-fb failed, or showed a message\n");
        return 1;
    }
    std::vector<double> everydayWindow, everydayWhole, everydayIsql, firstWindow, firstWhole, firstIsql;
    for (int round = 0; round < Rounds; ++round) {
        const TChildRun everyday = LetterRun(started);
        everydayIsql.push_back(IsqlRun(reference.path(), script));
        const TChildRun first = FirstRun();
        firstIsql.push_back(FirstIsqlRun(script));
        if (everyday.ExitCode != 0 || first.ExitCode != 0 || everydayIsql.back() < 0 || firstIsql.back() < 0) {
            std::printf("a run failed or showed a message\n");
            return 1;
        }
        everydayWindow.push_back(everyday.FirstLineMs);
        everydayWhole.push_back(everyday.Ms);
        firstWindow.push_back(first.FirstLineMs);
        firstWhole.push_back(first.Ms);
    }
    std::printf("medians of %d alternating runs, each side timed from process start to process exit\n", Rounds);
    const bool everydayOk = ReportRatio("start to exit, program folder that started before / isql-fb select 1",
                                        MedianOf(everydayWhole), MedianOf(everydayIsql), "ms", 1.3);
    const bool firstOk = ReportRatio("start to exit, first start in a new program folder / isql-fb select 1 on a new copy",
                                     MedianOf(firstWhole), MedianOf(firstIsql), "ms", 1.3);
    std::printf("time to the shown main window: started before %.1f ms, first start %.1f ms\n", MedianOf(everydayWindow),
                MedianOf(firstWindow));
    return everydayOk && firstOk ? 0 : 1;
}
