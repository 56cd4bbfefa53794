// A batch of 1,000 waybills (the page of WaybillPage.h, eight fields and the Code 128 bound to a
// .xlsx, the QR code given each row's text) through continuous printing: a PDF file of its own per waybill and the history
// rows, each run on a fresh copy of the database. The page comes as an unnumbered template and as a
// numbered one, whose waybill number moves on and is saved to Config.ini with every waybill.
// Beside it, the floors for the same work, each timed over its work loop alone as ours is:
// - plain_waybill writing one single-page PDF file per waybill (its loop's wall time is its run's
//   less that of a run of no pages; its loop's CPU time it prints itself), and its files then made
//   durable, each file's data synced and then its folder, as the program stores each waybill's PDF
//   before its rows are committed;
// - the rows the run stored (the same columns, the same history record bytes) inserted into a fresh
//   copy of the database through Firebird's own interface, prepared once, values bound, one commit
//   per waybill; for the numbered template the floor also stores the settings file before each
//   waybill (the program's Config.ini bytes with the waybill's number: written, synced, renamed, the
//   folder synced), as the program stores its number before the page.
// The sides alternate in rounds (even rounds the programs first, odd rounds last). Each round gives
// each template its ratios against the floors of that round; the bars hold the medians of the rounds
// (the range is printed beside): wall time ≤ 1.5× the floors' sum and CPU time ≤ 2× the floors' CPU
// time, each template against the floors of its own rows; bytes written per waybill besides its PDF
// ≤ 1.5× the Firebird floor's; the memory a batch adds grows by at most 5 MiB from 1,000 to
// 5,000 waybills (each size in a process of its own). Every run's outputs are checked: N one-page
// PDFs, N history rows that decode, the texts and both symbols of the first and last waybill.
// Run it pinned, both sides on the same processors: taskset -c 4,5 build/bench/Batch_bench
// QELV_BENCH_PAGES sets the waybill count, QELV_BENCH_ROUNDS the rounds (3), QELV_BENCH_MEMORY the
// memory sizes ("100,1000,5000"; "0" leaves the memory part out).
#include "BenchSupport.h"
#include "FirebirdFloor.h"
#include "PrintRunSupport.h"
#include "ConfigIni.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FireBirdDb.h"
#include "FirebirdLock.h"
#include "GridFileWriter.h"
#include "Main.h"
#include "MessageSink.h"
#include "OutsideReaders.h"
#include "PrintControls.h"
#include "PrintPackage.h"
#include "PrintPageHeader.h"
#include "PrintRecords.h"
#include "PrinterDevice.h"
#include "ProgramOptions.h"
#include "WaybillPage.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <tuple>
#include <malloc.h>
#include <sched.h>
#include <unistd.h>
#include <vector>

