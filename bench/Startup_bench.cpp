// QelvLetter from process start to its shown main window on an empty library, measured as a whole
// run closed by QELV_AUTOCLOSE_MS=0 (an upper bound: the run includes the shutdown). The baseline is
// Ulmo's run, a program that opens the databases and shows an empty window. Median of 7 runs each;
// bars: 1.5 s, and at most twice the baseline.
#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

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

// Milliseconds of one run; -1 when it failed or showed a message.
double TimeRun(const QString &programPath)
{
    QTemporaryDir home;
    if (!CopyShippedFiles(home.path()))
        return -1;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QELV_HOME"), home.path());
    env.insert(QStringLiteral("QELV_AUTOCLOSE_MS"), QStringLiteral("0"));
    env.insert(QStringLiteral("QELV_MESSAGE_LOG"), home.filePath(QStringLiteral("messages.txt")));
    env.insert(QStringLiteral("QELV_REGISTRY"), home.filePath(QStringLiteral("registry.ini")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(programPath, {});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return QFile::exists(home.filePath(QStringLiteral("messages.txt"))) ? -1 : ms;
}

double Median(const QString &programPath)
{
    std::vector<double> runs;
    for (int i = 0; i < 7; ++i) {
        const double ms = TimeRun(programPath);
        if (ms < 0)
            return -1;
        runs.push_back(ms);
    }
    std::nth_element(runs.begin(), runs.begin() + 3, runs.end());
    return runs[3];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString baselineProgram = argc > 1 ? QString::fromLocal8Bit(argv[1]) : ProgramFolder() + QStringLiteral("Ulmo");
    const double letter = Median(ProgramFolder() + QStringLiteral("QelvLetter"));
    const double baseline = Median(baselineProgram);
    std::printf("QelvLetter start to shown window and end: %.0f ms (bar 1500 ms)\n", letter);
    std::printf("%s (baseline): %.0f ms (bar: QelvLetter at most %.0f ms)\n", qPrintable(baselineProgram), baseline,
                2 * baseline);
    if (letter < 0 || baseline < 0) {
        std::printf("a run failed or showed a message\n");
        return 1;
    }
    return (letter <= 1500 && letter <= 2 * baseline) ? 0 : 1;
}
