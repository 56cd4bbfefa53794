// The history windows over 100,000 rows. Opening the print-history browser, measured from outside
// as a program that opens the database and shows the window (time to exit, peak memory), against
// plain_window, the plainest Qt program doing the same work (a QApplication, the same attach, the
// statement the browser opens its list with, one table filled with its rows and shown once, then
// exit), alternating in one run (bars: 1.1 times in time and in peak memory); isql-fb running the
// same statement is reported beside, never as the bar: a console program stays below any window.
// Then moving from row to row over waybill-like pages in this process, each row's page painted where
// the window shows it (a median of at most 30 ms per row), and "显示全部数据" of the waybill query as
// a whole program against plain_window over its select (bars 1.1 in time and memory), isql-fb again
// beside.
// The rows are stored once before anything is timed, by a process of its own through Firebird's
// interface (one prepared statement per table, values bound, one transaction), into the database
// both sides then read. Every bar and every check of the rows decides the exit code.
// Run offscreen and pinned: QT_QPA_PLATFORM=offscreen taskset -c 4 build/bench/FrmView_bench
#include "BenchSupport.h"
#include "FirebirdFloor.h"
#include "AppFolder.h"
#include "FireBirdDb.h"
#include "FrmView.h"
#include "FrmViewExt_Letter2.h"
#include "MainSettings.h"
#include "PrintItem.h"
#include "PrintRecords.h"
#include "ProgramStyle.h"
#include "WenkSqlDb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>
#include <utility>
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


// Binds values into a statement's input message by its own layout; a text column's parameter
// (a blob) is given as a string, which the engine stores as the column's blob.
class TBoundRow {
public:
    TBoundRow(floor_rows::TStatus &status, Firebird::IStatement *statement, int blobAsText = -1) : FStatus(status)
    {
        Firebird::IMessageMetadata *layout = statement->getInputMetadata(status.W());
        status.Check("input metadata");
        Firebird::IMetadataBuilder *builder = layout->getBuilder(status.W());
        if (blobAsText >= 0) {
            builder->setType(status.W(), unsigned(blobAsText), SQL_VARYING + 1);
            builder->setLength(status.W(), unsigned(blobAsText), 32000);
            builder->setCharSet(status.W(), unsigned(blobAsText), 4);   // UTF8
        }
        FLayout = builder->getMetadata(status.W());
        builder->release();
        layout->release();
        status.Check("input layout");
        FMessage.resize(int(FLayout->getMessageLength(status.W())));
    }
    ~TBoundRow() { FLayout->release(); }
    TBoundRow(const TBoundRow &) = delete;
    TBoundRow &operator=(const TBoundRow &) = delete;

    void SetInteger(unsigned index, qint64 value)
    {
        char *at = Slot(index);
        switch (FLayout->getType(FStatus.W(), index) & ~1u) {
        case SQL_SHORT: { const qint16 v = qint16(value); std::memcpy(at, &v, sizeof v); break; }
        case SQL_LONG: { const qint32 v = qint32(value); std::memcpy(at, &v, sizeof v); break; }
        default: std::memcpy(at, &value, sizeof value); break;
        }
    }
    void SetText(unsigned index, const QString &value)
    {
        const QByteArray bytes = value.toUtf8();
        if (bytes.size() > qsizetype(FLayout->getLength(FStatus.W(), index)))
            throw std::runtime_error("a value longer than its column");
        const quint16 length = quint16(bytes.size());
        char *at = Slot(index);
        std::memcpy(at, &length, sizeof length);
        std::memcpy(at + sizeof length, bytes.constData(), length);
    }
    void SetTimestamp(unsigned index, const QDateTime &value)
    {
        Firebird::IUtil *util = Firebird::fb_get_master_interface()->getUtilInterface();
        const QDate date = value.date();
        const QTime time = value.time();
        ISC_TIMESTAMP stamp;
        stamp.timestamp_date = util->encodeDate(unsigned(date.year()), unsigned(date.month()), unsigned(date.day()));
        stamp.timestamp_time = util->encodeTime(unsigned(time.hour()), unsigned(time.minute()), unsigned(time.second()), 0);
        std::memcpy(Slot(index), &stamp, sizeof stamp);
    }
    void Execute(Firebird::IStatement *statement, Firebird::ITransaction *transaction)
    {
        statement->execute(FStatus.W(), transaction, FLayout, FMessage.data(), nullptr, nullptr);
        FStatus.Check("insert");
    }

private:
    char *Slot(unsigned index)
    {
        std::memset(FMessage.data() + FLayout->getNullOffset(FStatus.W(), index), 0, sizeof(qint16));
        return FMessage.data() + FLayout->getOffset(FStatus.W(), index);
    }

