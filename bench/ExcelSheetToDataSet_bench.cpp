// The grid export and the worksheet import as the program calls them: a 100,000-row x 10-column
// .xlsx read into a memory dataset (bar 10 s); a 65,535 x 10 grid written as the record file and as
// the search bar's .xlsx (bar 5 s each). Every result is checked.
#include "DataSetModel.h"
#include "ExcelHelp.h"
#include "ExcelStandIn.h"
#include "MemoryDataSet.h"
#include "MessageSink.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

namespace {
QVariantList MakeRow(int i)
{
    return {QStringLiteral("客户%1").arg(i), i, i * 1.25, QDate(2020, 1, 1).addDays(i % 2000),
            i % 2 ? QStringLiteral("北京") : QStringLiteral("上海"), QStringLiteral("备注文字%1").arg(i % 5000),
            -i, QStringLiteral("ABC-%1").arg(i), i % 7 * 0.5, QStringLiteral("地址第%1号").arg(i)};
}

const QStringList Captions = {"名称", "编号", "金额", "日期", "城市", "备注", "负数", "代码", "比例", "地址"};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Import(const QString &dir)
{
    const QString path = dir + "/big.xlsx";
    int next = 0;
    TXlsxGridWriter writer;
    const auto rows = [&](QVariantList &cells) {
        if (next >= 100000)
            return false;
        cells = MakeRow(next++);
        return true;
    };
    if (ExportGrid(writer, path, Captions, 100000, rows) != TGridExportResult::Written) {
        std::printf("could not write the 100,000-row workbook\n");
        return false;
    }
    TMemoryDataSet data;
    const auto start = std::chrono::steady_clock::now();
    // Timing covers only the import; writing the workbook beforehand is excluded.
    ExcelSheetToDataSet(path, QString(), &data, QString());
    const double seconds = Seconds(start);
    // The caption row must not become a record, so exactly 100000 records are expected.
    bool ok = data.Active() && data.RecordCount() == 100000 && data.FieldCount() == 10;
    if (ok) {
        // Record numbers count from 1, so 54322 is row i = 54321, whose amount is 54321 * 1.25 =
        // 67901.25.
        data.SetRecNo(54322);
        ok = data.Fields(0)->AsString() == "客户54321" && data.Fields(2)->AsString() == "67901.25" &&
             data.Fields(3)->AsString() == QDate(2020, 1, 1).addDays(54321 % 2000).toString("yyyy-MM-dd");
    }
    std::printf("ExcelSheetToDataSet 100,000 x 10 .xlsx: %.2f s (bar 10 s), %d rows%s\n", seconds,
                data.Active() ? data.RecordCount() : 0, ok ? "" : " WRONG");
    return ok && seconds < 10;
}

bool Export(const QString &dir)
{
    TMemoryDataSet data;
    for (int c = 0; c < Captions.size(); ++c) {
        static const TFieldType types[] = {ftString, ftInteger, ftFloat, ftDate, ftString,
                                           ftString, ftInteger, ftString, ftFloat, ftString};
        // Text fields get size 40 and the others size 0, taken from the same type table.
        data.FieldDefs().Add(Captions[c], types[c], IsTextFieldType(types[c]) ? 40 : 0);
    }
    data.Open();
    for (int i = 0; i < 65535; ++i)
        data.AppendRecord(MakeRow(i));
    TDataSetModel model;
    model.SetDataSet(&data);
    QTableView view;
    // Both exports read from the view, so the model must be bound to it first.
    model.BindView(&view);
    TRecordingMessageSink sink;
    // The sink records message boxes; its TextAnswers supplies the file name that the search-bar
    // export asks for.
    TMessageSinkGuard guard(&sink);

    bool ok = true;
    auto start = std::chrono::steady_clock::now();
    const bool xls = DBGridToXls(&view, dir + "/grid.xls") == TGridExportResult::Written;
    double seconds = Seconds(start);
    std::printf("DBGridToXls 65,535 x 10: %.2f s (bar 5 s), %lld bytes%s\n", seconds,
                static_cast<long long>(QFile(dir + "/grid.xls").size()), xls ? "" : " WRONG");
    // These bars are strict: exactly 5 s fails, unlike the inclusive bars in the other benches.
    ok = ok && xls && seconds < 5;

    sink.TextAnswers = {dir + "/grid.xlsx"};
    start = std::chrono::steady_clock::now();
    const bool xlsx = ExportGridToExcelWithProgress(&view, nullptr) == TGridExportResult::Written;
    seconds = Seconds(start);
    std::printf("search bar .xlsx 65,535 x 10: %.2f s (bar 5 s)%s\n", seconds, xlsx ? "" : " WRONG");
    return ok && xlsx && seconds < 5;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterExcelStandIn();
    QTemporaryDir dir;
    const bool imported = Import(dir.path());
    const bool exported = Export(dir.path());
    return imported && exported ? 0 : 1;
}
