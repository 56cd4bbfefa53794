#include "ExcelHelp.h"

#include "MemoryDataSet.h"
#include "MessageSink.h"
#include "TestSupport.h"
#include "WorkbookReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString Fixture(const QString &name)
{
    return SourceFolder() + QStringLiteral("tests/data/excel/") + name;
}

QStringList FieldNames(const TDataSet &data)
{
    QStringList names;
    for (int i = 0; i < data.FieldCount(); ++i)
        names << data.Fields(i)->FieldName();
    return names;
}

// Each row as its fields' texts joined by "|", the trailing empty ones left off.
QStringList Rows(TDataSet &data, int fieldCount)
{
    QStringList rows;
    for (data.First(); !data.Eof(); data.Next()) {
        QStringList cells;
        for (int i = 0; i < fieldCount; ++i)
            cells << data.Fields(i)->AsString();
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        rows << cells.join('|');
    }
    return rows;
}

struct TImport {
    TMemoryDataSet Data;
    TRecordingMessageSink Sink;
    TMessageSinkGuard Guard{&Sink};
};
} // namespace

// The same sheet from the .xls, .xlsx and .csv fixtures gives the same fields and rows: the header
// up to 64 cells, a repeated caption once (case-insensitively) fed from its first column, the extra
// fields after it; a scattered blank row is data's gap, ten in a row end the sheet.
TEST(ExcelImport, SheetFromEachKindOfWorkbook)
{
    QStringList expectedFields = {"姓名", "数量", "金额", "日期", "时间", "Code"};
    for (int column = 9; column <= 64; ++column)
        expectedFields << QStringLiteral("列%1").arg(column);
    const QStringList expectedRows = {
        "张三|3|12.5|2024-01-31|2024-02-29 13:45:10|A1",
        "李四|-7|0.3|1999-12-31|2000-01-01|say \"hi\", ok",
        "王五|0|123456789012|1900-03-01|2024-12-31 23:59:59",
        "赵六|1.5E-5|1E20",
        "孙七|2|3.25",
        "周八|10",
    };
    for (const char *file : {"excel_fixture.xls", "excel_fixture.xlsx", "excel_fixture.csv"}) {
        SCOPED_TRACE(file);
        TImport import;
        ExcelSheetToDataSet(Fixture(file), "数据", &import.Data, {ftInteger, ftString}, {"序号", "来源"});
        EXPECT_TRUE(import.Sink.Requests.empty());
        ASSERT_TRUE(import.Data.Active());
        EXPECT_EQ(FieldNames(import.Data).join('|').toStdString(), (expectedFields + QStringList({"序号", "来源"})).join('|').toStdString());
        for (int i = 0; i < expectedFields.size(); ++i) {
            EXPECT_EQ(import.Data.Fields(i)->DataType(), ftString);
            EXPECT_EQ(import.Data.Fields(i)->Size(), 512);
        }
        EXPECT_EQ(import.Data.FieldByName("序号")->DataType(), ftInteger);
        EXPECT_EQ(import.Data.FieldByName("序号")->Size(), 0);
        EXPECT_EQ(import.Data.FieldByName("来源")->Size(), 256);
        EXPECT_EQ(Rows(import.Data, import.Data.FieldCount()).join('\n').toStdString(), expectedRows.join('\n').toStdString());
    }
}

// Sheet names: quotes and a trailing "$" go, an empty name takes the first sheet; a blank header
// cell ends the header; characters outside GBK are dropped unless the cell had its own "?".
TEST(ExcelImport, SheetNamesHeadersAndCodePage)
{
    static const struct {
        const char *file;
        const char *sheet;
        const char *fields;
        const char *rows;
    } cases[] = {
        {"excel_fixture.xlsx", "'数据$'", nullptr, nullptr},
        {"excel_fixture.xls", "", "本工作簿用于测试读取", ""},
        {"excel_fixture.xlsx", "表头空格", "编号|名称", "1|甲"},
        {"excel_fixture.xls", "表头空格$", "编号|名称", "1|甲"},
        {"excel_fixture.xlsx", "外字", "文字|说明", "|outside GBK;a?b|own question mark;Strae| is outside GBK"},
        {"excel_fixture_utf8.csv", "whatever", "文字|说明", "|outside GBK;a?b|own question mark;Strae| is outside GBK"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.sheet);
        TImport import;
        ExcelSheetToDataSet(Fixture(c.file), QString::fromUtf8(c.sheet), &import.Data, QString());
        EXPECT_TRUE(import.Sink.Requests.empty());
        ASSERT_TRUE(import.Data.Active());
        if (!c.fields) {
            EXPECT_EQ(import.Data.FieldCount(), 62);
            EXPECT_EQ(import.Data.RecordCount(), 6);
            continue;
        }
        EXPECT_EQ(FieldNames(import.Data).join('|').toStdString(), c.fields);
        EXPECT_EQ(Rows(import.Data, import.Data.FieldCount()).join(';').toStdString(), c.rows);
    }
}

