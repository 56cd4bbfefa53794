// QelvLetter's start measured from outside, from process start to process exit, against the
// plainest Qt program doing the same work (bench/plain_window: a QApplication, the same two
// databases attached, the template library's statement, one widget filled with its rows and shown
// once, with the Chinese captions the main window shows at its start drawn above it, then exit),
// with isql-fb opening the database and running "select 1" reported beside, all alternating in one
// run: QELV_AUTOCLOSE_MS=0 closes the main window in the first pass of its event loop, so the
// program's run is its start up to the shown window and its shutdown. Two kinds of start: the one a
// user meets every day, in a program folder that has started before, and the very first start in a
// new program folder (which also writes the settings files for the first time and registers the
// file types); the floors of the first start run on new copies of the shipped files too, each copy
// on disk before its run. The floor draws the captions because any window showing them pays for
// them: the pages of the machine's Chinese font that their glyphs lie in (several MiB), and the
// shaping and drawing of each. The plain window without them (its table shows no Chinese text) is
// printed beside, with the program's ratio against it, and so is the time to the shown window (the
// program's line on standard output).
// Medians of 21 runs each, with their ranges (a start's time can spread by a fifth from run to run
// on a virtual machine); bars: the program's whole run at most 1.1 times the plain window's, in time
// and in peak memory. Run it pinned: taskset -c 4 build/bench/Startup_bench
#include "BenchSupport.h"
#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <tuple>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Rounds = 21;

QString ProgramFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
}

bool CopyShippedFiles(const QString &home)
{
    QDir().mkpath(home + QStringLiteral("/db"));
    QDir().mkpath(home + QStringLiteral("/Area"));
    // As the build ships them: the program folder's copies are the user's.
    const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/../shipped/");
    for (const char *name : {"db/QELV_DATA3.FDB", "db/QELV_AREA.FDB", "qelv.xml", "Area/LetterArea.QelvAddr"})
        if (!QFile::copy(shipped + QString::fromLatin1(name), home + QLatin1Char('/') + QString::fromLatin1(name)))
            return false;
    TIniFile(home + QStringLiteral("/Config.ini")).WriteBool(QStringLiteral("dev"), QStringLiteral("QuickExit"), true);
    TIniFile(home + QStringLiteral("/update.ini")).WriteInteger(QStringLiteral("web"), QStringLiteral("c"), 2);
    // On disk before any side starts, as a program folder installed before its first start is: left
    // dirty, the copies would be written out by the first sync of whichever side syncs a file first
    // (a journal commit takes the dirty data of the new files with it), and the program, which stores
    // its settings, would be charged for the set-up's megabytes.
    const int folder = ::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folder >= 0 && ::syncfs(folder) == 0;
    if (folder >= 0)
        ::close(folder);
    return synced;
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
TChildRun IsqlRun(const QString &home, const QString &script)
{
    TChildRun run = RunChild(QStringLiteral("isql-fb"), {"-q", "-user", "SYSDBA", home + QStringLiteral("/db/QELV_DATA3.FDB"),
                                                        "-i", script});
    return run;
}

// The plainest Qt program over the program folder's databases: the library's rows in a table, with
// the captions of the file above it when one is named.
TChildRun PlainRun(const QString &home, const QString &script, const QString &captions = QString())
{
    QStringList arguments{home + QStringLiteral("/db/QELV_DATA3.FDB"), script, home + QStringLiteral("/db/QELV_AREA.FDB")};
    if (!captions.isEmpty())
        arguments = QStringList{QStringLiteral("--captions"), captions} + arguments;
    return RunChild(QCoreApplication::applicationDirPath() + QStringLiteral("/plain_window"), arguments);
}

// The main window's captions in Chinese that it shows at its start (the library's pages and
// buttons, the links, the offsets row, the first ribbon page's buttons and the ribbon's tabs).
const char ShownCaptions[] =
    "模板列表 查询统计 视频教程 最近使用的模板 新建类别 改名 新建模版 删除 搜索 手动下载模版 下载免费的送货单软件 "
    "加入QQ群 打印偏移左右 毫米 打印偏移上下 调整打印偏移说明 批量打印走纸设置 打印布局 保存设置 批量设置字体 打印机属性 "
    "打印 快速连续打印 录单 重复打印 批量重复打印 预览 地址识别 模板管理 数据导入 客户及价格管理 设置中心 购买咨询及版本信息";

// A floor in a new program folder, as the first start has it.
template <typename TRun>
TChildRun FirstFloorRun(TRun run, const QString &script)
{
    QTemporaryDir home;
    return CopyShippedFiles(home.path()) ? run(home.path(), script) : TChildRun();
}

struct TSeries {
    std::vector<double> Ms, MiB;
    void Add(const TChildRun &run)
    {
        Ms.push_back(run.Ms);
        MiB.push_back(run.PeakMiB);
    }
};

// "median [lowest-highest]"
QByteArray Spread(const std::vector<double> &values)
{
    if (values.empty())
        return "-";
    return QByteArray::number(MedianOf(values), 'f', 1) + " [" + QByteArray::number(*std::min_element(values.begin(), values.end()), 'f', 1)
           + "-" + QByteArray::number(*std::max_element(values.begin(), values.end()), 'f', 1) + "]";
}

} // namespace

