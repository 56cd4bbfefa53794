#include "CodePage.h"
#include "FireBirdDb.h"
#include "MemoryDataSet.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString WriteFile(const QTemporaryDir &dir, const QString &text)
{
    const QString name = dir.filePath("data.csv");
    QFile file(name);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(ToCodePage(text));
    return name;
}

QList<QStringList> Rows(TDataSet &data)
{
    QList<QStringList> rows;
    for (data.First(); !data.Eof(); data.Next()) {
        QStringList row;
        for (int i = 0; i < data.FieldCount(); ++i)
            row << data.Fields(i)->AsString();
        rows << row;
    }
    return rows;
}

} // namespace

// The shop exports: GBK text, quoted header names, commas and quotes inside values.
TEST(CsvDataSet, ReadsQuotedGbkRows)
{
    static const struct {
        const char *Name;
        const char *Text;
        const char *Header;
        QList<QStringList> Rows;
    } cases[] = {
        {"quoted commas and doubled quotes", "\"订单编号\",名称,备注\r\n1,\"a,b\",\"say \"\"hi\"\"\"\r\n",
         "订单编号|名称|备注", {{"1", "a,b", "say \"hi\""}}},
        {"backslash escapes inside quotes", "A,B\n\"c:\\\\dir\",\"x\\\"y\"\n", "A|B", {{"c:\\dir", "x\"y"}}},
        {"a backslash before anything else stays", "A\n\"c:\\dir\"\n", "A", {{"c:\\dir"}}},
        {"empty fields and a short row", "A,B,C\n,,\n1\n", "A|B|C", {{"", "", ""}, {"1", "", ""}}},
        {"a line break inside quotes, no final newline", "A,B\n\"第一\n第二\",2", "A|B", {{"第一\n第二", "2"}}},
        {"header only", "甲,乙\r\n", "甲|乙", {}},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        TQELVCsvDataSet *csv = NewCsvDataSet();
        csv->FileName = WriteFile(dir, QString::fromUtf8(c.Text));
        csv->Open();
        EXPECT_EQ(csv->FieldNames().join('|'), QString::fromUtf8(c.Header)) << c.Name;
        EXPECT_EQ(Rows(*csv), c.Rows) << c.Name;
        for (int i = 0; i < csv->FieldCount(); ++i)
            EXPECT_EQ(csv->Fields(i)->DataType(), ftString) << c.Name;
        EXPECT_FALSE(csv->CanModify());
        FreeCsvDataSet(csv);
        EXPECT_EQ(csv, nullptr);
    }
}

TEST(CsvDataSet, AppendCsvRowCopiesByPosition)
{
    QTemporaryDir dir;
    TQELVCsvDataSet *csv = NewCsvDataSet();
    csv->FileName = WriteFile(dir, "姓名,数量\n张三,3\n李四,4\n");
    csv->Open();
    TMemoryDataSet memory;
    memory.FieldDefs().Add("NAME", ftWideString, 20);
    memory.FieldDefs().Add("QTY", ftInteger);
    memory.Open();
    for (csv->First(); !csv->Eof(); csv->Next())
        AppendCsvRow(csv, &memory);
    EXPECT_EQ(Rows(memory), QList<QStringList>({{"张三", "3"}, {"李四", "4"}}));
    memory.First();
    EXPECT_EQ(memory.FieldByName("QTY")->AsInteger(), 3);
    FreeCsvDataSet(csv);

    TQELVCsvDataSet *missing = NewCsvDataSet();
    missing->FileName = dir.filePath("none.csv");
    EXPECT_THROW(missing->Open(), EDatabaseError);
    delete missing;
}

// Repeated header names are numbered without case, after the numbers already taken; a header of
// thousands of one name opens in linear time.
TEST(CsvDataSet, RepeatedHeaderNamesAreNumbered)
{
    static const struct {
        const char *Header;
        const char *Fields;
    } cases[] = {
        {"A,a,A", "A|a_1|A_2"},
        {"A,A_1,A,A", "A|A_1|A_2|A_3"},
        {"A_1,A,A", "A_1|A|A_2"},
        {",Field1, B ,b", "Field1|Field1_1|B|b_1"},
    };
    QTemporaryDir dir;
    TQELVCsvDataSet *csv = NewCsvDataSet();
    for (const auto &c : cases) {
        csv->FileName = WriteFile(dir, QString::fromUtf8(c.Header) + "\n");
        csv->Open();
        EXPECT_EQ(csv->FieldNames().join('|'), QString::fromUtf8(c.Fields)) << c.Header;
        csv->Close();
    }
    QStringList many(5000, QStringLiteral("名称"));
    csv->FileName = WriteFile(dir, many.join(',') + "\n1\n");
    csv->Open();
    ASSERT_EQ(csv->FieldCount(), 5000);
    EXPECT_EQ(csv->Fields(4999)->FieldName(), QStringLiteral("名称_4999"));
    FreeCsvDataSet(csv);
}

