/*
 * Tests the goods import form against the records test database. The duplicate-choice group's
 * title embeds a caption read from a PP_CONFIG row. Opening a file that is not a workbook raises a
 * box whose text includes the connection string built for the kind in ExcelProviderType. Every
 * case builds a fresh form and calls Initialize before inspecting it.
 */
#include "RecordsDbFixture.h"
#include "Frm_ExcelToGoods.h"
#include "AppGlobals.h"
#include "ProgramOptions.h"
#include "ShownCaption.h"
#include "XStandard.h"

#include <QFile>

namespace {

using ExcelToGoods = RecordsDbTest;

// The goods' name as the user renamed it shows in the duplicate choice's title as written: an "&" in it
// is no shortcut mark.
TEST_F(ExcelToGoods, ARenamedCaptionShowsAnAmpersandAsWritten)
{
    // CONFIGID is derived from AppId, and the form is expected to show the stored "R&D" inside its
    // group title.
    ASSERT_TRUE(ExecSqlCommit("insert into PP_CONFIG (ID, CONFIGID, CONFIG_CVALUE, CONFIG_IVALUE) "
                              "values (Gen_ID(GEN_PP_CONFIG_ID, 1), ?, ?, 0)",
                              {AppId * 100000 + 10000, QStringLiteral("R&D")}))
        << LastSqlError.toStdString();
    TExcelToGoods_Frm form;
    form.Initialize();
    const QString title = form.XRadioGroup1->title();
    // ShownCaption gives the title as displayed. Together with HasShortcutMark, this shows the "&"
    // was kept literal rather than turned into a mnemonic.
    EXPECT_EQ(ShownCaption(title), QStringLiteral("当[R&D]重复时")) << title.toStdString();
    EXPECT_FALSE(HasShortcutMark(title)) << title.toStdString();
}

// A workbook that cannot be opened names the connection of the provider kind the start-up chose.
TEST_F(ExcelToGoods, UnreadableWorkbookNamesTheStartUpsProvider)
{
    const QString path = Folder.File("broken.xls");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain bytes that are no spreadsheet make the open fail, so the error box is reached.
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
        // ExcelProviderType is read when the form is built, so it is set before each new form;
        // kind 0 is the row described as before the start-up decided.
        ExcelProviderType = row.Kind;
        TExcelToGoods_Frm form;
        form.Initialize();
        // Clearing after Initialize leaves only boxes raised by the open attempt, so LastBox is
        // the open's error.
        Sink.Requests.clear();
        EXPECT_FALSE(form.OpenWorkbookFile(path)) << row.Rule;
        ASSERT_NE(Sink.LastBox(), nullptr) << row.Rule;
        const QString text = Sink.LastBox()->Text;
        // Only the text after the "连接字符串:" label is searched, so the connection and the path must
        // follow it.
        const qsizetype at = text.indexOf("连接字符串:");
        ASSERT_GE(at, 0) << text.toStdString();
        EXPECT_TRUE(text.mid(at).contains(row.Connection)) << row.Rule << ": " << text.toStdString();
        EXPECT_TRUE(text.mid(at).contains(path)) << row.Rule;
    }
    // The loop changed the global ExcelProviderType, so the options are reset for later tests.
    ResetProgramOptions();
}

} // namespace