namespace {

const QStringList Captions = {"收件人", "地址", "电话", "寄件人", "寄件地址", "寄件电话", "物品", "备注", "运单号", "二维码"};
constexpr int StoreFlags[] = {2, 3, 4, 7, 101, 102, 103, 104};

QString WaybillNumber(int i) { return QStringLiteral("SF%1").arg(1000000000LL + i); }
QString QrText(int i) { return QStringLiteral("运单 ") + WaybillNumber(i); }

QVariantList MakeRow(int i)
{
    return {QStringLiteral("收件人%1").arg(i), QStringLiteral("北京市海淀区中关村大街%1号").arg(i % 997),
            QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("寄件人%1").arg(i % 200),
            QStringLiteral("上海市浦东新区世纪大道%1号").arg(i % 300), QStringLiteral("021-6888%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
            QStringLiteral("文件资料"), QStringLiteral("备注%1").arg(i % 50), WaybillNumber(i), QrText(i)};
}

// Bytes this process handed to write calls so far (the embedded database engine's included).
qint64 WrittenBytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM").
double StatusMiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double HeapInUseMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Starts the peak resident memory afresh from now.
void ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

qint64 ScalarOf(const QString &sql)
{
    TFireBirdQuery *query = NewQuery();
    qint64 value = -1;
    if (OpenSql(query, sql, false) && !query->Eof())
        value = query->Fields(0)->AsLargeInt();
    FreeQuery(query);
    return value;
}

bool WriteWorkbook(const QString &file, int count)
{
    int next = 0;
    TXlsxGridWriter writer;
    const auto rows = [&](QVariantList &cells) {
        if (next >= count)
            return false;
        cells = MakeRow(next++);
        return true;
    };
    return ExportGrid(writer, file, Captions, count, rows) == TGridExportResult::Written;
}

struct TProgramRun {
    double WallMs = 0;
    double CpuMs = 0;
    qint64 Written = 0;
    qint64 PdfBytes = 0;
    double StoredRecordBytes = 0;   // PrintData as stored, per history row
    double InflatedRecordBytes = 0;
    double ResidentBeforeMiB = 0;
    double ResidentAfterMiB = 0;
    double PeakMiB = 0;
    double HeapBeforeMiB = 0;       // in use by malloc
    double HeapAfterMiB = 0;
    bool Correct = false;
};

void Describe(const char *what, const QString &detail)
{
    std::printf("  WRONG: %s %s\n", what, qPrintable(detail));
}

// The first and the last waybill's PDF, read by poppler and zxing-cpp: the recipient and the
// waybill number as text, the Code 128 and the QR code decoded.
bool WaybillPdfReadsBack(const QString &file, int i)
{
    const QString text = PdfText(file);
    if (!text.contains(QStringLiteral("收件人%1").arg(i)) || !text.contains(QStringLiteral("北京市海淀区中关村大街%1号").arg(i % 997))) {
        Describe("texts of", file + QStringLiteral(": ") + text.left(200));
        return false;
    }
    bool code128 = false, qr = false;
    QStringList found;
    for (const TDecoded &symbol : ReadSymbols(PdfPage(file, 1, 300))) {
        // The program's QR codes carry their UTF-8 text after a byte-order mark.
        QString text = QString::fromStdString(symbol.Text);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        code128 = code128 || (symbol.Format == ZXing::BarcodeFormat::Code128 && text == WaybillNumber(i));
        qr = qr || (symbol.Format == ZXing::BarcodeFormat::QRCode && text == QrText(i));
        found << QString::fromLatin1(ZXing::ToString(symbol.Format)) + QLatin1Char(':') + text;
    }
    if (!code128 || !qr)
        Describe("symbols of", file + QStringLiteral(": ") + found.join(QStringLiteral(" | ")));
    return code128 && qr;
}

// Every history row belongs to a waybill row and holds a record that decodes to the page.
bool HistoryReadsBack(int count, TProgramRun &run)
{
    TFireBirdQuery *query = NewQuery();
    bool ok = OpenSql(query,
                      QStringLiteral("select h.PrintData, h.isGZip, l.ID from PP_PrintHistory h left join PP_EXT_LETTER l "
                                     "on l.ID = h.LinkId and l.iType = 1 order by h.ID"),
                      false);
    int rows = 0;
    double stored = 0, inflated = 0;
    for (query->First(); ok && !query->Eof(); query->Next(), ++rows) {
        QByteArray record;
        TPrintPageHeader header;
        int offset = 0;
        const QString text = query->Fields(0)->AsString();
        stored += double(text.toUtf8().size());
        if (query->Fields(2)->IsNull() || !DecodeHistoryRecord(query->Fields(1)->AsInteger() == 1, text, record)
            || !ReadPrintPageHeader(record, header, &offset) || PrintPackage::FromBytes(record.mid(offset)).IsNull()
            || header.Title != QStringLiteral("快递运单")) {
            Describe("history row", QString::number(rows));
            ok = false;
        }
        inflated += double(record.size());
    }
    FreeQuery(query);
    run.StoredRecordBytes = stored / qMax(1, rows);
    run.InflatedRecordBytes = inflated / qMax(1, rows);
    if (rows != count)
        Describe("history rows:", QString::number(rows));
    return ok && rows == count;
}

// One batch of `count` waybills on a fresh copy of the database, in a main window of its own; the
// time, bytes and memory of continuous printing alone, and whether everything it left reads back.
const qint64 FirstWaybillNumber = 7700000001;

// The numbered template's waybill number as Config.ini holds it ("" when none).
QString StoredWaybillNumber()
{
    return GetConfigIni()->ReadString(QStringLiteral("LetterSN"), QStringLiteral("BENCHSN"), QString());
}

TProgramRun RunProgramBatch(const QTemporaryDir &folder, const QString &freshDb, const QString &workbook, int count,
                            bool readBack, bool numbered = false)
{
    TProgramRun run;
    CloseMainDatabase();
    const QString database = folder.filePath(QStringLiteral("db/QELV_DATA3.FDB"));
    QFile::remove(database);
    QFile::copy(freshDb, database);
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    if (!ExecSqlCommit(QStringLiteral("insert into PP_DATABIND (INNERID, TITLE, BINDVALUE, BINDTYPE) values (?, ?, ?, ?)"),
                       {QStringLiteral("ROWS"), QStringLiteral("运单"), workbook, 0}))
        return run;
    const QString printFolder = folder.filePath(QStringLiteral("print"));
    QDir(printFolder).removeRecursively();
    {
        TFrmMain main;
        PrepareMainForPrints(main, true);
        BoAutoPaperFeed = true;   // the waybill's own 230 x 127 mm paper, as the reference's
        SetOwnPrinterFactory([] { return std::make_shared<QtPrinterDevice>(); });
        auto pdfPrinter = std::make_shared<QtPrinterDevice>();
        SetPrinter(pdfPrinter.get());
        SetPrintWait([](quint32) {});
        if (pdfPrinter->Printers() != QStringList{PdfPrinterName}) {
            std::printf("a printer is installed: the benchmark needs the PDF stand-in\n");
            return run;
        }
        TEditPanels *page = AddWaybillPage(main);
        page->DesignPanel->resize(869, 480);
        MainControlList.clear();
        const waybill::TWaybillPage bill(page->DesignPanel);
        const auto bind = [](QWidget *control, const QString &field) {
            auto *element = dynamic_cast<IQELVElment *>(control);
            IQELVDataBind *bound = Supports<IQELVDataBind>(element->GetDesign());
            bound->SetBindType(2);
            bound->SetBindSource(QStringLiteral("ROWS"));
            bound->SetBindTable(QStringLiteral("Sheet1$"));
            bound->SetBindField(field);
            return element;
        };
        for (int field = 0; field < 8; ++field)
            Supports<IQELVDBStore>(bind(bill.Fields[field], Captions[field])->GetDesign())->SetDbStoreFlag(StoreFlags[field]);
        bind(bill.Barcode, Captions[8]);
        if (numbered) {
            auto *number = dynamic_cast<TQelvLetterSN *>(CreatePrintControl(QStringLiteral("TQelvLetterSN"), page->DesignPanel));
            number->SetID(QStringLiteral("BENCHSN"));
            number->setText(QString::number(FirstWaybillNumber));
            GetConfigIni()->WriteString(QStringLiteral("LetterSN"), QStringLiteral("BENCHSN"), number->text());
        }
        main.OpenBoundData();
        QCoreApplication::processEvents();
        if (!main.ExcelTabel2 || main.ExcelTabel2->RecordCount() != count) {
            std::printf("the workbook was not bound:\n%s\n", qPrintable(main.XMemo1->toPlainText()));
            return run;
        }
        // The QR code takes its row's text as well; set directly, as a bound QR code would wait
        // 600 ms for every row (the program's own pause for bound pictures).
        const auto fill = main.ExcelTabel2->AfterScroll;
        main.ExcelTabel2->AfterScroll = [fill, qr = bill.Qr](TDataSet *rows) {
            if (fill)
                fill(rows);
            if (!rows->Eof())
                qr->SetQRText(rows->FieldByName(Captions[9])->AsString());
        };
        main.ExcelTabel2->First();

        run.ResidentBeforeMiB = StatusMiB("VmRSS:");
        run.HeapBeforeMiB = HeapInUseMiB();
        ResetPeakMemory();
        const qint64 before = WrittenBytes();
        const double cpu = waybill::ProcessCpuMs();
        QElapsedTimer wall;
        wall.start();
        main.PNGButton2Click();
        run.WallMs = double(wall.nsecsElapsed()) / 1e6;
        run.CpuMs = waybill::ProcessCpuMs() - cpu;
        run.Written = WrittenBytes() - before;
        run.ResidentAfterMiB = StatusMiB("VmRSS:");
        run.PeakMiB = StatusMiB("VmHWM:");
        run.HeapAfterMiB = HeapInUseMiB();

        SetOwnPrinterFactory(nullptr);
        SetPrintWait(nullptr);
        SetPrinter(nullptr);
        main.CurrentPage = nullptr;
        MainControlList.clear();
    }
    const QStringList files = QDir(printFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    bool correct = files.size() == count;
    if (!correct)
        Describe("PDF files:", QString::number(files.size()));
    for (const QString &name : files) {
        const QString file = printFolder + QLatin1Char('/') + name;
        run.PdfBytes += QFileInfo(file).size();
        if (waybill::PdfPageCount(file) != 1) {
            Describe("pages in", file);
            correct = false;
        }
    }
    correct = HistoryReadsBack(count, run) && correct;
    if (ScalarOf(QStringLiteral("select count(*) from PP_EXT_LETTER where iType = 1")) != count) {
        Describe("waybill rows", QString());
        correct = false;
    }
    if (numbered) {
        // Every waybill kept its own number, and Config.ini holds the one after the last.
        const qint64 last = ScalarOf(QStringLiteral("select max(cast(Value_31 as bigint)) from PP_EXT_LETTER where iType = 1"));
        const qint64 distinct = ScalarOf(QStringLiteral("select count(distinct Value_31) from PP_EXT_LETTER where iType = 1"));
        if (last != FirstWaybillNumber + count - 1 || distinct != count
            || StoredWaybillNumber() != QString::number(FirstWaybillNumber + count)) {
            Describe("waybill numbers: last", QString::number(last) + QStringLiteral(", stored ") + StoredWaybillNumber());
            correct = false;
        }
    }
    if (readBack && correct) {
        // The files are named by the moment they were written: the first is the first waybill's.
        correct = WaybillPdfReadsBack(printFolder + QLatin1Char('/') + files.first(), 0)
                  && WaybillPdfReadsBack(printFolder + QLatin1Char('/') + files.last(), count - 1);
    }
    run.Correct = correct;
    return run;
}

struct TFloorRun {
    double WallMs = 0;
    double CpuMs = 0;
    qint64 Written = 0;   // by the embedded engine, in this process
};

// The rows of the run just made, then put back into fresh copies of the database by the floor.
struct TDatabaseFloor {
    Firebird::IMaster *Master = Firebird::fb_get_master_interface();
    std::unique_ptr<floor_rows::TTable> Letters, Histories;
    floor_rows::TSettingsFile Settings;   // set for the numbered template

    // The program's Config.ini as the numbered run left it, its number's place found, stored by the
    // floor as a file of its own beside it.
    bool ReadSettings(const QString &programFolder, const QString &lastStored)
    {
        QFile config(programFolder + QStringLiteral("/Config.ini"));
        if (!config.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = config.readAll();
        const QByteArray number = lastStored.toLatin1();
        const qsizetype at = bytes.lastIndexOf("=" + number);
        if (number.isEmpty() || at < 0)
            return false;
        Settings.Path = QFile::encodeName(programFolder + QStringLiteral("/FloorConfig.ini"));
        Settings.Before = bytes.left(at + 1);
        Settings.After = bytes.mid(at + 1 + number.size());
        Settings.FirstNumber = FirstWaybillNumber;
        return true;
    }

    bool ReadRows(const QString &database)
    {
        try {
            Firebird::IAttachment *source = floor_rows::Attach(Master, database);
            Letters = floor_rows::ReadTable(Master, source, QStringLiteral("PP_EXT_LETTER"), QStringLiteral("ID"),
                                            QStringLiteral("ITYPE"));
            Histories = floor_rows::ReadTable(Master, source, QStringLiteral("PP_PrintHistory"), QStringLiteral("LINKID"),
                                              QString());
            floor_rows::TStatus st(Master);
            source->detach(st.W());
            st.Check("detach");
            return true;
        } catch (const std::exception &error) {
            std::printf("reading the stored rows: %s\n", error.what());
            return false;
        }
    }

    bool Run(const QString &freshDb, const QString &target, TFloorRun &time)
    {
        QFile::remove(target);
        QFile::copy(freshDb, target);
        try {
            Firebird::IAttachment *attachment = floor_rows::Attach(Master, target);
            bool counted = false;
            {
                floor_rows::TInserter inserter(Master, attachment, *Letters, *Histories, Settings);
                const double cpu = waybill::ProcessCpuMs();
                const qint64 written = WrittenBytes();
                QElapsedTimer wall;
                wall.start();
                inserter.Run();
                time.WallMs += double(wall.nsecsElapsed()) / 1e6;
                time.CpuMs += waybill::ProcessCpuMs() - cpu;
                time.Written += WrittenBytes() - written;
            }
            floor_rows::TStatus st(Master);
            attachment->detach(st.W());
            st.Check("detach");
            // The floor stored what the program stored.
            Firebird::IAttachment *check = floor_rows::Attach(Master, target);
            const auto histories = floor_rows::ReadTable(Master, check, QStringLiteral("PP_PrintHistory"),
                                                         QStringLiteral("LINKID"), QString());
            const auto letters = floor_rows::ReadTable(Master, check, QStringLiteral("PP_EXT_LETTER"), QStringLiteral("ID"),
                                                       QStringLiteral("ITYPE"));
            counted = histories->Rows.size() == Histories->Rows.size() && letters->Rows.size() == Letters->Rows.size()
                      && !histories->Rows.isEmpty()
                      && histories->Rows.last().Blobs == Histories->Rows.last().Blobs;
            check->detach(st.W());
            st.Check("detach");
            QFile::remove(target);
            if (Settings.IsSet()) {
                // The settings file holds the number after the last waybill's, as Config.ini does.
                QFile stored(QFile::decodeName(Settings.Path));
                const bool last = stored.open(QIODevice::ReadOnly)
                                  && stored.readAll() == Settings.Bytes(Histories->Rows.size() - 1);
                if (!last)
                    std::printf("  WRONG: the floor's settings file does not hold the last number\n");
                counted = counted && last;
                QFile::remove(QFile::decodeName(Settings.Path));
            }
            if (!counted)
                std::printf("  WRONG: the floor's rows differ from the program's\n");
            return counted;
        } catch (const std::exception &error) {
            std::printf("the database floor: %s\n", error.what());
            return false;
        }
    }
};

// The plain way to make written files durable, as the program makes each waybill's PDF before its
// rows are committed: each file's data synced, then its folder. Wall and CPU time of this thread.
bool SyncFilesAndFolder(const QString &folder, double &wallMs, double &cpuMs)
{
    const QByteArray folderPath = QFile::encodeName(folder);
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    timespec cpuStart{}, cpuEnd{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
    QElapsedTimer clock;
    clock.start();
    bool synced = true;
    for (const QString &file : files) {
        const int fd = ::open(QFile::encodeName(folder + QLatin1Char('/') + file).constData(), O_RDONLY | O_CLOEXEC);
        synced = fd >= 0 && ::fdatasync(fd) == 0 && synced;
        if (fd >= 0)
            ::close(fd);
        synced = floor_rows::SyncFolder(folderPath) && synced;
    }
    wallMs = double(clock.nsecsElapsed()) / 1e6;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
    cpuMs = double(cpuEnd.tv_sec - cpuStart.tv_sec) * 1e3 + double(cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e6;
    return synced;
}

// plain_waybill's run: its page loop's CPU time as it prints it, and its wall time; then the files
// it wrote made durable (syncWallMs, syncCpuMs).
bool RunPlain(int pages, const QString &folder, double &wallMs, double &loopCpuMs, double &syncWallMs, double &syncCpuMs)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    waybill::TSideTime time;
    QByteArray output;
    if (!waybill::RunTimed(QCoreApplication::applicationDirPath() + QStringLiteral("/plain_waybill"),
                           {QString::number(pages), folder, QStringLiteral("files")}, time, &output))
        return false;
    static const QRegularExpression LoopCpu(QStringLiteral("page loop cpu-s ([0-9.]+)"));
    const QRegularExpressionMatch match = LoopCpu.match(QString::fromLatin1(output));
    wallMs = time.WallMs;
    loopCpuMs = match.hasMatch() ? match.captured(1).toDouble() * 1e3 : -1;
    const bool written = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size() == pages;
    const bool synced = SyncFilesAndFolder(folder, syncWallMs, syncCpuMs);
    QDir(folder).removeRecursively();
    return match.hasMatch() && written && synced;
}

// A child run of one memory size: "memory N" on the command line; prints the numbers on one line.
int MemoryChild(int count)
{
    QTemporaryDir folder;
    if (!StageProgramFolder(folder, {"db/QELV_DATA3.FDB", "qelv.xml"}))
        return 2;
    const QString workbook = folder.filePath(QStringLiteral("rows.xlsx"));
    if (!WriteWorkbook(workbook, count))
        return 2;
    RegisterPrintControls();
    const QString freshDb = folder.filePath(QStringLiteral("fresh.FDB"));
    QFile::copy(folder.filePath(QStringLiteral("db/QELV_DATA3.FDB")), freshDb);
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    const TProgramRun run = RunProgramBatch(folder, freshDb, workbook, count, false);
    CloseMainDatabase();
    SetProgramFolderForTest(QString());
    std::printf("memory %d before %.1f after %.1f peak %.1f correct %d heap %.1f %.1f\n", count, run.ResidentBeforeMiB,
                run.ResidentAfterMiB, run.PeakMiB, run.Correct ? 1 : 0, run.HeapBeforeMiB, run.HeapAfterMiB);
    return run.Correct ? 0 : 1;
}

// Every question answered Yes at once, as a user would, and like the box a user answers: its event
// loop lets through what the page before left pending (the notice windows shown and hidden, the
// message memo's scroll range), which otherwise piles up over a batch. Nothing is recorded.
class TUserAtTheBox : public TRecordingMessageSink {
public:
    int MessageBox(const QString &, const QString &, unsigned flags) override
    {
        QCoreApplication::processEvents();
        const unsigned set = flags & 0x0F;
        return (set == MB_YESNO || set == MB_YESNOCANCEL) ? IDYES : IDOK;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (!KeepFromMachinePrintService())
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    UsePerUserFirebirdLockFolder();
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    TUserAtTheBox sink;
    TMessageSinkGuard sinkGuard(&sink);
    if (argc == 3 && QByteArray(argv[1]) == "memory")
        return MemoryChild(QByteArray(argv[2]).toInt());

    const int count = qEnvironmentVariableIntValue("QELV_BENCH_PAGES") > 0 ? qEnvironmentVariableIntValue("QELV_BENCH_PAGES")
                                                                            : 1000;
    const int rounds = qMax(1, qEnvironmentVariableIsSet("QELV_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("QELV_BENCH_ROUNDS") : 3);
    QList<int> memorySizes = {100, 1000, 5000};
    if (qEnvironmentVariableIsSet("QELV_BENCH_MEMORY")) {
        memorySizes.clear();
        for (const QString &size : qEnvironmentVariable("QELV_BENCH_MEMORY").split(QLatin1Char(',')))
            if (size.toInt() > 0)
                memorySizes << size.toInt();
    }

    QTemporaryDir folder;
    if (!StageProgramFolder(folder, {"db/QELV_DATA3.FDB", "qelv.xml"}))
        return 2;
    const QString workbook = folder.filePath(QStringLiteral("rows.xlsx"));
    if (!WriteWorkbook(workbook, count)) {
        std::printf("could not write the workbook\n");
        return 2;
    }
    RegisterPrintControls();
    // Every run starts from the shipped database after the program's own steps of its first start.
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    {
        TFrmMain first;
        first.Settings.LoadSettings();
    }
    CloseMainDatabase();
    const QString freshDb = folder.filePath(QStringLiteral("fresh.FDB"));
    QFile::copy(folder.filePath(QStringLiteral("db/QELV_DATA3.FDB")), freshDb);
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));

    const QByteArray startLoad = waybill::LoadAverage();
    // The processors this run (and the programs it starts) may use: a pinned run names a few.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    QStringList processors;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed))
                processors << QString::number(cpu);
    std::printf("running on processors %s\n", qPrintable(processors.join(QLatin1Char(','))));
    // The two templates, each with the database floor of its own rows; every side's figures per round.
    struct TRound {
        double WallMs = 0, CpuMs = 0;
    };
    struct TTemplateRuns {
        const char *Name;
        bool Numbered;
        TProgramRun Program;   // sums over the rounds
        TFloorRun Database;
        TDatabaseFloor Floor;
        std::vector<TRound> ProgramRounds, FloorRounds;
    } templates[] = {{"numbered", true, {}, {}, {}, {}, {}}, {"unnumbered", false, {}, {}, {}, {}, {}}};
    std::vector<TRound> plainRounds;   // plain_waybill's page loop
    bool correct = true;
    const QString plainFolder = folder.filePath(QStringLiteral("plain"));
    for (int round = 0; round < rounds; ++round) {
        // Even rounds run the programs first, odd rounds last; a database floor needs one run's rows.
        constexpr int Sides = 5;
        for (int step = 0; step < Sides; ++step) {
            const int side = round % 2 == 0 ? step : Sides - 1 - step;
            if (side < 2) {
                TTemplateRuns &runs = templates[side];
                const TProgramRun run = RunProgramBatch(folder, freshDb, workbook, count, true, runs.Numbered);
                correct = run.Correct && correct;
                runs.Program.WallMs += run.WallMs;
                runs.Program.CpuMs += run.CpuMs;
                runs.Program.Written += run.Written;
                runs.Program.PdfBytes += run.PdfBytes;
                runs.Program.StoredRecordBytes = run.StoredRecordBytes;
                runs.Program.InflatedRecordBytes = run.InflatedRecordBytes;
                runs.ProgramRounds.push_back({run.WallMs, run.CpuMs});
                if (!runs.Floor.Letters) {
                    if (runs.Numbered && !runs.Floor.ReadSettings(folder.path(), StoredWaybillNumber())) {
                        std::printf("  WRONG: Config.ini holds no waybill number\n");
                        correct = false;
                    }
                    CloseMainDatabase();
                    correct = runs.Floor.ReadRows(folder.filePath(QStringLiteral("db/QELV_DATA3.FDB"))) && correct;
                    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
                }
                std::printf("  round %d: the program, %s template %.0f ms, CPU %.0f ms\n", round, runs.Name, run.WallMs,
                            run.CpuMs);
            } else if (side == 2) {
                double wall = 0, empty = 0, cpu = 0, emptyCpu = 0, syncWall = 0, syncCpu = 0, unused = 0;
                correct = RunPlain(count, plainFolder, wall, cpu, syncWall, syncCpu)
                          && RunPlain(0, plainFolder, empty, emptyCpu, unused, unused) && correct;
                plainRounds.push_back({wall - empty + syncWall, cpu + syncCpu});
                std::printf("  round %d: plain_waybill %.0f ms, of no pages %.0f ms, page loop CPU %.0f ms; its files synced "
                            "%.0f ms, CPU %.0f ms\n",
                            round, wall, empty, cpu, syncWall, syncCpu);
            } else {
                TTemplateRuns &runs = templates[side - 3];
                TFloorRun floor;
                correct = runs.Floor.Letters && runs.Floor.Run(freshDb, folder.filePath(QStringLiteral("floor.FDB")), floor)
                          && correct;
                runs.Database.WallMs += floor.WallMs;
                runs.Database.CpuMs += floor.CpuMs;
                runs.Database.Written += floor.Written;
                runs.FloorRounds.push_back({floor.WallMs, floor.CpuMs});
                std::printf("  round %d: the database floor of the %s template %.0f ms, CPU %.0f ms%s\n", round, runs.Name,
                            floor.WallMs, floor.CpuMs, runs.Floor.Settings.IsSet() ? " (settings file stored per waybill)" : "");
            }
        }
    }
    CloseMainDatabase();

    const double waybills = double(rounds) * count;
    double plainWall = 0, plainCpu = 0;
    for (const TRound &round : plainRounds) {
        plainWall += round.WallMs;
        plainCpu += round.CpuMs;
    }
    std::printf("batch of %d waybills to PDF files with history rows, %d rounds, alternating\n", count, rounds);
    std::printf("  plain_waybill files    %8.2f ms wall/waybill  %8.2f ms CPU/waybill (page loop, files synced)\n",
                plainWall / waybills, plainCpu / waybills);
    bool met = true;
    // The median of the rounds' ratios and their range.
    const auto spread = [](std::vector<double> ratios) {
        std::sort(ratios.begin(), ratios.end());
        return std::array<double, 3>{MedianOf(ratios), ratios.front(), ratios.back()};
    };
    for (const TTemplateRuns &runs : templates) {
        const double writtenPerWaybill = double(runs.Program.Written) / waybills;
        std::printf("the %s template:\n", runs.Name);
        std::printf("  program's run          %8.2f ms wall/waybill  %8.2f ms CPU/waybill  %9.0f bytes written/waybill"
                    " (%0.f of them PDF)\n",
                    runs.Program.WallMs / waybills, runs.Program.CpuMs / waybills, writtenPerWaybill,
                    double(runs.Program.PdfBytes) / waybills);
        std::printf("  Firebird API inserts   %8.2f ms wall/waybill  %8.2f ms CPU/waybill  %9.0f bytes written/waybill%s\n",
                    runs.Database.WallMs / waybills, runs.Database.CpuMs / waybills,
                    double(runs.Database.Written) / waybills,
                    runs.Floor.Settings.IsSet() ? " (with the settings file)" : "");
        std::printf("  history record %.0f bytes stored, %.0f bytes inflated\n", runs.Program.StoredRecordBytes,
                    runs.Program.InflatedRecordBytes);
        std::vector<double> wallRatios, cpuRatios;
        for (size_t round = 0; round < runs.ProgramRounds.size() && round < runs.FloorRounds.size()
                               && round < plainRounds.size(); ++round) {
            wallRatios.push_back(runs.ProgramRounds[round].WallMs
                                 / std::max(1e-9, plainRounds[round].WallMs + runs.FloorRounds[round].WallMs));
            cpuRatios.push_back(runs.ProgramRounds[round].CpuMs
                                / std::max(1e-9, plainRounds[round].CpuMs + runs.FloorRounds[round].CpuMs));
        }
        if (wallRatios.empty()) {
            correct = false;
            continue;
        }
        for (const auto &[what, ratios, bar] : {std::tuple{"wall time", wallRatios, 1.5}, std::tuple{"CPU time", cpuRatios, 2.0}}) {
            const auto [median, low, high] = spread(ratios);
            const bool ok = median <= bar;
            std::printf("batch through continuous printing, %s template, %s / the floors' sum: median ratio %.2f"
                        " [%.2f-%.2f] over %zu rounds (bar %.1f)  %s  (load average %s)\n",
                        runs.Name, what, median, low, high, ratios.size(), bar, ok ? "ok" : "OVER",
                        LoadAverageText().constData());
            met = ok && met;
        }
        // Both sides commit every waybill, so the database's own writes are compared with the floor's
        // (the floor's settings file among them for the numbered template, as Config.ini is the program's).
        met = ReportRatio("bytes written per waybill besides its PDF / the Firebird floor's",
                          writtenPerWaybill - double(runs.Program.PdfBytes) / waybills,
                          double(runs.Database.Written) / waybills, "bytes", 1.5)
              && met;
    }

    // Memory, each size in a process of its own.
    QHash<int, double> growth, peak;
    for (int size : memorySizes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("memory"), QString::number(size)});
        const bool ran = child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        const QString line = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).last();
        const QStringList parts = line.split(QLatin1Char(' '));
        if (!ran || parts.size() < 10) {
            std::printf("  WRONG: the memory run of %d waybills: %s\n", size, qPrintable(line));
            correct = false;
            continue;
        }
        growth[size] = parts[5].toDouble() - parts[3].toDouble();
        peak[size] = parts[7].toDouble() - parts[3].toDouble();
        std::printf("  memory of a batch of %5d waybills: resident %.1f MiB before, %+.1f MiB after, peak %+.1f MiB;"
                    " heap in use %+.1f MiB\n", size, parts[3].toDouble(), growth[size], peak[size],
                    parts.value(12).toDouble() - parts.value(11).toDouble());
    }
    if (growth.contains(1000) && growth.contains(5000)) {
        // The bar is absolute: what 4,000 more waybills add beyond what 1,000 added, after the batch
        // and at its peak, whichever is larger.
        const double more = qMax(growth[5000] - growth[1000], peak[5000] - peak[1000]);
        std::printf("memory a bound batch adds, 5,000 waybills against 1,000: ours %+.1f MiB, reference %+.1f MiB, "
                    "growth %+.1f MiB (bar 5.0 MiB)  %s  (load average %s)\n",
                    growth[5000], growth[1000], more, more <= 5.0 ? "ok" : "OVER", LoadAverageText().constData());
        met = more <= 5.0 && met;
    }
    std::printf("  (load average %s before, %s after)%s\n", startLoad.constData(), waybill::LoadAverage().constData(),
                correct ? "" : "  WRONG RESULT");
    SetProgramFolderForTest(QString());
    return correct && met ? 0 : 1;
}