// A short row stores only its values, and the missing ones still read as empty text, not as NULL.
// A file whose header by its rows spans more cells than the limit is refused with a message before
// anything is allocated for them.
TEST(CsvDataSet, ShortRowsStoreOnlyTheirValues)
{
    const auto wide = [](int columns, int rows) {
        QString text;
        for (int k = 0; k < columns; ++k)
            text += QStringLiteral("H%1,").arg(k);
        return text + "\n" + QString("1\n").repeated(rows);
    };
    QTemporaryDir dir;
    TQELVCsvDataSet *csv = NewCsvDataSet();
    csv->FileName = WriteFile(dir, wide(1999, 2000));
    csv->Open();
    EXPECT_EQ(csv->FieldCount(), 2000);
    EXPECT_EQ(csv->RecordCount(), 2000);
    csv->Last();
    EXPECT_EQ(csv->Fields(0)->AsString(), "1");
    EXPECT_EQ(csv->Fields(1999)->AsString(), "");
    EXPECT_FALSE(csv->Fields(1999)->IsNull());
    EXPECT_TRUE(csv->Locate("H1998", QString(), 0));
    csv->Close();

    csv->FileName = WriteFile(dir, wide(20000, 20000));
    try {
        csv->Open();
        ADD_FAILURE() << "a file of 400 million cells opened";
    } catch (const EDatabaseError &error) {
        EXPECT_TRUE(error.Message().contains(QString::number(TCsvDataSet::MaxCells))) << error.Message().toStdString();
    }
    EXPECT_FALSE(csv->Active());
    FreeCsvDataSet(csv);

    // Past the limit of values the text is refused with a message, however its rows are cut.
    EXPECT_EQ(TCsvDataSet::ParseCsv("a,b\n1,2\n", ',', false, 4).size(), 2);
    for (const char *over : {"a,b\n1,2\n3", "a,b,c,d,e", "a\nb\nc\nd\ne\n"}) {
        try {
            TCsvDataSet::ParseCsv(over, ',', false, 4);
            ADD_FAILURE() << over;
        } catch (const EDatabaseError &error) {
            EXPECT_TRUE(error.Message().contains("4")) << over;
        }
    }
}

// A row owns only the values it holds, however wide the rows before it; the header's values by
// the rows after it count as the rows come, so a file past the limit is refused while it is split.
TEST(CsvDataSet, RowsOwnOnlyTheirValuesAndTheLimitHoldsWhileSplitting)
{
    const QList<QStringList> rows = TCsvDataSet::ParseCsv(QString("h,").repeated(1000) + "h\n1\n2\n", ',', false);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_LT(rows[1].capacity(), 64);
    EXPECT_LT(rows[2].capacity(), 64);

    static const struct {
        const char *Text;
        bool Refused;   // with at most 6 values
    } cases[] = {
        {"a,b,c\n1\n", false},
        {"a,b\n1\n2\n3", false},     // 2 names by 3 rows
        {"a,b,c,d\n1\n2\n", true},     // 4 names by 2 rows, though only 6 values
        {"a,b,c,d\n\n\n1\n2", true},   // blank lines are no rows, the rows after them are
        {"a,b,c,d,e,f,g", true},
    };
    for (const auto &c : cases) {
        bool refused = false;
        try {
            TCsvDataSet::ParseCsv(QString::fromUtf8(c.Text), ',', false, 6);
        } catch (const EDatabaseError &error) {
            refused = true;
            EXPECT_TRUE(error.Message().contains("6")) << c.Text;
        }
        EXPECT_EQ(refused, c.Refused) << c.Text;
    }

    // 100,000 names over 20,000 one-value rows: refused a few rows in.
    const QString wide = QString("n,").repeated(100000) + "\n" + QString("1\n").repeated(20000);
    EXPECT_THROW(TCsvDataSet::ParseCsv(wide, ',', false), EDatabaseError);
}
