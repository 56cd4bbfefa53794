// The history windows over 100,000 rows. Opening the print-history browser, measured from outside
// as a program that opens the database and shows the window (time to exit, peak memory), beside
// isql-fb running the browser's select, both alternating in one run (bars: 1.2 times in time and
// in memory); the same beside isql-fb fetching only the rows the browser reads at opening. Then,
// in this process: moving from row to row over waybill-like pages (target: a median of at most
// 30 ms per row) and "显示全部数据" of the waybill query against isql-fb's fetch of its select.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/FrmView_bench
#include "BenchSupport.h"
#include "AppFolder.h"
#include "FireBirdDb.h"
#include "FrmView.h"
#include "FrmViewExt_Letter2.h"
#include "MainSettings.h"
#include "PrintItem.h"
#include "PrintRecords.h"
#include "WenkSqlDb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rows = 100000;
constexpr int PagedRows = 60;
constexpr int Rounds = 5;

// A waybill-like page: 40 text fields over an A4-wide form.
QString WaybillRecordText()
{
    QList<PrintItem> items;
    for (int i = 0; i < 40; ++i) {
        PrintItem item = PrintItem::Allocate();
        item.SetHeaderMarks();
        item.SetKind(pikText);
        item.SetFontName(QStringLiteral("宋体"));
        item.SetFontSize(11);
        const TRect rect{40 + (i % 2) * 400, 40 + (i / 2) * 24, 40 + (i % 2) * 400 + 360, 60 + (i / 2) * 24};
        item.SetRect(rect);
        item.SetUnrotatedRect(rect);
        SetPrintItemText(item, QStringLiteral("收件人地址 北京市海淀区中关村大街 %1 号 电话 1380000%2").arg(i).arg(i, 4, 10, QLatin1Char('0')));
        items << item;
    }
    TPrintPageHeader header;
    header.PaperWidthMm = 230;
    header.PaperHeightMm = 127;
    return EncodeHistoryRecord(BuildHistoryRecord(header, BuildPrintPackage(items)), true);
}

qint64 IsqlMs(const QString &file, const QString &select)
{
    QElapsedTimer timer;
    timer.start();
    QProcess isql;
    isql.setStandardOutputFile(QProcess::nullDevice());
    isql.start(QStringLiteral("isql-fb"), {"-q", "-ch", "UTF8", "-user", "SYSDBA", file});
    isql.write(select.toUtf8() + "\n");
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    return timer.elapsed();
}

void Report(const char *what, qint64 isqlMs, qint64 ourMs)
{
    std::printf("%s: isql-fb %lld ms, ours %lld ms, ratio %.2f (target <= 2)\n", what, static_cast<long long>(isqlMs),
                static_cast<long long>(ourMs), double(ourMs) / double(qMax<qint64>(1, isqlMs)));
}

} // namespace

