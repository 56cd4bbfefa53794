// Times the formulas, the row merge and the shipping list: five formula statements on the
// embedded database (median of 50 changes, target <= 20 ms), merging 10,000 rows of 3,000
// recipients (target <= 2 s) and an order of 200 items to PDF (target <= 2 s). Each checks its result.
#include "BenchSupport.h"
#include "AppFolder.h"
#include "DesignedControls.h"
#include "FireBirdDb.h"
#include "GoodsListReport.h"
#include "Main.h"
#include "MainMerge.h"
#include "PEdit.h"
#include "PrintControls.h"
#include "PrinterDevice.h"
#include "QELVControlComm.h"
#include "WenkSqlDb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Six decimal edits with their ids put into five formulas. With 60 and 50 in the first two, %4 is
// %3 / 2; the last change sets %3 to 89 (40 + 49), so %4 must read 44.50.
bool BenchFormulas(double &medianMs)
{
    RegisterPrintControls();
    MainControlList.clear();
    QWidget page;
    QStringList ids;
    QList<TPCostomEdit *> edits;
    for (int i = 0; i < 6; ++i) {
        auto *edit = qobject_cast<TPCostomEdit *>(CreatePrintControl("TQELVEdit", &page));
        edit->SetDisplayFormat(dfDecimal);
        edits << edit;
        ids << Supports<IQELVElment>(AsInterface(edit))->GetID();
    }
    TFrmMain window;
    window.ExprText = QStringLiteral("%4 = %1 * %2 * %3 / 6000;%5 = round(%4 * 1.5, 2);"
                                     "%6 = case when %4 > %5 then %4 else %5 end;%4 = coalesce(%4, 0);"
                                     "%5 = maxvalue(%5, 1);")
                          .arg(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]);
    edits[0]->SetText("60");
    edits[1]->SetText("50");
    std::vector<double> times;
    for (int i = 0; i < 50; ++i) {
        // Signals are blocked while the text changes, so only the timed EvaluateFormulas call
        // works out the results.
        edits[2]->blockSignals(true);
        edits[2]->setText(QString::number(40 + i));
        edits[2]->blockSignals(false);
        QElapsedTimer timer;
        timer.start();
        window.EvaluateFormulas();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // Fifty sorted times give index 25, the upper of the two middle values.
    medianMs = times[times.size() / 2];
    const bool ok = edits[3]->text().trimmed() == QStringLiteral("44.50");
    MainControlList.clear();
    return ok;
}

// 10,000 rows cycle over 3,000 names, so recipient 0 holds rows 0, 3000, 6000 and 9000, merging to
// G0+G3000+G6000+G9000 in one of 3,000 records.
bool BenchMerge(qint64 &ms)
{
    TWenkMemoryDataSet rows;
    rows.FieldDefs().Add("BoPrint", ftInteger);
    rows.FieldDefs().Add("Name", ftWideString, 50);
    rows.FieldDefs().Add("Goods", ftWideString, 4000);
    rows.Open();
    for (int i = 0; i < 10000; ++i)
        rows.AppendRecord({1, QStringLiteral("收件人%1").arg(i % 3000), QStringLiteral("G%1").arg(i)});
    TMergeOptions options;
    // Key, target and source are given in upper case while the fields were defined as Name and
    // Goods; the check passes only when the merge matches them regardless of case.
    options.KeyField1 = "NAME";
    options.UseKey2 = 0;
    options.TargetField = "GOODS";
    options.SourceFields[0] = "GOODS";
    options.Separators[0] = "+";
    QElapsedTimer timer;
    timer.start();
    auto merged = MergeRows(&rows, options);
    ms = timer.elapsed();
    if (!merged || merged->RecordCount() != 3000)
        return false;
    merged->First();
    return merged->FieldByName("Goods")->AsString() == "G0+G3000+G6000+G9000";
}

bool BenchReport(const QString &folder, qint64 &ms)
{
    TWenkMemoryDataSet items;
    for (const char *name : {"订单编号", "标题", "价格", "购买数量", "商品属性", "套餐信息", "备注"})
        items.FieldDefs().Add(QString::fromUtf8(name), ftWideString, 100);
    items.Open();
    for (int i = 0; i < 200; ++i)
        items.AppendRecord({"A1", QStringLiteral("毛衣%1").arg(i), "10.00", "1", "红色", "套餐", "备注"});
    QtPrinterDevice printer;
    const QString file = folder + "/list.pdf";
    printer.SetPdfOutput(file);
    QElapsedTimer timer;
    timer.start();
    PrintGoodsList(&printer, &items, {"买家", "小店   电话", "地址", "2026年03月09日"});
    ms = timer.elapsed();
    // Only a non-empty PDF counts as right; its content is not checked.
    return QFileInfo(file).size() > 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Exits with 2, apart from the 1 of a failed run, when the print service cannot be kept away.
    if (!KeepFromMachinePrintService())
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    if (!StageProgramFolder(home))
        return 1;
    OpenMainDatabase("db\\QELV_DATA3.FDB");
    double formulaMs = 0;
    qint64 mergeMs = 0, reportMs = 0;
    // Formulas run first; BenchFormulas registers the print controls.
    const bool formulas = BenchFormulas(formulaMs);
    const bool merge = BenchMerge(mergeMs);
    const bool report = BenchReport(home.path(), reportMs);
    CloseMainDatabase();
    ShutdownFirebird();
    std::printf("formulas: median %.2f ms a change (target <= 20), %s\n", formulaMs, formulas ? "result right" : "WRONG RESULT");
    std::printf("merge of 10,000 rows: %lld ms (target <= 2000), %s\n", mergeMs, merge ? "result right" : "WRONG RESULT");
    std::printf("200 items to PDF: %lld ms (target <= 2000), %s\n", reportMs, report ? "file written" : "NO FILE");
    // Each part's result decides the exit code; the timings are only printed.
    return formulas && merge && report ? 0 : 1;
}
