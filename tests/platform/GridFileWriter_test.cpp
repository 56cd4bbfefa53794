#include "CodePage.h"
#include "GridFileWriter.h"
#include "PowerCutStates.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Debian's Python, where python3-xlrd and python3-openpyxl live.
const QString Python = QStringLiteral("/usr/bin/python3");

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TGridRowSource RowsOf(const QList<QVariantList> &rows)
{
    auto next = std::make_shared<int>(0);
    return [rows, next](QVariantList &cells) {
        if (*next >= rows.size())
            return false;
        cells = rows.at((*next)++);
        return true;
    };
}

QJsonDocument RunPythonJson(const char *script, const QString &path)
{
    QByteArray output;
    const int rc = RunProgram(Python, {QStringLiteral("-c"), QString::fromUtf8(script), path}, {}, &output);
    EXPECT_EQ(rc, 0) << output.toStdString();
    return QJsonDocument::fromJson(output);
}
} // namespace

// The record file of the grid export, byte for byte, and the same file as python3-xlrd reads it.
TEST(GridFileWriter, XlsRecordFileBytesAndXlrd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.xls");
    TXlsRecordWriter writer;
    ASSERT_EQ(ExportGrid(writer, path, {"姓名", "金额"}, 2,
                         RowsOf({{QStringLiteral("张三"), QStringLiteral("12.5")}, {QStringLiteral("李四丰"), QVariant()}})),
              TGridExportResult::Written);
    const QByteArray expected = QByteArray::fromHex(
        "090808000000100000000000"                       // beginning of file
        "04020c00" "0000" "0000" "0000" "0400" "d0d5c3fb"  // row 0, column 0: 姓名
        "04020c00" "0000" "0100" "0000" "0400" "bdf0b6ee"  // row 0, column 1: 金额
        "04020c00" "0100" "0000" "0000" "0400" "d5c5c8fd"  // row 1: 张三
        "04020c00" "0100" "0100" "0000" "0400" "31322e35"  // 12.5
        "04020e00" "0200" "0000" "0000" "0600" "c0eecbc4b7e1"   // row 2: 李四丰
        "04020800" "0200" "0100" "0000" "0000"             // a field without value: an empty label
        "0a000000");                                       // end of file
    EXPECT_EQ(ReadAll(path).toHex(' '), expected.toHex(' '));

    const QJsonDocument cells = RunPythonJson(
        "import sys, json, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1], encoding_override='gbk')\n"
        "s = b.sheet_by_index(0)\n"
        "print(json.dumps([[s.cell_value(r, c) for c in range(s.ncols)] for r in range(s.nrows)]))\n",
        path);
    EXPECT_EQ(cells.array(), QJsonArray({QJsonArray{"姓名", "金额"}, QJsonArray{"张三", "12.5"}, QJsonArray{"李四丰", ""}}));
}

// Without a dataset the file holds the two framing records alone.
TEST(GridFileWriter, XlsRecordFileWithoutColumns)
{
    QTemporaryDir dir;
    TXlsRecordWriter writer;
    ASSERT_EQ(ExportGrid(writer, dir.filePath("empty.xls"), {}, 0, RowsOf({})), TGridExportResult::Written);
    EXPECT_EQ(ReadAll(dir.filePath("empty.xls")), QByteArray::fromHex("0908080000001000000000000a000000"));
}

// A label holds at most 65,527 bytes of text; a longer one is cut where a character ends.
TEST(GridFileWriter, XlsRecordFileCutsLongTextAtACharacter)
{
    static const struct {
        const char *what;
        QString text;
        int bytes;
    } cases[] = {
        {"two-byte characters", QString(40000, QChar(0x4E2D)), 65526},
        {"one byte, then two-byte characters", QStringLiteral("a") + QString(40000, QChar(0x4E2D)), 65527},
        {"single bytes", QString(70000, QChar('x')), 65527},
        {"exactly full", QString(65527, QChar('y')), 65527},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TXlsRecordWriter writer;
        const QString path = dir.filePath("long.xls");
        ASSERT_EQ(ExportGrid(writer, path, {}, 1, RowsOf({{c.text}})), TGridExportResult::Written);
        const QByteArray file = ReadAll(path);
        ASSERT_EQ(file.size(), 12 + 12 + c.bytes + 4);
        const auto word = [&](int at) { return int(uchar(file.at(at))) | int(uchar(file.at(at + 1))) << 8; };
        EXPECT_EQ(word(14), 8 + c.bytes);   // record length
        EXPECT_EQ(word(22), c.bytes);       // text length
        EXPECT_TRUE(c.text.startsWith(FromCodePage(file.mid(24, c.bytes))));   // no half character
    }
}