// The overload for one extra integer field puts it after the header's fields.
TEST(ExcelImport, ExtraIntegerFieldComesLast)
{
    TImport import;
    ExcelSheetToDataSet(Fixture("excel_fixture.xlsx"), "表头空格", &import.Data, "ID");
    EXPECT_EQ(FieldNames(import.Data), QStringList({"编号", "名称", "ID"}));
    EXPECT_EQ(import.Data.FieldByName("ID")->DataType(), ftInteger);
    import.Data.First();
    EXPECT_TRUE(import.Data.FieldByName("ID")->IsNull());
}

// A missing file does nothing at all; a missing sheet or a broken workbook is told with the file
// and the sheet, and the dataset stays closed.
TEST(ExcelImport, FailuresAreToldWithFileAndSheet)
{
    {
        TImport import;
        ExcelSheetToDataSet(Fixture("no_such_file.xlsx"), "数据", &import.Data, QString());
        EXPECT_TRUE(import.Sink.Requests.empty());
        EXPECT_FALSE(import.Data.Active());
        EXPECT_EQ(import.Data.FieldDefs().Count(), 0);
    }
    {
        TImport import;
        const QString path = Fixture("excel_fixture.xlsx");
        ExcelSheetToDataSet(path, "'没有$'", &import.Data, QString());
        ASSERT_EQ(import.Sink.Requests.size(), 1u);
        const auto &box = import.Sink.Requests[0];
        EXPECT_EQ(box.Caption, "错误");
        EXPECT_EQ(box.Flags & MB_ICONERROR, unsigned(MB_ICONERROR));
        EXPECT_TRUE(box.Text.startsWith("Ctrl+C 拷贝以下信息:")) << box.Text.toStdString();
        EXPECT_TRUE(box.Text.contains("找不到工作表: 没有\r\n文件:" + path + "\r\n工作区:没有\r\n\r\n本机时间:"))
            << box.Text.toStdString();
        EXPECT_FALSE(import.Data.Active());
    }
    {
        TImport import;
        // Not a workbook of any kind the reader knows.
        const QString path = Fixture("../../../CMakeLists.txt");
        ExcelSheetToDataSet(path, "Sheet1", &import.Data, QString());
        ASSERT_EQ(import.Sink.Requests.size(), 1u);
        EXPECT_TRUE(import.Sink.Requests[0].Text.contains("\r\n文件:" + path + "\r\n工作区:Sheet1"));
    }
}

// A sheet whose header's columns by its rows pass the cells the table readers take is refused whole,
// with the limit named; the 64 columns by the 65,536 rows of an .xls sheet still come in.
TEST(ExcelImport, SheetsPastTheCellLimitAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.csv"));
    QByteArray header;
    for (int column = 1; column <= 64; ++column)
        header += "H" + QByteArray::number(column) + (column < 64 ? "," : "\n");
    struct TCase {
        int Rows;
        bool Refused;
    };
    for (const TCase test : {TCase{65536, false}, TCase{65537, true}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(header + QByteArray("1\n").repeated(test.Rows));
        file.close();
        TImport import;
        ExcelSheetToDataSet(path, QString(), &import.Data, QString());
        if (test.Refused) {
            ASSERT_EQ(import.Sink.Requests.size(), 1u);
            EXPECT_TRUE(import.Sink.Requests[0].Text.contains(QStringLiteral("工作表的单元格超过 4194304 个，无法读取")))
                << import.Sink.Requests[0].Text.toStdString();
            EXPECT_FALSE(import.Data.Active());
        } else {
            EXPECT_TRUE(import.Sink.Requests.empty());
            ASSERT_TRUE(import.Data.Active());
            EXPECT_EQ(import.Data.RecordCount(), test.Rows);
        }
    }
}

TEST(ExcelImport, RowIsEmptyLooksAtHeaderColumnsOnly)
{
    static const struct {
        QStringList cells;
        int headerColumns;
        bool empty;
    } cases[] = {
        {{}, 3, true},
        {{" ", "\t", ""}, 3, true},           // blank after trimming
        {{"", "", "", "x"}, 3, true},         // text beyond the header does not count
        {{"", "x"}, 3, false},
        {{"x"}, 0, true},                     // no header, nothing to look at
    };
    for (const auto &c : cases) {
        TWorkbookRow row;
        row.Index = 2;
        row.Cells = c.cells;
        EXPECT_EQ(ExcelRowIsEmpty(row, c.headerColumns), c.empty) << c.cells.join('|').toStdString();
    }
}
