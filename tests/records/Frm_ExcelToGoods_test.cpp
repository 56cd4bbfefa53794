#include "RecordsDbFixture.h"
#include "Frm_ExcelToGoods.h"
#include "ProgramOptions.h"

#include <QFile>

namespace {

using ExcelToGoods = RecordsDbTest;

// A workbook that cannot be opened names the connection of the provider kind the start-up chose.
TEST_F(ExcelToGoods, UnreadableWorkbookNamesTheStartUpsProvider)
{
    const QString path = Folder.File("broken.xls");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a workbook");
    file.close();
    static const struct {
        int Kind;
        const char *Connection;
        const char *Rule;
    } rows[] = {
        {0, "Extended Properties=\"Excel 5.0;", "before the start-up decided: the first form"},
        {2, "Extended Properties=\"Excel 8.0;", "kind 2"},
        {3, "Extended Properties=\"DSN=Excel Files;", "kind 3"},
    };
    for (const auto &row : rows) {
        ExcelProviderType = row.Kind;
        TExcelToGoods_Frm form;
        form.Initialize();
        Sink.Requests.clear();
        EXPECT_FALSE(form.OpenWorkbookFile(path)) << row.Rule;
        ASSERT_NE(Sink.LastBox(), nullptr) << row.Rule;
        const QString text = Sink.LastBox()->Text;
        const qsizetype at = text.indexOf("连接字符串:");
        ASSERT_GE(at, 0) << text.toStdString();
        EXPECT_TRUE(text.mid(at).contains(row.Connection)) << row.Rule << ": " << text.toStdString();
        EXPECT_TRUE(text.mid(at).contains(path)) << row.Rule;
    }
    ResetProgramOptions();
}

} // namespace
