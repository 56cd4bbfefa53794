#include "GridFileWriter.h"
#include "TestSupport.h"
#include "WorkbookReader.h"
#include "ZipArchive.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <zip.h>

namespace {
QString Fixture(const QString &name)
{
    return SourceFolder() + QStringLiteral("tests/data/excel/") + name;
}

struct TSheet {
    QStringList Names;
    QList<TWorkbookRow> Rows;
    QString Error;
};

TSheet ReadSheet(const QString &path, const QString &sheetName)
{
    TSheet sheet;
    std::unique_ptr<TWorkbookReader> reader = OpenWorkbook(path, &sheet.Error);
    if (!reader)
        return sheet;
    sheet.Names = reader->SheetNames();
    if (!reader->SelectSheet(WorkbookSheetName(path, sheetName))) {
        sheet.Error = reader->LastError();
        return sheet;
    }
    TWorkbookRow row;
    while (reader->NextRow(row))
        sheet.Rows << row;
    sheet.Error = reader->LastError();
    return sheet;
}

QStringList Cells(const TSheet &sheet, int rowNumber)
{
    return rowNumber <= sheet.Rows.size() ? sheet.Rows.at(rowNumber - 1).Cells : QStringList{QStringLiteral("<none>")};
}
} // namespace

// The three kinds of fixture hold the same sheet; each reader must give the same rows and cells,
// numbered from 1 without gaps, and the texts the cells' kinds call for.
TEST(WorkbookReader, EveryKindGivesTheSameCells)
{
    const TSheet csv = ReadSheet(Fixture("excel_fixture.csv"), QStringLiteral("ignored for csv"));
    ASSERT_TRUE(csv.Error.isEmpty()) << csv.Error.toStdString();
    EXPECT_EQ(csv.Names, QStringList{"excel_fixture"});
    ASSERT_EQ(csv.Rows.size(), 28);

    struct TCase {
        const char *file;
        const char *sheet;   // as a caller may name it
    };
    static const TCase cases[] = {
        {"excel_fixture.xls", "'数据$'"},   // quoted, with the "$" database drivers add
        {"excel_fixture.xlsx", "数据$"},
        {"excel_fixture.xlsx", "数据"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.file);
        const TSheet sheet = ReadSheet(Fixture(c.file), QString::fromUtf8(c.sheet));
        ASSERT_TRUE(sheet.Error.isEmpty()) << sheet.Error.toStdString();
        EXPECT_EQ(sheet.Names, (QStringList{"说明", "数据", "表头空格", "外字"}));
        ASSERT_EQ(sheet.Rows.size(), csv.Rows.size());
        for (int i = 0; i < sheet.Rows.size(); ++i) {
            EXPECT_EQ(sheet.Rows.at(i).Index, i + 1);
            EXPECT_EQ(sheet.Rows.at(i).Cells, csv.Rows.at(i).Cells) << "row " << i + 1;
        }
        const QStringList header = Cells(sheet, 1);
        EXPECT_EQ(header.size(), 70);
        EXPECT_EQ(header.mid(0, 8), (QStringList{"姓名", "数量", "金额", "日期", "时间", "姓名", "Code", "CODE"}));
        EXPECT_EQ(Cells(sheet, 2).mid(0, 8),
                  (QStringList{"张三", "3", "12.5", "2024-01-31", "2024-02-29 13:45:10", "张三丰", "A1", "a1"}));
        EXPECT_EQ(Cells(sheet, 2).size(), 70);
        EXPECT_EQ(Cells(sheet, 2).last(), "末列");
        // 0.1 + 0.2 at 15 digits; a date-time at midnight shows the date alone.
        EXPECT_EQ(Cells(sheet, 3), (QStringList{"李四", "-7", "0.3", "1999-12-31", "2000-01-01", "", "say \"hi\", ok"}));
        EXPECT_EQ(Cells(sheet, 4), QStringList());
        EXPECT_EQ(Cells(sheet, 5),
                  (QStringList{"王五", "0", "123456789012", "1900-03-01", "2024-12-31 23:59:59", "多行\n文本"}));
        EXPECT_EQ(Cells(sheet, 8), (QStringList{"赵六", "1.5E-5", "1E20"}));
        EXPECT_EQ(Cells(sheet, 9), QStringList{"   "});
        EXPECT_EQ(Cells(sheet, 28), QStringList{"不应读到"});
    }
}