    floor_rows::TStatus &FStatus;
    Firebird::IMessageMetadata *FLayout;
    QByteArray FMessage;
};

// Rows history and waybill rows, one per second of 2026 from its first; the newest PagedRows
// history rows hold the page, the others a stand-in text.
void FillHistory(const QString &file, const QString &page)
{
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    floor_rows::TStatus st(master);
    Firebird::IAttachment *attachment = floor_rows::Attach(master, file);
    Firebird::ITransaction *transaction = attachment->startTransaction(st.W(), sizeof floor_rows::WriteTpb,
                                                                       floor_rows::WriteTpb);
    st.Check("start");
    const auto prepare = [&](const char *sql) {
        Firebird::IStatement *statement = attachment->prepare(st.W(), transaction, 0, sql, 3, 0);
        st.Check("prepare");
        return statement;
    };
    Firebird::IStatement *history = prepare(
        "insert into PP_PrintHistory (ID, innerid, Title, PrintData, isGZip, OPID, OPNAME, CREATEDATE, LINKID) "
        "values (?, ?, ?, ?, 1, -99, 'admin', ?, ?)");
    Firebird::IStatement *waybill = prepare(
        "insert into PP_EXT_LETTER (ID, InnerID, AppId, OpCode, PrintID, ExtId, iType, CreateDateTime, Status, "
        "Title, TitleId, Value_2, Value_4, Value_16, Value_29, Value_30, Value_31) "
        "values (?, ?, 29, -99, 0, 0, 1, ?, 0, '中通快递', 0, ?, ?, '寄件人', 'd41d8cd98f00b204e9800998ecf8427e', "
        "'中通快递', ?)");
    {
        TBoundRow historyRow(st, history, 3), waybillRow(st, waybill);
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
        for (int i = 1; i <= Rows; ++i) {
            const QDateTime created = start.addSecs(i);
            historyRow.SetInteger(0, i);
            historyRow.SetText(1, QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0')));
            historyRow.SetText(2, QStringLiteral("中通快递 %1").arg(i));
            historyRow.SetText(3, i > Rows - PagedRows ? page : QStringLiteral("x"));
            historyRow.SetTimestamp(4, created);
            historyRow.SetInteger(5, i);
            historyRow.Execute(history, transaction);
            waybillRow.SetInteger(0, i);
            waybillRow.SetText(1, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
            waybillRow.SetTimestamp(2, created);
            waybillRow.SetText(3, QStringLiteral("张三%1").arg(i));
            waybillRow.SetText(4, QStringLiteral("北京市海淀区中关村大街 %1 号").arg(i));
            waybillRow.SetText(5, QStringLiteral("ZT%1").arg(i));
            waybillRow.Execute(waybill, transaction);
        }
    }
    for (Firebird::IStatement *statement : {history, waybill})
        statement->free(st.W());
    transaction->commit(st.W());
    st.Check("commit");
    attachment->detach(st.W());
    st.Check("detach");
}

} // namespace

// The measured programs: the browser opened and shown on the database of the program folder, its
// list holding the newest page of rows and the newest row's page drawn; or the waybill query shown
// with every row, as the plain window shows its table.
int OpenWindowOnly(const QString &home, bool waybillQuery)
{
    SetProgramFolderForTest(home);
    InstallProgramStyle();   // as the program's start does
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    bool shown = false;
    if (waybillQuery) {
        TFrmViewExt_Letter2 query;
        query.show();
        query.BtnShowAllClick();
        QCoreApplication::processEvents();
        shown = query.ListQuery()->RecordCount() == Rows;
    } else {
        TFrmView view;
        view.show();
        QCoreApplication::processEvents();
        // The newest row's page painted in the window, not a picture drawn for this check.
        shown = view.ListData()->RecordCount() == TFrmView::ListPageRows
                && view.ListData()->FieldByName(QStringLiteral("ID"))->AsLargeInt() == Rows
                && view.Image1->Page() && view.Image1->PagePaints() > 0;
    }
    CloseMainDatabase();
    ShutdownFirebird();
    return shown ? 0 : 1;
}

// The database of the program folder after the program's first start, with the rows.
int FillDatabase(const QString &home)
{
    SetProgramFolderForTest(home);
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    {
        TMainSettings settings;
        settings.LoadSettings();
    }
    CloseMainDatabase();
    try {
        FillHistory(QDir(home).filePath(QStringLiteral("db/QELV_DATA3.FDB")), WaybillRecordText());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "filling the database: %s\n", error.what());
        return 1;
    }
    ShutdownFirebird();
    return 0;
}

