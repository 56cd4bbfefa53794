// Spreadsheet input and output: reading a 100,000-row x 10-column .xlsx (bar 10 s, memory growth
// under 3x the unzipped sheet XML), writing 65,535 x 10 as the BIFF record file and as .xlsx (bar
// 5 s each). Every result is read back and checked.
#include "GridFileWriter.h"
#include "WorkbookReader.h"
#include "ZipArchive.h"

#include <QDate>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QVariantList MakeRow(int i)
{
    // Unlike the designer bench, the date is a QDate; the read-back expects it as yyyy-MM-dd text.
    return {QStringLiteral("客户%1").arg(i), i, i * 1.25, QDate(2020, 1, 1).addDays(i % 2000),
            i % 2 ? QStringLiteral("北京") : QStringLiteral("上海"), QStringLiteral("备注文字%1").arg(i % 5000),
            -i, QStringLiteral("ABC-%1").arg(i), i % 7 * 0.5, QStringLiteral("地址第%1号").arg(i)};
}

const QStringList Captions = {"名称", "编号", "金额", "日期", "城市", "备注", "负数", "代码", "比例", "地址"};

TGridRowSource Rows(int count)
{
    // The counter is kept behind a shared_ptr so that it outlives Rows and every copy of the
    // returned function advances the same count.
    auto next = std::make_shared<int>(0);
    return [count, next](QVariantList &cells) {
        if (*next >= count)
            return false;
        cells = MakeRow((*next)++);
        return true;
    };
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is a high-water mark in kilobytes on Linux, so growth can only show a rise above
    // the earlier peak.
    return usage.ru_maxrss;
}

// Reads every row; returns the row count and checks one row's cells.
int ReadAllRows(const QString &path, int checkRow, const QStringList &expected, bool *ok)
{
    std::unique_ptr<TWorkbookReader> reader = OpenWorkbook(path);
    *ok = reader && reader->SelectSheet(QString());
    int rows = 0;
    TWorkbookRow row;
    // Reading stops once *ok turns false, so a mismatch ends the loop early.
    while (*ok && reader->NextRow(row)) {
        ++rows;
        // Index counts from 1 with the caption row first, so data row i has Index i + 2. For
        // example, i = 499 is checked at 501.
        if (row.Index == checkRow && row.Cells != expected) {
            std::printf("  row %d differs: %s\n", checkRow, qPrintable(row.Cells.join('|')));
            *ok = false;
        }
    }
    if (reader && !reader->LastError().isEmpty())
        *ok = false;
    return rows;
}

bool Write(TGridFileWriter &writer, const QString &path, int rows, double *seconds)
{
    const auto start = std::chrono::steady_clock::now();
    const bool ok = ExportGrid(writer, path, Captions, rows, Rows(rows)) == TGridExportResult::Written;
    *seconds = Seconds(start);
    return ok;
}
} // namespace

int main()
{
    QTemporaryDir dir;
    bool pass = true;

    // The big workbook is written by a child process, so the reader's peak memory is its own.
    const QString big = dir.filePath("big.xlsx");
    // The child writes the workbook and leaves with _exit. It never returns through main, so its
    // copy of dir does not delete the folder, and its allocations do not raise the parent's peak.
    const pid_t child = fork();
    if (child == 0) {
        TXlsxGridWriter writer;
        double seconds = 0;
        _exit(Write(writer, big, 100000, &seconds) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("could not write the 100,000-row workbook\n");
        return 1;
    }
    TZipArchive zip;
    zip.Open(big, nullptr);
    // Sizes are in mebibytes (1048576 bytes); the memory bar compares growth with the sheet entry
    // only.
    const double sheetMegabytes = zip.EntrySize(QStringLiteral("xl/worksheets/sheet1.xml")) / 1048576.0;
    const double stringsMegabytes = zip.EntrySize(QStringLiteral("xl/sharedStrings.xml")) / 1048576.0;

    const long before = PeakKilobytes();
    auto start = std::chrono::steady_clock::now();
    bool ok = false;
    // The expected cells are for i = 499: 499 * 1.25 = 623.75, 499 % 7 * 0.5 = 1, and 2020-01-01
    // plus 499 days.
    const QStringList row500 = {"客户499", "499", "623.75", "2021-05-14", "北京", "备注文字499", "-499", "ABC-499", "1", "地址第499号"};
    const int rows = ReadAllRows(big, 501, row500, &ok);
    const double readSeconds = Seconds(start);
    // The kilobyte difference divided by 1024 gives megabytes.
    const double growthMegabytes = (PeakKilobytes() - before) / 1024.0;
    ok = ok && rows == 100001;
    std::printf("read .xlsx 100,000 x 10: %.2f s (bar 10 s), %d rows%s; memory growth %.1f MB, sheet XML %.1f MB, "
                "shared strings XML %.1f MB (bar 3x sheet)\n",
                readSeconds, rows, ok ? "" : " WRONG", growthMegabytes, sheetMegabytes, stringsMegabytes);
    pass = pass && ok && readSeconds <= 10 && growthMegabytes < 3 * sheetMegabytes;

    // The expected cells are for i = 65534: 65534 * 1.25 = 81917.5, and 65534 % 7 = 0 gives "0".
    const QStringList lastRow = {"客户65534", "65534", "81917.5", "2024-03-14", "上海", "备注文字534", "-65534",
                                 "ABC-65534", "0", "地址第65534号"};
    struct TCase {
        const char *name;
        std::unique_ptr<TGridFileWriter> writer;
        QString path;
    } cases[] = {
        {"BIFF record file", std::make_unique<TXlsRecordWriter>(), dir.filePath("big.xls")},
        {".xlsx", std::make_unique<TXlsxGridWriter>(), dir.filePath("out.xlsx")},
    };
    for (TCase &c : cases) {
        double seconds = 0;
        bool written = Write(*c.writer, c.path, 65535, &seconds);
        // With the caption row included, 65,535 data rows read back as 65536 rows, and the last
        // one has Index 65536.
        const int count = written ? ReadAllRows(c.path, 65536, lastRow, &written) : 0;
        written = written && count == 65536;
        std::printf("write %s 65,535 x 10: %.2f s (bar 5 s)%s\n", c.name, seconds, written ? "" : " WRONG");
        pass = pass && written && seconds <= 5;
    }
    return pass ? 0 : 1;
}
