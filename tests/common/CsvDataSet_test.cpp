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