int main(int argc, char **argv)
{
    if (!KeepFromMachinePrintService())
        return 2;
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QELV_AUTOCLOSE_MS", "0");
    QTemporaryDir reference;
    if (!CopyShippedFiles(reference.path()))
        return 1;
    const QString script = reference.filePath("select1.sql");
    const QString library = reference.filePath("library.sql");
    const QString captions = reference.filePath("captions.txt");
    for (const auto &[file, text] : {std::pair{script, "select 1 from rdb$database;\n"},
                                     std::pair{library, "select ID, InnerID, ParaID, Title from PP_List;\n"},
                                     std::pair{captions, ShownCaptions}}) {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(text);
    }

    // The everyday start: a program folder that has started once, untimed; isql-fb's folder too. The
    // plain window reads the library of the folder that started.
    QTemporaryDir started;
    if (!CopyShippedFiles(started.path()) || LetterRun(started).ExitCode != 0 || IsqlRun(reference.path(), script).ExitCode != 0
        || PlainRun(started.path(), library).ExitCode != 0) {
        std::printf("the first start of the program folder, of isql-fb or of the plain window failed, or showed a message\n");
        return 1;
    }
    TSeries everyday, everydayPlain, everydayIsql, first, firstPlain, firstIsql, bare;
    std::vector<double> everydayWindow, firstWindow;
    for (int round = 0; round < Rounds; ++round) {
        // Each side goes first in turn.
        TChildRun runs[7];
        const std::function<void()> sides[] = {
            [&] { runs[0] = LetterRun(started); },
            [&] { runs[1] = PlainRun(started.path(), library, captions); },
            [&] { runs[2] = IsqlRun(reference.path(), script); },
            [&] { runs[3] = FirstRun(); },
            [&] {
                runs[4] = FirstFloorRun([&](const QString &home, const QString &sql) { return PlainRun(home, sql, captions); },
                                        library);
            },
            [&] { runs[5] = FirstFloorRun(IsqlRun, script); },
            [&] { runs[6] = PlainRun(started.path(), library); },
        };
        for (int i = 0; i < 7; ++i)
            sides[(round + i) % 7]();
        static const char *const Names[] = {"the program", "the plain window", "isql-fb", "the program's first start",
                                            "the plain window on a new copy", "isql-fb on a new copy",
                                            "the plain window without the captions"};
        for (int i = 0; i < 7; ++i)
            if (runs[i].ExitCode != 0) {
                std::printf("a run of %s failed (exit code %d) or showed a message\n", Names[i], runs[i].ExitCode);
                return 1;
            }
        everyday.Add(runs[0]);
        everydayPlain.Add(runs[1]);
        everydayIsql.Add(runs[2]);
        first.Add(runs[3]);
        firstPlain.Add(runs[4]);
        firstIsql.Add(runs[5]);
        bare.Add(runs[6]);
        everydayWindow.push_back(runs[0].FirstLineMs);
        firstWindow.push_back(runs[3].FirstLineMs);
    }
    std::printf("medians [ranges] of %d alternating runs, each side timed from process start to process exit\n", Rounds);
    for (const auto &[what, program, plain, isql] : {std::tuple{"program folder that started before", &everyday, &everydayPlain, &everydayIsql},
                                                    std::tuple{"first start in a new program folder", &first, &firstPlain, &firstIsql}}) {
        std::printf("%s: the program %s ms, %s MiB; the plain window %s ms, %s MiB; isql-fb select 1 %s ms, %s MiB\n", what,
                    Spread(program->Ms).constData(), Spread(program->MiB).constData(), Spread(plain->Ms).constData(),
                    Spread(plain->MiB).constData(), Spread(isql->Ms).constData(), Spread(isql->MiB).constData());
        std::printf("  (against isql-fb: %.2f times in time, %.2f in memory)\n", MedianOf(program->Ms) / MedianOf(isql->Ms),
                    MedianOf(program->MiB) / MedianOf(isql->MiB));
    }
    std::printf("beside: the plain window without the captions, program folder that started before: %s ms, %s MiB (the program "
                "against it: %.2f in time, %.2f in memory; the captions alone: %.2f in time, %.2f in memory)\n",
                Spread(bare.Ms).constData(), Spread(bare.MiB).constData(), MedianOf(everyday.Ms) / MedianOf(bare.Ms),
                MedianOf(everyday.MiB) / MedianOf(bare.MiB), MedianOf(everydayPlain.Ms) / MedianOf(bare.Ms),
                MedianOf(everydayPlain.MiB) / MedianOf(bare.MiB));
    bool met = true;
    met = ReportRatio("start to exit, program folder that started before / the plain window, time", MedianOf(everyday.Ms),
                      MedianOf(everydayPlain.Ms), "ms", 1.1) && met;
    met = ReportRatio("start to exit, program folder that started before / the plain window, peak memory",
                      MedianOf(everyday.MiB), MedianOf(everydayPlain.MiB), "MiB", 1.1) && met;
    met = ReportRatio("start to exit, first start in a new program folder / the plain window on a new copy, time",
                      MedianOf(first.Ms), MedianOf(firstPlain.Ms), "ms", 1.1) && met;
    met = ReportRatio("start to exit, first start in a new program folder / the plain window on a new copy, peak memory",
                      MedianOf(first.MiB), MedianOf(firstPlain.MiB), "MiB", 1.1) && met;
    std::printf("time to the shown main window: started before %.1f ms, first start %.1f ms\n", MedianOf(everydayWindow),
                MedianOf(firstWindow));
    return met ? 0 : 1;
}
