#include "ExcelHelp.h"

#include "DataSetModel.h"
#include "ExcelStandIn.h"
#include "MemoryDataSet.h"
#include "MessageSink.h"
#include "SelFrmUtils.h"
#include "SystemInfo.h"
#include "TestSupport.h"
#include "WenkSqlDb.h"
#include "WenkSqlNavigator.h"
#include "XStandard.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProgressDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {
// Debian's Python, where python3-xlrd and python3-openpyxl live.
const QString Python = QStringLiteral("/usr/bin/python3");

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QJsonArray RunPythonJson(const char *script, const QString &path)
{
    QByteArray output;
    const int rc = RunProgram(Python, {QStringLiteral("-c"), QString::fromUtf8(script), path}, {}, &output);
    EXPECT_EQ(rc, 0) << output.toStdString();
    return QJsonDocument::fromJson(output).array();
}

QString Json(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Every cell of the first sheet as [data type, value text] per row, as compact JSON.
QString OpenpyxlCells(const QString &path)
{
    return Json(RunPythonJson("import sys, json, openpyxl\n"
                         "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                         "print(json.dumps([[[c.data_type, None if c.value is None else str(c.value)] for c in r]\n"
                         "                  for r in ws.iter_rows()]))\n",
                         path));
}

// A dataset of four fields under a grid whose columns come in another order, with titles and a
// hidden column; the dataset stands on its second row.
struct TTestGrid {
    TMemoryDataSet Data;
    TDataSetModel Model;
    QTableView View;
    int Scrolls = 0;

    explicit TTestGrid(const QList<TDbGridColumn> &columns)
    {
        Data.FieldDefs().Add("CODE", ftInteger);
        Data.FieldDefs().Add("NAME", ftString, 20);
        Data.FieldDefs().Add("NOTE", ftString, 20);
        Data.FieldDefs().Add("AMOUNT", ftFloat);
        Data.Open();
        Data.AppendRecord({1, QStringLiteral("张三"), QStringLiteral("say \"hi\""), 12.5});
        Data.AppendRecord({2, QStringLiteral("李四丰"), QVariant(), -3.0});
        Data.First();
        Data.Next();
        Data.AfterScroll = [this](TDataSet *) { ++Scrolls; };
        Model.SetDataSet(&Data);
        Model.SetColumns(columns);
        Model.BindView(&View);
    }
};

TDbGridColumn Column(const char *field, const char *title, bool visible = true)
{
    TDbGridColumn column;
    column.FieldName = QString::fromUtf8(field);
    column.Title = QString::fromUtf8(title);
    column.Visible = visible;
    return column;
}

// Name, a hidden code, then the amount: the two-column grid of the record file.
const QList<TDbGridColumn> TwoColumns = {Column("NAME", "客户"), Column("CODE", "编号", false), Column("AMOUNT", "金额")};
// Columns out of the dataset's field order, the code hidden.
const QList<TDbGridColumn> MixedColumns = {Column("AMOUNT", "金额"), Column("NOTE", "说明"), Column(" NAME ", "客户"),
                                           Column("CODE", "编号", false)};

// Answers the method box with a choice.
std::function<int(QDialog *)> Choose(int choice)
{
    return [choice](QDialog *dialog) {
        auto *form = qobject_cast<TSelFrm *>(dialog);
        EXPECT_NE(form, nullptr);
        if (form)
            form->XRadioGroup1->SetItemIndex(choice);
        return int(QDialog::Accepted);
    };
}

struct TExcelRegistered {
    TExcelRegistered() { RegisterExcelStandIn(); }
    ~TExcelRegistered() { RegisterExcelStandIn(); }
};
} // namespace

// The record file of a two-column grid byte for byte, as python3-xlrd lists it; the dataset returns
// to its row and the hidden column is left out of the numbering.
TEST(ExcelExport, DBGridToXlsBytesAndXlrd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.xls");
    TTestGrid grid(TwoColumns);
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    ASSERT_EQ(DBGridToXls(&grid.View, " " + path + " "), TGridExportResult::Written);
    const QByteArray expected = QByteArray::fromHex(
        "090808000000100000000000"                            // beginning of file
        "04020c00" "0000" "0000" "0000" "0400" "bfcdbba7"       // row 0, column 0: 客户
        "04020c00" "0000" "0100" "0000" "0400" "bdf0b6ee"       // row 0, column 1: 金额
        "04020c00" "0100" "0000" "0000" "0400" "d5c5c8fd"       // 张三
        "04020c00" "0100" "0100" "0000" "0400" "31322e35"       // 12.5
        "04020e00" "0200" "0000" "0000" "0600" "c0eecbc4b7e1"   // 李四丰
        "04020a00" "0200" "0100" "0000" "0200" "2d33"           // -3
        "0a000000");                                            // end of file
    EXPECT_EQ(ReadAll(path).toHex(' '), expected.toHex(' '));
    EXPECT_EQ(grid.Data.RecNo(), 2);
    EXPECT_TRUE(sink.Requests.empty());

    const QJsonArray cells = RunPythonJson(
        "import sys, json, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1], encoding_override='gbk').sheet_by_index(0)\n"
        "print(json.dumps([[s.cell_value(r, c) for c in range(s.ncols)] for r in range(s.nrows)]))\n",
        path);
    EXPECT_EQ(cells, QJsonArray({QJsonArray{"客户", "金额"}, QJsonArray{"张三", "12.5"}, QJsonArray{"李四丰", "-3"}}));
}

// A blank name asks with the save dialog; a name without extension gets ".xls"; no name at all
// says so and writes nothing. A grid without an open dataset gives the framing records alone.
TEST(ExcelExport, DBGridToXlsAsksForTheName)
{
    QTemporaryDir dir;
    TTestGrid grid(TwoColumns);
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);

    sink.TextAnswers = {dir.filePath("asked")};
    EXPECT_EQ(DBGridToXls(&grid.View, "  "), TGridExportResult::Written);
    ASSERT_EQ(sink.Requests.size(), 1u);
    EXPECT_EQ(sink.Requests[0].Kind, "save");
    EXPECT_EQ(sink.Requests[0].Caption, "导出为Excel文件");
    EXPECT_EQ(sink.Requests[0].Text, "|Excel文件|*.xls");
    EXPECT_TRUE(QFile::exists(dir.filePath("asked.xls")));

    sink.Requests.clear();
    sink.TextAnswers = {"\x1b"};
    EXPECT_EQ(DBGridToXls(&grid.View, QString()), TGridExportResult::Cancelled);
    ASSERT_NE(sink.LastBox(), nullptr);
    EXPECT_EQ(sink.LastBox()->Text, "请确定要导出的文件名");
    EXPECT_EQ(sink.LastBox()->Caption, "Excel导出");

    grid.Data.Close();
    EXPECT_EQ(DBGridToXls(&grid.View, dir.filePath("closed.xls")), TGridExportResult::Written);
    EXPECT_EQ(ReadAll(dir.filePath("closed.xls")), QByteArray::fromHex("0908080000001000000000000a000000"));
}

// The method box, then for each way the suffix rule, the file and the messages.
TEST(ExcelExport, ExportDBGridToExcelByChoice)
{
    TExcelRegistered excel;
    QTemporaryDir dir;
    TTestGrid grid(MixedColumns);
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);

    // Choice 0 to a .txt name: the suffix message, then the record file as "a.xls".
    sink.DialogHandler = Choose(0);
    sink.TextAnswers = {dir.filePath("a.txt")};
    ExportDBGridToExcel(&grid.View, "默认.xls");
    EXPECT_EQ(sink.BoxTexts(), QStringList({"文件后缀会被替换成 .xls 或.xlsx", "执行完成!"}));
    EXPECT_EQ(sink.Requests[0].Kind, "dialog");
    EXPECT_EQ(sink.Requests[1].Kind, "save");
    EXPECT_EQ(sink.Requests[1].Text, "默认.xls|");
    EXPECT_FALSE(QFile::exists(dir.filePath("a.txt")));
    const QByteArray xls = ReadAll(dir.filePath("a.xls"));
    // Columns in the dataset's field order: 客户, 说明, 金额.
    EXPECT_TRUE(xls.startsWith(QByteArray::fromHex("090808000000100000000000"
                                                   "04020c00000000000000" "0400bfcdbba7"
                                                   "04020c00000001000000" "0400cbb5c3f7"
                                                   "04020c00000002000000" "0400bdf0b6ee")));
    EXPECT_EQ(grid.Data.RecNo(), 2);

    // Choice 2: the tab-separated text, no completion message.
    sink.Requests.clear();
    sink.DialogHandler = Choose(2);
    sink.TextAnswers = {dir.filePath("b.CSV")};
    ExportDBGridToExcel(&grid.View, QString());
    EXPECT_EQ(sink.BoxTexts(), QStringList());
    const QByteArray csv = QByteArray::fromHex("bfcdbba7") + "\t" + QByteArray::fromHex("cbb5c3f7") + "\t" +
                           QByteArray::fromHex("bdf0b6ee") + "\r\n" +
                           "\"" + QByteArray::fromHex("d5c5c8fd") + "\"\t\"say \"\"hi\"\"\"\t\"12.5\"\t\r\n" +
                           "\"" + QByteArray::fromHex("c0eecbc4b7e1") + "\"\t\t\"-3\"\t\r\n";
    EXPECT_EQ(ReadAll(dir.filePath("b.CSV")).toStdString(), csv.toStdString());

    // Choice 2 to another suffix.
    sink.Requests.clear();
    sink.TextAnswers = {dir.filePath("b2.xls")};
    ExportDBGridToExcel(&grid.View, QString());
    EXPECT_EQ(sink.BoxTexts(), QStringList({"文件后缀会被替换成 .csv"}));
    EXPECT_EQ(ReadAll(dir.filePath("b2.csv")).toStdString(), csv.toStdString());

    // Choice 1: an Office Open XML workbook, ".xlsx" whatever was typed; numbers stay numbers.
    sink.Requests.clear();
    sink.DialogHandler = Choose(1);
    sink.TextAnswers = {dir.filePath("c.xls")};
    ExportDBGridToExcel(&grid.View, QString());
    EXPECT_EQ(sink.BoxTexts(), QStringList({"文件后缀会被替换成 .xls 或.xlsx", "执行完成!"}));
    EXPECT_FALSE(QFile::exists(dir.filePath("c.xls")));
    const QString expected1 = Json(QJsonArray({QJsonArray{QJsonArray{"s", "客户"}, QJsonArray{"s", "说明"}, QJsonArray{"s", "金额"}},
                          QJsonArray{QJsonArray{"s", "张三"}, QJsonArray{"s", "say \"hi\""}, QJsonArray{"n", "12.5"}},
                          QJsonArray{QJsonArray{"s", "李四丰"}, QJsonArray{"n", QJsonValue()}, QJsonArray{"n", "-3"}}}));
    EXPECT_EQ(OpenpyxlCells(dir.filePath("c.xlsx")).toStdString(), expected1.toStdString());

    // Choice 1 without Excel: the warning, and nothing is written.
    sink.Requests.clear();
    Registry::UnregisterProgId("Excel.Application");
    sink.TextAnswers = {dir.filePath("d.xlsx")};
    ExportDBGridToExcel(&grid.View, QString());
    ASSERT_NE(sink.LastBox(), nullptr);
    EXPECT_EQ(sink.BoxTexts(), QStringList({"操作失败: 未安装Excel！"}));
    EXPECT_EQ(sink.LastBox()->Caption, "提示");
    EXPECT_EQ(sink.LastBox()->Flags, unsigned(MB_ICONWARNING));
    EXPECT_FALSE(QFile::exists(dir.filePath("d.xlsx")));
    RegisterExcelStandIn();

    // A cancelled save dialog ends it quietly.
    sink.Requests.clear();
    sink.TextAnswers = {"\x1b"};
    ExportDBGridToExcel(&grid.View, QString());
    EXPECT_EQ(sink.BoxTexts(), QStringList());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
}

// A failed write is told by the writer's result, not by a file an earlier run left behind.
TEST(ExcelExport, CompletionCheckJudgesTheWrite)
{
    QTemporaryDir dir;
    TTestGrid grid(MixedColumns);
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    // A folder in the file's place cannot be written over.
    const QString path = dir.filePath("taken.xls");
    ASSERT_TRUE(QDir().mkpath(path));
    sink.DialogHandler = Choose(0);
    sink.TextAnswers = {path};
    ExportDBGridToExcel(&grid.View, QString());
    ASSERT_NE(sink.LastBox(), nullptr);
    EXPECT_EQ(sink.BoxTexts(), QStringList({"导出Excel失败!\r\n" + path}));
    EXPECT_EQ(sink.LastBox()->Caption, "错误");

    // Row numbers of the record file are 16-bit: a grid of 65,536 rows is refused, nothing written.
    grid.Data.DisableControls();
    for (int i = 3; i <= 65536; ++i)
        grid.Data.AppendRecord({i, QStringLiteral("行%1").arg(i)});
    grid.Data.EnableControls();
    const QString big = dir.filePath("big.xls");
    sink.Requests.clear();
    sink.TextAnswers = {big};
    ExportDBGridToExcel(&grid.View, QString());
    EXPECT_EQ(sink.BoxTexts(), QStringList({"导出Excel失败!\r\n" + big}));
    EXPECT_FALSE(QFile::exists(big));
}

// The search bar's export: the workbook with its progress, the replace question, a cancel from the
// progress dialog, the missing Excel; scroll handlers are off while it runs and back afterwards.
TEST(ExcelExport, ExportWithProgress)
{
    TExcelRegistered excel;
    QTemporaryDir dir;
    TTestGrid grid(MixedColumns);
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    QProgressDialog progress;

    const QString path = dir.filePath("bar.xlsx");
    sink.TextAnswers = {path};
    EXPECT_EQ(ExportGridToExcelWithProgress(&grid.View, &progress), TGridExportResult::Written);
    EXPECT_EQ(sink.BoxTexts(), QStringList({"执行完成!"}));
    EXPECT_EQ(sink.LastBox()->Flags, unsigned(MB_ICONINFORMATION));
    EXPECT_EQ(progress.labelText(), "Excel 导出中 (100% finished)");
    EXPECT_FALSE(progress.isVisible());
    // Grid order here: 金额, 说明, 客户.
    const QString expected = Json(QJsonArray({QJsonArray{QJsonArray{"s", "金额"}, QJsonArray{"s", "说明"}, QJsonArray{"s", "客户"}},
                          QJsonArray{QJsonArray{"n", "12.5"}, QJsonArray{"s", "say \"hi\""}, QJsonArray{"s", "张三"}},
                          QJsonArray{QJsonArray{"n", "-3"}, QJsonArray{"n", QJsonValue()}, QJsonArray{"s", "李四丰"}}}));
    EXPECT_EQ(OpenpyxlCells(path).toStdString(), expected.toStdString());
    EXPECT_EQ(grid.Scrolls, 0);
    EXPECT_EQ(grid.Data.RecNo(), 2);
    grid.Data.First();
    EXPECT_EQ(grid.Scrolls, 1);

    // The file exists: "No" leaves it as it was and shows nothing more.
    WriteFile(path, "old");
    sink.Requests.clear();
    sink.TextAnswers = {path};
    sink.BoxAnswers = {IDNO};
    EXPECT_EQ(ExportGridToExcelWithProgress(&grid.View, &progress), TGridExportResult::Cancelled);
    EXPECT_EQ(sink.BoxTexts(), QStringList({"文件[" + path + "]已存在，是否替换?"}));
    EXPECT_EQ(sink.LastBox()->Flags, unsigned(MB_ICONWARNING | MB_YESNO));
    EXPECT_EQ(ReadAll(path), "old");

    // "Yes" replaces it.
    sink.Requests.clear();
    sink.TextAnswers = {path};
    sink.BoxAnswers = {IDYES};
    EXPECT_EQ(ExportGridToExcelWithProgress(&grid.View, &progress), TGridExportResult::Written);
    EXPECT_EQ(sink.BoxTexts().last(), "执行完成!");
    EXPECT_TRUE(ReadAll(path).startsWith("PK"));

    // A .txt name: the suffix message, then the .xlsx; the question names the file that is written.
    sink.Requests.clear();
    sink.TextAnswers = {dir.filePath("bar.txt")};
    sink.BoxAnswers = {IDOK, IDNO};
    EXPECT_EQ(ExportGridToExcelWithProgress(&grid.View, &progress), TGridExportResult::Cancelled);
    EXPECT_EQ(sink.BoxTexts(), QStringList({"文件后缀会被替换成 .xls 或.xlsx", "文件[" + path + "]已存在，是否替换?"}));

    // Cancelled in the progress dialog: no file, no message.
    const QString cancelled = dir.filePath("cancelled.XLSX");
    sink.Requests.clear();
    sink.TextAnswers = {cancelled};
    // The user presses the dialog's cancel button once the first row is written.
    auto *bar = progress.findChild<QProgressBar *>();
    ASSERT_NE(bar, nullptr);
    const QMetaObject::Connection press = QObject::connect(bar, &QProgressBar::valueChanged, &progress, [&](int value) {
        if (value == 1)
            progress.cancel();
    });
    EXPECT_EQ(ExportGridToExcelWithProgress(&grid.View, &progress), TGridExportResult::Cancelled);
    EXPECT_EQ(sink.BoxTexts(), QStringList());
    EXPECT_FALSE(QFile::exists(cancelled));
    QObject::disconnect(press);
    grid.Data.Next();
    EXPECT_EQ(grid.Scrolls, 2);

    // Without Excel: the warning with the time, before any dialog.
    Registry::UnregisterProgId("Excel.Application");
    sink.Requests.clear();
    EXPECT_EQ(ExportGridToExcelWithProgress(&grid.View, &progress), TGridExportResult::Cancelled);
    ASSERT_EQ(sink.Requests.size(), 1u);
    EXPECT_TRUE(sink.Requests[0].Text.startsWith("操作失败: 未安装Excel！\r\n\r\n本机时间:")) << sink.Requests[0].Text.toStdString();
    EXPECT_EQ(sink.Requests[0].Caption, "提示");
}

// The bar's menu item runs the same export over its grid.
TEST(ExcelExport, SearchBarExportsItsGrid)
{
    TExcelRegistered excel;
    QTemporaryDir dir;
    TWenkDataSet data;
    data.FieldDefs().Add("NAME", ftWideString, 20);
    data.FieldDefs().Add("QTY", ftInteger);
    data.Open();
    data.AppendRecord({QStringLiteral("张三"), 7});
    TWenkDbGrid grid;
    grid.SetDataSet(&data);
    grid.Columns(0).Title = QStringLiteral("姓名");
    grid.ColumnsChanged();
    TWenkSqlDbSearch bar;
    bar.SetDbGrid(&grid);
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    sink.TextAnswers = {dir.filePath("bar")};
    bar.ExportToExcel();
    EXPECT_EQ(sink.BoxTexts(), QStringList({"文件后缀会被替换成 .xls 或.xlsx", "执行完成!"}));
    const QString expected2 = Json(QJsonArray({QJsonArray{QJsonArray{"s", "姓名"}, QJsonArray{"s", "QTY"}},
                          QJsonArray{QJsonArray{"s", "张三"}, QJsonArray{"n", "7"}}}));
    EXPECT_EQ(OpenpyxlCells(dir.filePath("bar.xlsx")).toStdString(), expected2.toStdString());
}
