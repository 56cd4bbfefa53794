// A batch of 100 waybills (the page of WaybillPage.h, eight fields bound to a .xlsx, the QR code
// not bound) through continuous printing: a PDF file of its own per waybill and the history rows.
// Beside it, the floor for the same work: plain_waybill writing one single-page PDF file per waybill, plus
// isql-fb inserting the rows the run stored (the same columns, the same history record texts) into
// a fresh copy of the database with one commit per waybill. The program's run and the two floors
// run alternating, in rounds. Bars: time ≤ 2× the sum of the floors; bytes written per waybill
// ≤ 4× its history record.
// QELV_BENCH_PAGES sets the waybill count, QELV_BENCH_ROUNDS the rounds.
#include "BenchSupport.h"
#include "PrintRunSupport.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FireBirdDb.h"
#include "FirebirdLock.h"
#include "GridFileWriter.h"
#include "Main.h"
#include "MessageSink.h"
#include "PrintRecords.h"
#include "PrinterDevice.h"
#include "ProgramOptions.h"
#include "WaybillPage.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace waybill;

namespace {

int WaybillCount = 100;
const QStringList Captions = {"收件人", "地址", "电话", "寄件人", "寄件地址", "寄件电话", "物品", "备注"};
constexpr int StoreFlags[] = {2, 3, 4, 7, 101, 102, 103, 104};

QVariantList MakeRow(int i)
{
    return {QStringLiteral("收件人%1").arg(i), QStringLiteral("北京市海淀区中关村大街%1号").arg(i % 997),
            QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("寄件人%1").arg(i % 200),
            QStringLiteral("上海市浦东新区世纪大道%1号").arg(i % 300), QStringLiteral("021-6888%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
            QStringLiteral("文件资料"), QStringLiteral("备注%1").arg(i % 50)};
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

QString SqlLiteral(const QString &text)
{
    // Firebird takes a UTF8 literal of at most 16,383 characters: longer texts are joined as a blob.
    constexpr int Piece = 16000;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (text.size() <= Piece)
        return QLatin1Char('\'') + quoted + QLatin1Char('\'');
    QStringList pieces;
    for (qsizetype at = 0; at < text.size(); at += Piece)
        pieces << QLatin1Char('\'') + text.mid(at, Piece).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    return QStringLiteral("cast(%1 as blob sub_type text)").arg(pieces.takeFirst()) + QStringLiteral(" || ")
           + pieces.join(QStringLiteral(" || "));
}

struct TRowInsert {
    qint64 Key;          // the row's ID, or for a history row the ID of its waybill row
    QString Statement;
};

// Inserts of every row of the table, in ID order, as SQL text: each value a literal.
QList<TRowInsert> InsertStatements(const QString &table, const QString &keyColumn)
{
    QList<TRowInsert> statements;
    TFireBirdQuery *query = NewQuery();
    if (OpenSql(query, QStringLiteral("select * from %1 order by ID").arg(table), false)) {
        for (query->First(); !query->Eof(); query->Next()) {
            QStringList columns, values;
            for (int index = 0; index < query->FieldCount(); ++index) {
                TField *field = query->Fields(index);
                if (field->IsNull())
                    continue;
                columns << field->FieldName();
                values << SqlLiteral(field->AsString());
            }
            statements << TRowInsert{query->FieldByName(keyColumn)->AsLargeInt(),
                                     QStringLiteral("insert into %1 (%2) values (%3);\n")
                                         .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))};
        }
    }
    FreeQuery(query);
    return statements;
}

// The rows the run stored, inserted again with one commit per waybill: after its history row.
QString InsertScript()
{
    QHash<qint64, QString> histories;
    for (const TRowInsert &row : InsertStatements(QStringLiteral("PP_PrintHistory"), QStringLiteral("LINKID")))
        histories.insert(row.Key, row.Statement);
    QString script = QStringLiteral("set autoddl off;\n");
    for (const TRowInsert &row : InsertStatements(QStringLiteral("PP_EXT_LETTER"), QStringLiteral("ID"))) {
        script += row.Statement;
        if (histories.contains(row.Key))
            script += histories.value(row.Key) + QStringLiteral("commit;\n");
    }
    return script + QStringLiteral("commit;\n");
}

// The size of one stored history record once inflated.
qint64 InflatedRecordSize()
{
    TFireBirdQuery *query = NewQuery();
    qint64 size = -1;
    if (OpenSql(query, QStringLiteral("select first 1 PrintData from PP_PrintHistory"), false) && !query->Eof()) {
        QByteArray record;
        if (InflateZlib(LoadHistoryRecord(query->Fields(0)->AsString()), record))
            size = record.size();
    }
    FreeQuery(query);
    return size;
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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    UsePerUserFirebirdLockFolder();   // isql-fb shares the lock folder of our own opens
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIntValue("QELV_BENCH_PAGES") > 0)
        WaybillCount = qEnvironmentVariableIntValue("QELV_BENCH_PAGES");
    const int Rounds = qMax(1, qEnvironmentVariableIsSet("QELV_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("QELV_BENCH_ROUNDS") : 2);
    TRecordingMessageSink sink;   // every question answered Yes at once
    TMessageSinkGuard sinkGuard(&sink);

    QTemporaryDir folder;
    if (!StageProgramFolder(folder, {"db/QELV_DATA3.FDB", "qelv.xml"}))
        return 2;
    const QString workbook = folder.filePath(QStringLiteral("rows.xlsx"));
    {
        int next = 0;
        TXlsxGridWriter writer;
        const auto rows = [&](QVariantList &cells) {
            if (next >= WaybillCount)
                return false;
            cells = MakeRow(next++);
            return true;
        };
        if (ExportGrid(writer, workbook, Captions, WaybillCount, rows) != TGridExportResult::Written) {
            std::printf("could not write the workbook\n");
            return 2;
        }
    }
    RegisterPrintControls();
    // The floor's database: the shipped one after the program's own schema steps of its first start.
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    {
        TFrmMain first;
        first.Settings.LoadSettings();
    }
    CloseMainDatabase();
    const QString freshDb = folder.filePath(QStringLiteral("fresh.FDB"));
    QFile::copy(folder.filePath(QStringLiteral("db/QELV_DATA3.FDB")), freshDb);
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    if (!ExecSqlCommit(QStringLiteral("insert into PP_DATABIND (INNERID, TITLE, BINDVALUE, BINDTYPE) values (?, ?, ?, ?)"),
                       {QStringLiteral("ROWS"), QStringLiteral("运单"), workbook, 0})) {
        std::printf("could not store the source row\n");
        return 2;
    }

    const QByteArray startLoad = LoadAverage();
    TSideTime project, plainFiles, isql;
    qint64 written = 0, records = 0, recordBytes = 0, storedTextBytes = 0;
    bool correct = true;
    int isqlRuns = 0;
    {
        TFrmMain main;
        PrepareMainForPrints(main, true);
        SetOwnPrinterFactory([] { return std::make_shared<QtPrinterDevice>(); });
        auto pdfPrinter = std::make_shared<QtPrinterDevice>();
        SetPrinter(pdfPrinter.get());
        SetPrintWait([](quint32) {});
        if (pdfPrinter->Printers() != QStringList{PdfPrinterName}) {
            std::printf("a printer is installed: the benchmark needs the PDF stand-in\n");
            return 2;
        }

        TEditPanels *page = AddWaybillPage(main);
        page->DesignPanel->resize(869, 480);
        MainControlList.clear();
        const TWaybillPage bill(page->DesignPanel);
        for (int field = 0; field < Captions.size(); ++field) {
            auto *element = dynamic_cast<IQELVElment *>(bill.Fields[field]);
            IQELVDataBind *bind = Supports<IQELVDataBind>(element->GetDesign());
            bind->SetBindType(2);
            bind->SetBindSource(QStringLiteral("ROWS"));
            bind->SetBindTable(QStringLiteral("Sheet1$"));
            bind->SetBindField(Captions[field]);
            Supports<IQELVDBStore>(element->GetDesign())->SetDbStoreFlag(StoreFlags[field]);
        }
        main.OpenBoundData();
        QCoreApplication::processEvents();
        if (!main.ExcelTabel2 || main.ExcelTabel2->RecordCount() != WaybillCount) {
            std::printf("the workbook was not bound:\n%s\n", qPrintable(main.XMemo1->toPlainText()));
            return 2;
        }
        bill.Qr->SetQRText(QStringLiteral("运单 SF1000000000"));

        const QString printFolder = folder.filePath(QStringLiteral("print"));
        const QString plainFolder = folder.filePath(QStringLiteral("plain"));
        const QString scriptFile = folder.filePath(QStringLiteral("rows.sql"));
        const QString isqlDb = folder.filePath(QStringLiteral("isql.FDB"));
        for (int round = 0; round < Rounds; ++round) {
            // Each side takes each place in the order in turn.
            for (int side = 0; side < 3; ++side) {
                const int which = (side + round) % 3;
                if (which == 0) {
                    QDir(printFolder).removeRecursively();
                    ExecSqlCommit(QStringLiteral("delete from PP_PrintHistory"), {});
                    ExecSqlCommit(QStringLiteral("delete from PP_EXT_LETTER"), {});
                    main.ExcelTabel2->First();
                    const qint64 before = WrittenBytes();
                    const double cpu = ProcessCpuMs();
                    QElapsedTimer wall;
                    wall.start();
                    main.PNGButton2Click();
                    project.WallMs += double(wall.nsecsElapsed()) / 1e6;
                    project.CpuMs += ProcessCpuMs() - cpu;
                    written += WrittenBytes() - before;
                    const QStringList files = QDir(printFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
                    records = ScalarOf(QStringLiteral("select count(*) from PP_PrintHistory"));
                    storedTextBytes = ScalarOf(QStringLiteral("select sum(octet_length(PrintData)) from PP_PrintHistory"));
                    if (files.size() != WaybillCount || records != WaybillCount
                        || PdfPageCount(printFolder + QLatin1Char('/') + files.value(0)) != 1) {
                        std::printf("round %d: %lld files, %lld history rows\n", round,
                                    static_cast<long long>(files.size()), static_cast<long long>(records));
                        correct = false;
                    }
                    if (!QFile::exists(scriptFile)) {
                        recordBytes = InflatedRecordSize();
                        QFile file(scriptFile);
                        correct = file.open(QIODevice::WriteOnly) && file.write(InsertScript().toUtf8()) > 0 && correct;
                    }
                } else if (which == 1) {
                    QDir(plainFolder).removeRecursively();
                    QDir().mkpath(plainFolder);
                    correct = RunPlainWaybill({QString::number(WaybillCount), plainFolder, QStringLiteral("files")},
                                              plainFiles)
                              && QDir(plainFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size() == WaybillCount
                              && correct;
                } else if (QFile::exists(scriptFile)) {
                    QFile::remove(isqlDb);
                    QFile::copy(freshDb, isqlDb);
                    QByteArray output;
                    const bool ran = RunTimed(QStringLiteral("isql-fb"),
                                              {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                               QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-i"),
                                               scriptFile, isqlDb},
                                              isql, &output);
                    ++isqlRuns;
                    if (!ran || output.contains("Statement failed") || output.contains("SQLSTATE")) {
                        std::printf("isql-fb failed:\n%s\n", output.left(2000).constData());
                        correct = false;
                    }
                }
            }
        }
        SetOwnPrinterFactory(nullptr);
        SetPrintWait(nullptr);
        SetPrinter(nullptr);
        main.CurrentPage = nullptr;
        MainControlList.clear();
    }
    CloseMainDatabase();
    SetProgramFolderForTest(QString());
    const double projectRuns = Rounds;
    const double perWaybill = projectRuns * WaybillCount;
    // The isql side missed the first round when it came before the first run of the program.
    const double floorMs = plainFiles.WallMs / (Rounds * double(WaybillCount)) + isql.WallMs / (qMax(1, isqlRuns) * double(WaybillCount));
    const double floorCpuMs = plainFiles.CpuMs / (Rounds * double(WaybillCount)) + isql.CpuMs / (qMax(1, isqlRuns) * double(WaybillCount));
    const double projectMs = project.WallMs / perWaybill;
    const double writtenPerWaybill = double(written) / perWaybill;
    const double timeRatio = projectMs / floorMs;
    const double bytesRatio = recordBytes > 0 ? writtenPerWaybill / double(recordBytes) : 0;
    std::printf("batch of %d waybills to PDF files with history rows, %d rounds, alternating\n", WaybillCount, Rounds);
    std::printf("  program's run          %8.2f ms wall/waybill  %8.2f ms CPU/waybill  %9.0f bytes written/waybill\n",
                projectMs, project.CpuMs / perWaybill, writtenPerWaybill);
    std::printf("  plain_waybill files    %8.2f ms wall/waybill  %8.2f ms CPU/waybill\n",
                plainFiles.WallMs / (Rounds * double(WaybillCount)), plainFiles.CpuMs / (Rounds * double(WaybillCount)));
    std::printf("  isql-fb inserts        %8.2f ms wall/waybill  %8.2f ms CPU/waybill  (%d runs)\n",
                isql.WallMs / (qMax(1, isqlRuns) * double(WaybillCount)), isql.CpuMs / (qMax(1, isqlRuns) * double(WaybillCount)),
                isqlRuns);
    std::printf("  history record %lld bytes inflated, %.0f bytes stored\n", static_cast<long long>(recordBytes),
                double(storedTextBytes) / qMax<qint64>(1, records));
    ReportRatio("batch through continuous printing, wall time / the floors' sum", projectMs, floorMs, "ms/waybill", 2.0);
    ReportRatio("bytes written per waybill / its history record", writtenPerWaybill, double(recordBytes), "bytes", 4.0);
    std::printf("  (CPU ratio %.2f; load average %s before, %s after)%s\n", project.CpuMs / perWaybill / floorCpuMs,
                startLoad.constData(), LoadAverage().constData(), correct ? "" : "  WRONG RESULT");
    if (!(timeRatio <= 2.0 && bytesRatio <= 4.0))
        correct = false;
    return correct ? 0 : 1;
}