// The measured program: the browser opened and shown on the database of the program folder.
int OpenWindowOnly(const QString &home)
{
    SetProgramFolderForTest(home);
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    bool shown = false;
    {
        TFrmView view;
        view.show();
        QCoreApplication::processEvents();
        shown = view.ListData()->RecordCount() > 0 && !view.PageImage().isNull();
    }
    CloseMainDatabase();
    ShutdownFirebird();
    return shown ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--window")
        return OpenWindowOnly(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir dir;
    if (!StageProgramFolder(dir))
        return 1;
    const QString file = dir.filePath("db/QELV_DATA3.FDB");

    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    {
        TMainSettings settings;
        settings.LoadSettings();
    }
    const QString page = WaybillRecordText();
    MainSqlScript->SetScriptText(QStringLiteral(
        "SET TERM ^ ;\n"
        "execute block as declare i integer = 1; begin\n"
        "  while (i <= %1) do begin\n"
        "    insert into PP_PrintHistory (ID, innerid, Title, PrintData, isGZip, OPID, OPNAME, CREATEDATE, LINKID)\n"
        "      values (:i, lpad(:i, 32, '0'), '中通快递 ' || :i, 'x', 1, -99, 'admin',\n"
        "              dateadd(:i second to timestamp '2026-01-01 00:00:00'), :i);\n"
        "    insert into PP_EXT_LETTER (ID, InnerID, AppId, OpCode, PrintID, ExtId, iType, CreateDateTime, Status,\n"
        "      Title, TitleId, Value_2, Value_4, Value_16, Value_29, Value_30, Value_31)\n"
        "      values (:i, UUID_TO_CHAR(GEN_UUID()), 29, -99, 0, 0, 1,\n"
        "              dateadd(:i second to timestamp '2026-01-01 00:00:00'), 0, '中通快递', 0, '张三' || :i,\n"
        "              '北京市海淀区中关村大街 ' || :i || ' 号', '寄件人', 'd41d8cd98f00b204e9800998ecf8427e',\n"
        "              '中通快递', 'ZT' || :i);\n"
        "    i = i + 1;\n"
        "  end\n"
        "end^\n"
        "SET TERM ; ^\n"
        "commit;\n").arg(Rows));
    MainSqlScript->ExecuteScript();
    // The newest rows, the ones the browser moves over, hold real pages.
    ExecSqlCommit(QStringLiteral("update PP_PrintHistory set PrintData = ? where ID > %1").arg(Rows - PagedRows), {page});
    CloseMainDatabase();

    const QString historySelect = QStringLiteral(
        "SELECT 0 as \"BoPrint\", 0 as \"BoSearch\",  PP_PrintHistory.id, PP_PrintHistory.innerid, "
        "PP_PrintHistory.title, PP_PrintHistory.isGZip, PP_PrintHistory.OpID||' / '||PP_PrintHistory.OPName as \"OPName\", "
        "PP_PrintHistory.CreateDate FROM PP_PrintHistory order by PP_PrintHistory.CreateDate Descending;");
    // From outside, alternating: the browser's program, isql-fb over the same select, isql-fb
    // over the rows the browser reads at opening.
    const QString allRows = dir.filePath(QStringLiteral("all.sql"));
    const QString firstPage = dir.filePath(QStringLiteral("page.sql"));
    for (const auto &[script, text] : {std::pair{allRows, historySelect},
                                       std::pair{firstPage, QStringLiteral("SET ROWCOUNT %1;\n").arg(TFrmView::ListPageRows)
                                                                + historySelect}}) {
        QFile out(script);
        out.open(QIODevice::WriteOnly);
        out.write(text.toUtf8() + "\n");
    }
    const QStringList isqlArguments = {"-q", "-ch", "UTF8", "-user", "SYSDBA", file, "-i"};
    std::vector<double> windowMs, windowMiB, allMs, allMiB, pageMs, pageMiB;
    bool ok = true;
    for (int round = 0; round < Rounds; ++round) {
        const TChildRun window = RunChild(QCoreApplication::applicationFilePath(), {"--window", dir.path()});
        const TChildRun all = RunChild(QStringLiteral("isql-fb"), isqlArguments + QStringList{allRows});
        const TChildRun page = RunChild(QStringLiteral("isql-fb"), isqlArguments + QStringList{firstPage});
        ok = ok && window.ExitCode == 0 && all.ExitCode == 0 && page.ExitCode == 0;
        windowMs.push_back(window.Ms);
        windowMiB.push_back(window.PeakMiB);
        allMs.push_back(all.Ms);
        allMiB.push_back(all.PeakMiB);
        pageMs.push_back(page.Ms);
        pageMiB.push_back(page.PeakMiB);
    }
    std::printf("history browser opened over %d rows, medians of %d alternating runs of whole programs\n", Rows, Rounds);
    ReportRatio("time against isql-fb, the same select", MedianOf(windowMs), MedianOf(allMs), "ms", 1.2);
    ReportRatio("memory against isql-fb, the same select", MedianOf(windowMiB), MedianOf(allMiB), "MiB", 1.2);
    ReportRatio("time against isql-fb, the rows read at opening", MedianOf(windowMs), MedianOf(pageMs), "ms", 1.2);
    ReportRatio("memory against isql-fb, the rows read at opening", MedianOf(windowMiB), MedianOf(pageMiB), "MiB", 1.2);
    const qint64 isqlWaybills = IsqlMs(file, TFrmViewExt_Letter2::BaseSql() + QStringLiteral(";"));

    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    QElapsedTimer timer;
    {
        TFrmView view;
        ok = ok && !view.PageImage().isNull();

        std::vector<qint64> moves;
        for (int i = 1; i < PagedRows; ++i) {
            timer.restart();
            view.BtnNextClick();
            moves.push_back(timer.nsecsElapsed() / 1000);
            ok = ok && !view.PageImage().isNull();
        }
        std::sort(moves.begin(), moves.end());
        // "全部选择打印" reaches every row.
        timer.restart();
        view.BtnSelectAllClick();
        std::printf("history browser, 全部选择打印: %lld ms\n", static_cast<long long>(timer.elapsed()));
        ok = ok && view.ListData()->RecordCount() == Rows && view.TickedIds().size() == Rows;
        // The parts of one move: decode, read and prepare, draw.
        std::vector<qint64> decode, read, draw;
        for (int i = 0; i < 30; ++i) {
            QByteArray record;
            THistoryPage historyPage;
            timer.restart();
            DecodeHistoryRecord(true, page, record);
            decode.push_back(timer.nsecsElapsed() / 1000);
            timer.restart();
            ReadHistoryPage(record, historyPage);
            read.push_back(timer.nsecsElapsed() / 1000);
            timer.restart();
            const QImage picture = DrawHistoryPage(historyPage, Qt::white);
            draw.push_back(timer.nsecsElapsed() / 1000);
        }
        for (auto *part : {&decode, &read, &draw})
            std::sort(part->begin(), part->end());
        std::printf("  parts: decode %.2f ms, read %.2f ms, draw %.2f ms (medians)\n", decode[15] / 1000.0,
                    read[15] / 1000.0, draw[15] / 1000.0);
        std::printf("history browser, moving to a row: median %.2f ms over %zu rows (target <= 30)\n",
                    double(moves[moves.size() / 2]) / 1000.0, moves.size());
    }
    {
        TFrmViewExt_Letter2 query;
        timer.restart();
        query.BtnShowAllClick();
        Report("waybill query, 显示全部数据", isqlWaybills, timer.elapsed());
        ok = ok && query.ListQuery()->RecordCount() == Rows;
    }
    CloseMainDatabase();
    SetProgramFolderForTest(QString());
    if (!ok) {
        std::printf("FAILED: wrong rows or no page\n");
        return 1;
    }
    return 0;
}