TEST(WorkbookReader, CharactersOutsideGbkAndOtherSheets)
{
    const QList<QStringList> outside = {{"文字", "说明"}, {"한국", "outside GBK"}, {"a?b", "own question mark"},
                                        {"Straße", "ß is outside GBK"}};
    for (const char *file : {"excel_fixture.xls", "excel_fixture.xlsx", "excel_fixture_utf8.csv"}) {
        SCOPED_TRACE(file);
        const TSheet sheet = ReadSheet(Fixture(file), QStringLiteral("外字"));
        ASSERT_TRUE(sheet.Error.isEmpty()) << sheet.Error.toStdString();
        QList<QStringList> cells;
        for (const TWorkbookRow &row : sheet.Rows)
            cells << row.Cells;
        EXPECT_EQ(cells, outside);
    }
    for (const char *file : {"excel_fixture.xls", "excel_fixture.xlsx"}) {
        SCOPED_TRACE(file);
        // An empty name opens the first sheet; a blank header cell stays a blank cell.
        const TSheet first = ReadSheet(Fixture(file), QString());
        ASSERT_EQ(first.Rows.size(), 1);
        EXPECT_EQ(first.Rows.at(0).Cells, QStringList{"本工作簿用于测试读取"});
        const TSheet gap = ReadSheet(Fixture(file), QStringLiteral("表头空格"));
        ASSERT_EQ(gap.Rows.size(), 2);
        EXPECT_EQ(gap.Rows.at(0).Cells, (QStringList{"编号", "名称", "", "备注"}));
        EXPECT_EQ(gap.Rows.at(1).Cells, (QStringList{"1", "甲", "x", "y"}));
    }
}

