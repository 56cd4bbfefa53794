/*
 * Checks the connection strings built for each kind of Excel source, the DSN file written beside
 * them, and how cell text is filtered through the GBK code page. The DSN tests compare raw bytes,
 * so line endings and the code page are checked, not just the text. ReadAll is the shared way to
 * read those files back.
 */
#include "ExcelHelp.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing DSN file fails the
    // comparison instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fixed lines of every DSN file, each ending in CRLF; only the DefaultDir and DBQ lines that
// follow depend on the workbook's path.
const QByteArray DsnHead = "[ODBC]\r\n"
                           "DRIVER=Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)\r\n"
                           "UID=admin\r\n"
                           "UserCommitSync=Yes\r\n"
                           "Threads=3\r\n"
                           "SafeTransactions=0\r\n"
                           "ReadOnly=0\r\n"
                           "PageTimeout=5\r\n"
                           "MaxScanRows=8\r\n"
                           "MaxBufferSize=2048\r\n"
                           "FIL=excel 12.0\r\n"
                           "DriverId=1046\r\n";
} // namespace

TEST(ExcelHelp, ConnectionStringsByKind)
{
    static const struct {
        int kind;
        const char *expected;
    } cases[] = {
        {0, "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=/data/a.xls; Extended Properties=\"Excel 5.0;HDR=YES;IMEX=0\";"
            "Persist Security Info=False"},
        {1, "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=/data/a.xls; Extended Properties=\"Excel 5.0;HDR=YES;IMEX=0\";"
            "Persist Security Info=False"},
        {2, "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=/data/a.xls; Extended Properties=\"Excel 8.0;HDR=YES;IMEX=0\";"
            "Persist Security Info=False"},
        // The folder without its trailing delimiter.
        {3, "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=Excel Files;DBQ=/data/a.xls;"
            "DefaultDir=/data;DriverId=790;MaxBufferSize=2048;PageTimeout=5;\""},
        {7, "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=/data/a.xls; Extended Properties=\"Excel 5.0;HDR=YES;IMEX=0\";"
            "Persist Security Info=False"},
    };
    // Kinds 0, 1 and 7 give the Excel 5.0 string and kind 2 the Excel 8.0 one; kind 3 switches to
    // the MSDASQL provider and derives DefaultDir, so "/data/a.xls" gives "/data".
    for (const auto &c : cases)
        EXPECT_EQ(GetExcelConnectionString(c.kind, QStringLiteral("/data/a.xls"), false), QString::fromUtf8(c.expected))
            << c.kind;
}

TEST(ExcelHelp, DsnFileTextInGbkWithCrLf)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("new/dsn");   // made when missing
    const QString path = WriteExcelDsnFile(QStringLiteral("/数据/客户.xls"), folder);
    EXPECT_EQ(path, folder + "/客户.xls.dsn");
    // The folder and the full path are written in GBK, so they are compared as hex bytes rather
    // than as UTF-8 text.
    const QByteArray expected = DsnHead + "DefaultDir=" + QByteArray::fromHex("2fcafdbedd2f") + "\r\n" + "DBQ=" +
                                QByteArray::fromHex("2fcafdbedd2fbfcdbba72e786c73") + "\r\n";
    EXPECT_EQ(ReadAll(path), expected);

    // A folder that cannot be made: the failure reaches the caller.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file sits where the folder should be, so the folder cannot be made and
    // WriteExcelDsnFile throws std::runtime_error instead of returning a path.
    EXPECT_THROW(WriteExcelDsnFile(QStringLiteral("/data/a.xls"), dir.filePath("file")), std::runtime_error);
}

// With the DSN-file flag, every kind gives the file-DSN string and the DSN lands in "dsn" of the
// program folder.
TEST(ExcelHelp, FileDsnForm)
{
    TTempProgramFolder program;
    // The DSN folder name is added with no separator, so Path() is expected to end in one.
    const QString dsnPath = program.Path() + "dsn/a.xls.dsn";
    // The flag overrides the kind: the Jet kinds and the MSDASQL kind all give the same file-DSN
    // string.
    for (const int kind : {0, 2, 3}) {
        EXPECT_EQ(GetExcelConnectionString(kind, QStringLiteral("/data/a.xls"), true),
                  "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DBQ=/data/a.xls;/data/;"
                  "Driver={Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)};DriverId=1046;FIL=excel 12.0;"
                  "FILEDSN=" + dsnPath + ";MaxBufferSize=2048;MaxScanRows=8;PageTimeout=5;ReadOnly=1;"
                  "SafeTransactions=0;Threads=3;UID=admin;UserCommitSync=Yes;\"")
            << kind;
    }
    // With the flag, DefaultDir keeps its trailing "/", unlike kind 3 without it.
    EXPECT_EQ(ReadAll(dsnPath), DsnHead + "DefaultDir=/data/\r\nDBQ=/data/a.xls\r\n");
}

TEST(ExcelHelp, CellTextThroughTheCodePage)
{
    static const struct {
        const char *cell, *kept;
    } cases[] = {
        {"张三 abc", "张三 abc"},
        {"한국", ""},                    // outside GBK, dropped
        {"Straße 5", "Strae 5"},
        {"a?b", "a?b"},                  // a "?" of its own keeps them all
        {"a?한", "a??"},
        {"\xF0\x9F\x98\x80x", "x"},       // a character beyond the BMP
    };
    // A "?" already in the cell turns each character outside GBK into "?"; without one, those
    // characters are dropped.
    for (const auto &c : cases)
        EXPECT_EQ(ExcelCellCodePageText(QString::fromUtf8(c.cell)), QString::fromUtf8(c.kept)) << c.cell;
}