// Row numbers are 16-bit: a grid of more than 65,535 data rows is refused and nothing is written,
// whether the count says so at the start or the rows run past it.
TEST(GridFileWriter, XlsRecordFileRefusesMoreRowsThanItCanNumber)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.xls");
    int pulled = 0;
    const TGridRowSource rows = [&](QVariantList &cells) {
        if (pulled >= 65536)
            return false;
        ++pulled;
        cells = {QStringLiteral("x")};
        return true;
    };
    TXlsRecordWriter writer;
    QString error;
    EXPECT_EQ(ExportGrid(writer, path, {"c"}, 65536, rows, {}, &error), TGridExportResult::TooManyRows);
    EXPECT_EQ(pulled, 0);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));

    EXPECT_EQ(ExportGrid(writer, path, {"c"}, 0, rows), TGridExportResult::TooManyRows);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    pulled = 1;   // 65,535 rows fit
    ASSERT_EQ(ExportGrid(writer, path, {"c"}, 65535, rows), TGridExportResult::Written);
    const QByteArray file = ReadAll(path);
    EXPECT_EQ(file.right(4 + 13).left(6).toHex(), QByteArray("04020900ffff"));   // last label: row 65535
}

// The .xlsx as python3-openpyxl reads it: one sheet, captions in row 1, numbers as numbers, dates as
// dates, text intact; widths fitted, a CJK character counting double.
TEST(GridFileWriter, XlsxOpensInOpenpyxl)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.xlsx");
    TXlsxGridWriter writer;
    const QList<QVariantList> rows = {
        {QStringLiteral("中文中文中文中文中文"), QStringLiteral("abcdefghijabcdefghij"), 12.5, 7, QDate(2024, 5, 6)},
        {QStringLiteral("张三"), QStringLiteral("x"), -0.25, qint64(123456789012),
         QDateTime(QDate(2024, 5, 6), QTime(8, 9, 10))},
        {QVariant(), QStringLiteral("say \"hi\" & <ok>"), QVariant(), 0, QVariant()},
    };
    ASSERT_EQ(ExportGrid(writer, path, {"名称", "说明", "金额", "数量", "日期"}, rows.size(), RowsOf(rows)),
              TGridExportResult::Written);
    EXPECT_EQ(QFile::permissions(path) & QFile::ReadOther, QFile::ReadOther);

    const QJsonObject book = RunPythonJson(
        "import sys, json, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "ws = wb.worksheets[0]\n"
        "rows = [[[c.data_type, c.is_date, None if c.value is None else str(c.value)] for c in r]\n"
        "        for r in ws.iter_rows()]\n"
        "widths = {k: d.width for k, d in ws.column_dimensions.items()}\n"
        "print(json.dumps({'sheets': wb.sheetnames, 'rows': rows, 'widths': widths}))\n",
        path).object();
    EXPECT_EQ(book["sheets"].toArray(), QJsonArray{"Sheet1"});
    const QJsonArray sheetRows = book["rows"].toArray();
    ASSERT_EQ(sheetRows.size(), 4);
    const auto cell = [&](int row, int column) { return sheetRows.at(row).toArray().at(column).toArray(); };
    const QStringList captions = {"名称", "说明", "金额", "数量", "日期"};
    for (int column = 0; column < captions.size(); ++column)
        EXPECT_EQ(cell(0, column), (QJsonArray{"s", false, captions.at(column)}));
    EXPECT_EQ(cell(1, 0), (QJsonArray{"s", false, "中文中文中文中文中文"}));
    EXPECT_EQ(cell(1, 2), (QJsonArray{"n", false, "12.5"}));
    EXPECT_EQ(cell(1, 3), (QJsonArray{"n", false, "7"}));
    EXPECT_EQ(cell(1, 4), (QJsonArray{"d", true, "2024-05-06 00:00:00"}));
    EXPECT_EQ(cell(2, 3), (QJsonArray{"n", false, "123456789012"}));
    EXPECT_EQ(cell(2, 4), (QJsonArray{"d", true, "2024-05-06 08:09:10"}));
    EXPECT_EQ(cell(3, 0).at(2), QJsonValue());   // no value, no cell text
    EXPECT_EQ(cell(3, 1), (QJsonArray{"s", false, "say \"hi\" & <ok>"}));

    const QJsonObject widths = book["widths"].toObject();
    // Ten CJK characters are as wide as twenty Latin letters; the short date column stays narrower.
    EXPECT_DOUBLE_EQ(widths["A"].toDouble(), widths["B"].toDouble());
    EXPECT_GT(widths["A"].toDouble(), 20);
    EXPECT_LT(widths["A"].toDouble(), 23);
    EXPECT_LT(widths["E"].toDouble(), widths["A"].toDouble());
}