TEST(WorkbookReader, MissingSheetsAndUnreadableFiles)
{
    for (const char *file : {"excel_fixture.xls", "excel_fixture.xlsx", "excel_fixture.csv"}) {
        SCOPED_TRACE(file);
        QString error;
        std::unique_ptr<TWorkbookReader> reader = OpenWorkbook(Fixture(file), &error);
        ASSERT_TRUE(reader);
        EXPECT_FALSE(reader->SelectSheet(QStringLiteral("无此表")));
        EXPECT_TRUE(reader->LastError().contains(QStringLiteral("无此表")));
        TWorkbookRow row;
        EXPECT_FALSE(reader->NextRow(row));
    }

    QTemporaryDir dir;
    struct TCase {
        const char *name;
        QByteArray content;
    };
    const TCase broken[] = {
        {"missing.xlsx", QByteArray()},                                        // no file at all
        {"cut.xls", QByteArray("\x09\x08\x08\x00\x00\x00\x10\x00\x00\x00\x00\x00\x04\x02\x20\x00\x00", 17)},   // record past the end
        {"stump.xls", QByteArray("\x09\x08\x08\x00\x00\x00\x10\x00\x00\x00\x00\x00\x04\x02", 14)},   // half a record header
        {"zip.xlsx", QByteArray("PK\x03\x04garbage", 11)},                    // not a zip archive
        {"noise.xls", QByteArray("just some text")},                          // no workbook at all
        {"compound.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12)},   // a stump of a compound file
    };
    for (const TCase &c : broken) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (!c.content.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        QString error;
        EXPECT_FALSE(OpenWorkbook(path, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(WorkbookReader, SheetNameRules)
{
    static const struct {
        const char *path, *given, *expected;
    } cases[] = {
        {"/d/客户.csv", "Sheet1", "客户"},        // a csv file's sheet is named after the file
        {"/d/a.b.CSV", "'x$'", "a.b"},
        {"/d/a.xls", "'数据$'", "数据"},          // quotes and the trailing "$" go
        {"/d/a.xlsx", "数据$", "数据"},
        {"/d/a.xlsx", "'数据'", "数据"},
        {"/d/a.xls", "A$B", "A$B"},               // only a trailing "$"
        {"/d/a.xls", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WorkbookSheetName(QString::fromUtf8(c.path), QString::fromUtf8(c.given)), QString::fromUtf8(c.expected))
            << c.path << " " << c.given;
}

TEST(WorkbookReader, SerialDates)
{
    static const struct {
        double serial;
        bool date1904;
        const char *text;
    } cases[] = {
        {1, false, "1900-01-01"},
        {59, false, "1900-02-28"},
        {61, false, "1900-03-01"},
        {45322, false, "2024-01-31"},
        {45322.5, false, "2024-01-31 12:00:00"},
        {45322.99999999, false, "2024-02-01"},   // rounds to the next midnight
        {0.75, false, "1899-12-30 18:00:00"},    // a time alone
        {0, true, "1904-01-01"},
        {-1, false, "-1"},                        // no date: the number
    };
    for (const auto &c : cases)
        EXPECT_EQ(WorkbookSerialDateText(c.serial, c.date1904), QString::fromUtf8(c.text)) << c.serial;
}

// Our own writers' files read back: the bare BIFF stream through its own reader, the .xlsx with
// shared strings, number, date and boolean cells, and rows left out between written ones.
TEST(WorkbookReader, ReadsWhatTheGridWritersWrite)
{
    QTemporaryDir dir;
    const QStringList captions = {"名称", "数量", "日期"};
    const QList<QVariantList> rows = {
        {QStringLiteral("张三"), 12.5, QDate(2024, 5, 6)},
        {QStringLiteral("李四"), 7, QDateTime(QDate(2024, 5, 6), QTime(8, 9, 10))},
        {QVariant(), QVariant(), true},
    };
    struct TCase {
        const char *file;
        std::function<std::unique_ptr<TGridFileWriter>()> make;
        QList<QStringList> expected;
    };
    const TCase cases[] = {
        {"grid.xls", [] { return std::make_unique<TXlsRecordWriter>(); },
         {captions, {"张三", "12.5", "2024-05-06"}, {"李四", "7", "2024-05-06 08:09:10"}, {"", "", "True"}}},
        {"grid.xlsx", [] { return std::make_unique<TXlsxGridWriter>(QStringLiteral("导出")); },
         {captions, {"张三", "12.5", "2024-05-06"}, {"李四", "7", "2024-05-06 08:09:10"}, {"", "", "True"}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        std::unique_ptr<TGridFileWriter> writer = c.make();
        int next = 0;
        ASSERT_EQ(ExportGrid(*writer, path, captions, rows.size(),
                             [&](QVariantList &cells) {
                                 if (next >= rows.size())
                                     return false;
                                 cells = rows.at(next++);
                                 return true;
                             }),
                  TGridExportResult::Written);
        const TSheet sheet = ReadSheet(path, QString());
        ASSERT_TRUE(sheet.Error.isEmpty()) << sheet.Error.toStdString();
        QList<QStringList> cells;
        for (const TWorkbookRow &row : sheet.Rows)
            cells << row.Cells;
        EXPECT_EQ(cells, c.expected);
    }
    // The bare stream's one sheet is named after the file.
    EXPECT_EQ(ReadSheet(dir.filePath("grid.xls"), QString()).Names, QStringList{"grid"});
    EXPECT_EQ(ReadSheet(dir.filePath("grid.xlsx"), QString()).Names, QStringList{"导出"});
}

// A package written part by part with the forms other writers use: rich text without its phonetic
// run, inline strings, booleans, errors, a formula's cached value, cells and rows without
// references, the 1904 date system, custom and elapsed-time formats next to a number format with
// a bracketed colour, relationship targets absolute and with "./".
TEST(WorkbookReader, XlsxFormsOfOtherWriters)
{
    const TSheet sheet = ReadSheet(Fixture("handmade.xlsx"), QStringLiteral("手工"));
    ASSERT_TRUE(sheet.Error.isEmpty()) << sheet.Error.toStdString();
    QList<QStringList> cells;
    for (const TWorkbookRow &row : sheet.Rows)
        cells << row.Cells;
    const QList<QStringList> expected = {
        {"内联文本", "富文本 ", "True", "#N/A", "公式值", "<&>"},
        {"无引用", "2"},
        {},
        {"1904-01-01", "2027-03-16 12:00:00", "1234.5", "1904-01-02 12:00:00", "  "},
    };
    EXPECT_EQ(cells, expected);
}

namespace {
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

// Damaged workbooks: every byte of the compound fixture's directory, allocation tables and first
// records changed in turn, and random bytes over the whole file. Each must open and read to its end
// or be refused with a reason; none may crash, hang or fill memory.
TEST(WorkbookReader, DamagedWorkbooksAreRefusedOrRead)
{
    const QByteArray original = FileBytes(Fixture("excel_fixture.xls"));
    ASSERT_GT(original.size(), 2048);
    QTemporaryDir dir;
    const QString path = dir.filePath("damaged.xls");
    const auto readAll = [&](const QByteArray &bytes) {
        WriteBytes(path, bytes);
        QString error;
        std::unique_ptr<TWorkbookReader> reader = OpenWorkbook(path, &error);
        if (!reader) {
            EXPECT_FALSE(error.isEmpty());
            return;
        }
        for (const QString &name : reader->SheetNames()) {
            if (!reader->SelectSheet(name))
                continue;
            TWorkbookRow row;
            int rows = 0;
            while (reader->NextRow(row))
                ASSERT_LE(++rows, 65536);
            for (const QString &cell : row.Cells)
                ASSERT_LE(cell.size(), original.size());
        }
    };
    std::mt19937 random(20261213);
    for (int round = 0; round < 600; ++round) {
        QByteArray bytes = original;
        // The header and first sectors hold the tables and the workbook globals; the rest random.
        const int at = round < 400 ? round * 7 % 2048 : int(random() % quint32(bytes.size()));
        bytes[at] = char(random());
        if (round % 3 == 0)
            bytes[int(random() % quint32(bytes.size()))] = char(random());
        readAll(bytes);
    }
    readAll(original.left(original.size() / 2));   // cut short
}

// A bare record stream that puts labels at column 65535 or row 70000 is damaged: a BIFF sheet has
// 256 columns and 65,536 rows.
TEST(WorkbookReader, CellsOutsideTheBiffGridAreRefused)
{
    QTemporaryDir dir;
    const auto label = [](int row, int column) {
        QByteArray record("\x04\x02\x0B\x00", 4);   // LABEL, 11 bytes
        const quint16 values[] = {quint16(row), quint16(column), 0, 2};
        for (quint16 v : values)
            record.append(char(v & 0xFF)).append(char(v >> 8));
        return record + QByteArray("\x00hi", 3);
    };
    const QByteArray bof("\x09\x08\x08\x00\x00\x06\x10\x00\x00\x00\x00\x00", 12);
    const QByteArray eof("\x0A\x00\x00\x00", 4);
    const struct {
        int row, column;
        bool readable;
    } cases[] = {{0, 255, true}, {65535, 0, true}, {0, 256, false}, {0, 65535, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        const QString path = dir.filePath("grid.xls");
        WriteBytes(path, bof + label(c.row, c.column) + eof);
        const TSheet sheet = ReadSheet(path, QString());
        EXPECT_EQ(sheet.Error.isEmpty(), c.readable) << sheet.Error.toStdString();
        if (c.readable) {
            ASSERT_EQ(sheet.Rows.size(), c.row + 1);
            EXPECT_EQ(sheet.Rows.last().Cells.size(), c.column + 1);
            EXPECT_EQ(sheet.Rows.last().Cells.last(), "hi");
        }
    }
}

// A small package whose workbook part inflates past the limit for whole entries is refused, with
// the part named in the reason, instead of being inflated into memory.
TEST(WorkbookReader, OversizedPackagePartsAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bomb.xlsx");
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_TRUE(archive);
    const QByteArray rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                            "Target=\"xl/workbook.xml\"/></Relationships>";
    const QByteArray workbook = "<workbook>" + QByteArray(TZipArchive::MaxWholeEntryBytes + 16, ' ') + "</workbook>";
    for (const auto &[name, bytes] : {std::pair{"_rels/.rels", &rels}, std::pair{"xl/workbook.xml", &workbook}}) {
        zip_source_t *source = zip_source_buffer(archive, bytes->constData(), zip_uint64_t(bytes->size()), 0);
        ASSERT_GE(zip_file_add(archive, name, source, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
    EXPECT_LT(QFileInfo(path).size(), 1 << 20);
    QString error;
    EXPECT_FALSE(OpenWorkbook(path, &error));
    EXPECT_TRUE(error.contains("xl/workbook.xml")) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("太大"))) << error.toStdString();
}