// The rows isql-fb reads for the select of a script, as its own count reports them (-1 when it failed).
int IsqlRowCount(const QString &file, const QString &script)
{
    QFile select(script);
    if (!select.open(QIODevice::ReadOnly))
        return -1;
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {"-q", "-ch", "UTF8", "-user", "SYSDBA", file});
    isql.write("SET COUNT ON;\n" + select.readAll());
    isql.closeWriteChannel();
    // Only the end of the output is kept: the count comes last, and all rows of a wide select
    // would take gigabytes.
    QByteArray output;
    const auto keepEnd = [&] {
        output += isql.readAllStandardOutput();
        if (output.size() > 65536)
            output = output.right(4096);
    };
    while (isql.waitForReadyRead(-1))
        keepEnd();
    isql.waitForFinished(-1);
    keepEnd();
    static const QRegularExpression Count(QStringLiteral("Records affected: (\\d+)"));
    const QRegularExpressionMatch match = Count.match(QString::fromUtf8(output));
    if (isql.exitCode() != 0 || !match.hasMatch())
        std::printf("isql-fb: %s\n", isql.readAllStandardError().left(400).constData());
    return isql.exitCode() == 0 && match.hasMatch() ? match.captured(1).toInt() : -1;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && (QByteArray(argv[1]) == "--window" || QByteArray(argv[1]) == "--waybills"))
        return OpenWindowOnly(QString::fromLocal8Bit(argv[2]), QByteArray(argv[1]) == "--waybills");
    if (argc == 2 && QByteArray(argv[1]) == "--start-only")
        return 0;
    if (argc == 3 && QByteArray(argv[1]) == "--fill")
        return FillDatabase(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir dir;
    if (!StageProgramFolder(dir))
        return 1;
    const QString file = dir.filePath("db/QELV_DATA3.FDB");

    // The rows go in before anything is timed, in a process of its own (the engine of the process
    // that fills the database would hold its file): through Firebird's own interface, prepared once,
    // values bound, one transaction.
    const TChildRun fill = RunChild(QCoreApplication::applicationFilePath(), {"--fill", dir.path()});
    if (fill.ExitCode != 0) {
        std::printf("filling the database failed\n");
        return 1;
    }
    std::printf("%d history and waybill rows stored in %.1f s\n", Rows, fill.Ms / 1000.0);
    const QString page = WaybillRecordText();

    // From outside, alternating: the browser's program and isql-fb over the browser's opening
    // statement; then the waybill query's program and isql-fb over its select.
    const QString pageScript = dir.filePath(QStringLiteral("page.sql"));
    const QString waybillScript = dir.filePath(QStringLiteral("waybills.sql"));
    for (const auto &[script, text] : {std::pair{pageScript, TFrmView::OpeningListSql()},
                                       std::pair{waybillScript, TFrmViewExt_Letter2::BaseSql()}}) {
        QFile out(script);
        out.open(QIODevice::WriteOnly);
        out.write(text.toUtf8() + ";\n");
    }
    // isql-fb's output is checked once, outside the timed runs: the rows the window reads.
    bool ok = true;
    const int isqlPageRows = IsqlRowCount(file, pageScript), isqlWaybillRows = IsqlRowCount(file, waybillScript);
    if (isqlPageRows != TFrmView::ListPageRows || isqlWaybillRows != Rows) {
        std::printf("WRONG RESULT: isql-fb printed %d and %d rows\n", isqlPageRows, isqlWaybillRows);
        ok = false;
    }
    // So are the plainest window's: the rows it put into its table.
    const QString plainWindow = QCoreApplication::applicationDirPath() + QStringLiteral("/plain_window");
    for (const auto &[script, rows] : {std::pair{pageScript, TFrmView::ListPageRows}, std::pair{waybillScript, Rows}}) {
        QProcess plain;
        plain.start(plainWindow, {file, script});
        plain.waitForFinished(-1);
        const QByteArray said = plain.readAllStandardOutput().trimmed();
        if (plain.exitCode() != 0 || said != QByteArray::number(rows) + " rows") {
            std::printf("WRONG RESULT: plain_window printed \"%s\"\n", said.constData());
            ok = false;
        }
    }
    const QStringList isqlArguments = {"-q", "-ch", "UTF8", "-user", "SYSDBA", file, "-i"};
    struct TSeries {
        std::vector<double> Ms, MiB;
        void Add(const TChildRun &run)
        {
            Ms.push_back(run.Ms);
            MiB.push_back(run.PeakMiB);
        }
    };
    TSeries window, plain, isql, waybills, plainWaybills, isqlWaybills, started;
    const QString self = QCoreApplication::applicationFilePath();
    for (int round = 0; round < Rounds; ++round) {
        // Each side goes first in turn.
        TChildRun runs[6];
        const std::function<void()> sides[] = {
            [&] { runs[0] = RunChild(self, {"--window", dir.path()}); },
            [&] { runs[1] = RunChild(plainWindow, {file, pageScript}); },
            [&] { runs[2] = RunChild(QStringLiteral("isql-fb"), isqlArguments + QStringList{pageScript}); },
            [&] { runs[3] = RunChild(self, {"--waybills", dir.path()}); },
            [&] { runs[4] = RunChild(plainWindow, {file, waybillScript}); },
            [&] { runs[5] = RunChild(QStringLiteral("isql-fb"), isqlArguments + QStringList{waybillScript}); },
        };
        for (int i = 0; i < 3; ++i)
            sides[(round + i) % 3]();
        for (int i = 0; i < 3; ++i)
            sides[3 + (round + i) % 3]();
        started.Add(RunChild(self, {"--start-only"}));
        for (int i = 0; i < 6; ++i)
            if (runs[i].ExitCode != 0) {
                std::printf("WRONG RESULT: round %d: side %d exited with %d\n", round, i, runs[i].ExitCode);
                ok = false;
            }
        window.Add(runs[0]);
        plain.Add(runs[1]);
        isql.Add(runs[2]);
        waybills.Add(runs[3]);
        plainWaybills.Add(runs[4]);
        isqlWaybills.Add(runs[5]);
    }
    const auto spread = [](const std::vector<double> &values) {
        return QByteArray::number(MedianOf(values), 'f', 1) + " ["
               + QByteArray::number(*std::min_element(values.begin(), values.end()), 'f', 1) + "-"
               + QByteArray::number(*std::max_element(values.begin(), values.end()), 'f', 1) + "]";
    };
    std::printf("history browser opened over %d rows, medians [ranges] of %d alternating runs of whole programs\n", Rows,
                Rounds);
    bool met = true;
    for (const auto &[what, ours, floor, console] :
         {std::tuple{"history window", &window, &plain, &isql},
          std::tuple{"waybill query, 显示全部数据,", &waybills, &plainWaybills, &isqlWaybills}}) {
        std::printf("%s the program %s ms, %s MiB; the plain window %s ms, %s MiB; isql-fb %s ms, %s MiB"
                    " (the program %.2f and %.2f times isql-fb)\n",
                    what, spread(ours->Ms).constData(), spread(ours->MiB).constData(), spread(floor->Ms).constData(),
                    spread(floor->MiB).constData(), spread(console->Ms).constData(), spread(console->MiB).constData(),
                    MedianOf(ours->Ms) / MedianOf(console->Ms), MedianOf(ours->MiB) / MedianOf(console->MiB));
        const QByteArray time = QByteArray(what) + " against the plainest Qt window over its statement, time";
        const QByteArray memory = QByteArray(what) + " against the plainest Qt window over its statement, peak memory";
        met = ReportRatio(time.constData(), MedianOf(ours->Ms), MedianOf(floor->Ms), "ms", 1.1) && met;
        met = ReportRatio(memory.constData(), MedianOf(ours->MiB), MedianOf(floor->MiB), "MiB", 1.1) && met;
    }
    // What any program of ours pays before its window: Qt's start alone.
    std::printf("  (this program started and ended without a window, its Qt application made: %.1f ms, %.1f MiB)\n",
                MedianOf(started.Ms), MedianOf(started.MiB));

    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    QElapsedTimer timer;
    {
        TFrmView view;
        view.show();
        QCoreApplication::processEvents();
        ok = ok && !view.PageImage().isNull();

        // A move is the row's page read and painted where the window shows it.
        std::vector<qint64> moves;
        for (int i = 1; i < PagedRows; ++i) {
            timer.restart();
            view.BtnNextClick();
            view.Image1->repaint();
            moves.push_back(timer.nsecsElapsed() / 1000);
            ok = ok && view.Image1->PagePaints() > 0;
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
        const double moveMs = double(moves[moves.size() / 2]) / 1000.0;
        met = moveMs <= 30 && met;
        std::printf("history browser, moving to a row: median %.2f ms over %zu rows (bar 30 ms)  %s  (load average %s)\n",
                    moveMs, moves.size(), moveMs <= 30 ? "ok" : "OVER", LoadAverageText().constData());
    }
    CloseMainDatabase();
    SetProgramFolderForTest(QString());
    if (!ok) {
        std::printf("FAILED: wrong rows or no page\n");
        return 1;
    }
    return met ? 0 : 1;
}