// An export replacing an older one, in each format, survives a power cut at any moment: every state
// holds the old file or the new one whole, and the new one from the moment the export returned.
TEST(GridFileWriter, AnExportSurvivesAPowerCutAtAnyMoment)
{
    struct TCase {
        const char *File;
        std::function<std::unique_ptr<TGridFileWriter>()> Make;
    };
    const TCase cases[] = {
        {"grid.xlsx", [] { return std::make_unique<TXlsxGridWriter>(); }},
        {"grid.xls", [] { return std::make_unique<TXlsRecordWriter>(); }},
        {"grid.csv", [] { return std::make_unique<TTabCsvWriter>(); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.File);
        QTemporaryDir dir;
        const QString path = QFileInfo(dir.filePath(c.File)).absoluteFilePath();
        const auto exportRows = [&](const QList<QVariantList> &rows) {
            const std::unique_ptr<TGridFileWriter> writer = c.Make();
            return ExportGrid(*writer, path, {"名称", "数量"}, rows.size(), RowsOf(rows));
        };
        ASSERT_EQ(exportRows({{QStringLiteral("旧"), 1}}), TGridExportResult::Written);
        TPowerCutRecorder recorder({dir.path()});
        ASSERT_EQ(exportRows({{QStringLiteral("新"), 2}, {QStringLiteral("新"), 3}}), TGridExportResult::Written);
        recorder.MarkDone({path});
        recorder.Stop();
        const QList<QByteArray> versions = recorder.Versions(path);
        ASSERT_EQ(versions.size(), 2);
        EXPECT_EQ(versions.last(), ReadAll(path));
        const QStringList failures = recorder.WholeVersionFailures(path);
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{c.File});
    }
}

// The tab-separated text: captions joined by tabs, every value quoted with inner quotes doubled and
// followed by a tab, a field without value the tab alone; CR LF; GBK.
TEST(GridFileWriter, TabCsvBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.csv");
    TTabCsvWriter writer;
    ASSERT_EQ(ExportGrid(writer, path, {"名称", "说明", "数量"}, 2,
                         RowsOf({{QStringLiteral("say \"hi\""), QVariant(), 3},
                                 {QStringLiteral("中文"), QStringLiteral(""), 1.5}})),
              TGridExportResult::Written);
    const QByteArray expected = QByteArray::fromHex("c3fbb3c6") + "\t" + QByteArray::fromHex("cbb5c3f7") + "\t" +
                                QByteArray::fromHex("cafdc1bf") + "\r\n" +
                                "\"say \"\"hi\"\"\"\t\t\"3\"\t\r\n" +
                                "\"" + QByteArray::fromHex("d6d0cec4") + "\"\t\"\"\t\"1.5\"\t\r\n";
    EXPECT_EQ(ReadAll(path), expected);
}

// A cancel from the progress callback leaves no file (an existing one as it was) and no temporary.
TEST(GridFileWriter, CancelLeavesNoFile)
{
    struct TCase {
        const char *file;
        std::function<std::unique_ptr<TGridFileWriter>()> make;
    };
    const TCase cases[] = {
        {"cancel.xls", [] { return std::make_unique<TXlsRecordWriter>(); }},
        {"cancel.xlsx", [] { return std::make_unique<TXlsxGridWriter>(); }},
        {"cancel.csv", [] { return std::make_unique<TTabCsvWriter>(); }},
    };
    const QList<QVariantList> rows = {{1}, {2}, {3}, {4}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.file);
        for (const bool existing : {false, true}) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QString::fromLatin1(c.file));
            if (existing) {
                QFile old(path);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("old");
            }
            std::unique_ptr<TGridFileWriter> writer = c.make();
            QList<qint64> seen;
            const auto progress = [&](qint64 position, qint64 maximum) {
                EXPECT_EQ(maximum, 4);
                seen << position;
                return position < 2;
            };
            EXPECT_EQ(ExportGrid(*writer, path, {"n"}, rows.size(), RowsOf(rows), progress),
                      TGridExportResult::Cancelled);
            EXPECT_EQ(seen, (QList<qint64>{0, 1, 2}));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                      existing ? QStringList{QString::fromLatin1(c.file)} : QStringList());
            if (existing) {
                EXPECT_EQ(ReadAll(path), QByteArray("old"));
            }
            // The same writer then writes the whole grid over the old file.
            EXPECT_EQ(ExportGrid(*writer, path, {"n"}, rows.size(), RowsOf(rows)), TGridExportResult::Written);
            EXPECT_NE(ReadAll(path), QByteArray("old"));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(c.file)});
        }
    }
}

TEST(GridFileWriter, FailureToCreateTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("no/such/folder/grid");
    for (auto *writer : std::initializer_list<TGridFileWriter *>{new TXlsRecordWriter, new TXlsxGridWriter, new TTabCsvWriter}) {
        std::unique_ptr<TGridFileWriter> owner(writer);
        QString error;
        EXPECT_EQ(ExportGrid(*writer, path, {"n"}, 1, RowsOf({{1}}), {}, &error), TGridExportResult::Failed);
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(GridFileWriter, CellTexts)
{
    static const struct {
        QVariant value;
        const char *text;
    } cases[] = {
        {QVariant(), ""},
        {QStringLiteral("  as is "), "  as is "},
        {12.5, "12.5"},
        {0.1 + 0.2, "0.3"},   // 15 significant digits
        {1e20, "1E20"},
        {qint64(-123456789012), "-123456789012"},
        {true, "True"},
        {QDate(2024, 1, 31), "2024-01-31"},
        {QDateTime(QDate(2024, 1, 31), QTime(0, 0)), "2024-01-31"},
        {QDateTime(QDate(2024, 1, 31), QTime(9, 5, 7)), "2024-01-31 09:05:07"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GridCellText(c.value), QString::fromUtf8(c.text)) << c.text;
}
