// Times the goods window and the goods import on a copy of the built main database, each against
// isql-fb doing the same work: opening TFrmGoodsIn over 100,000 goods (target: at most twice the
// time isql-fb needs to fetch the same select) and importing 10,000 .xlsx rows with "忽略" over
// 10,000 stored goods (target: at most twice isql-fb's inserts with a commit after each).
#include "BenchSupport.h"
#include "AppFolder.h"
#include "ConfigRows.h"
#include "FireBirdDb.h"
#include "FrmGoodsInUtils.h"
#include "Frm_ExcelToGoods.h"
#include "GridFileWriter.h"
#include "MessageSink.h"
#include "WenkSqlDb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Path of the staged database copy, set in main before any TimedIsql call, so every isql-fb run
// works on the same file the program opens later.
QString DbFile;

// Starts isql-fb in quiet mode on DbFile, feeds the script on its standard input, discards its
// output and returns the wall-clock milliseconds, process start-up included; the wait has no
// timeout.
qint64 TimedIsql(const QString &script)
{
    QElapsedTimer timer;
    timer.start();
    QProcess isql;
    isql.setStandardOutputFile(QProcess::nullDevice());
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), DbFile});
    isql.write(script.toUtf8());
    // Closing the write channel ends isql-fb's input, so it exits after the last statement instead
    // of waiting for more.
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    return timer.elapsed();
}

// Builds a script whose execute block inserts count goods in one statement and commits once; the
// term switch lets the block body hold semicolons. Names count from firstId and barcodes from 0,
// so count 3 and firstId 0 give 'stored 0' to 'stored 2' with barcodes B0 to B2.
QString FillGoods(int count, int firstId)
{
    return QStringLiteral("set term ^;\nexecute block as declare i integer = 0; begin while (i < %1) do begin "
                          "insert into PP_GOODS_STD (ID, GOODSNAME, PRICEF, APPID, SELLBARCODE, UNIT) values "
                          "(gen_id(GEN_PP_GOODS_STD, 1), 'stored ' || (:i + %2), :i, 29, 'B' || :i, 'box'); "
                          "i = i + 1; end end^\nset term ;^\ncommit;\n")
        .arg(count)
        .arg(firstId);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    if (!StageProgramFolder(home))
        return 1;
    // OpenMainDatabase later reaches this same copy by its relative path, so isql-fb and the
    // program read one database.
    DbFile = home.filePath("db/QELV_DATA3.FDB");
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);

    // Opening over 100,000 goods.
    TimedIsql(FillGoods(100000, 0));
    // The fill's own time is dropped; only the select of the form's list SQL is the reference.
    const qint64 isqlSelect = TimedIsql(TFrmGoodsIn::ListSql() + QStringLiteral("\n"));
    OpenMainDatabase("db\\QELV_DATA3.FDB");
    QElapsedTimer timer;
    timer.start();
    int listed = 0;
    {
        // The form lives in its own block, so openMs covers its construction, its loading of the
        // list and its destruction.
        TFrmGoodsIn form;
        listed = form.GoodsData->RecordCount();
    }
    const qint64 openMs = timer.elapsed();
    FreeConfigQuery();
    CloseMainDatabase();

    // Importing 10,000 rows over 10,000 stored goods.
    TimedIsql(QStringLiteral("delete from PP_GOODS_STD;\ncommit;\n") + FillGoods(10000, 0));
    // The goods table was emptied and refilled with 10,000 goods whose barcodes B0 to B9999 are
    // the same as the workbook's.
    const int rows = 10000;
    const QString workbook = home.filePath("goods.xlsx");
    TXlsxGridWriter writer;
    const QStringList captions = {"名称", "价格", "条码", "批次", "批号", "单位", "型号1", "型号2", "型号3",
                                  "型号4", "型号5"};
    int next = 0;
    // Gives one row a call and returns false after rows rows; row 3 is "new 3", 1.5, "B3", then
    // the fixed texts and 3.
    ExportGrid(writer, workbook, captions, rows, [&](QVariantList &cells) {
        if (next >= rows)
            return false;
        cells = {QStringLiteral("new %1").arg(next), next * 0.5, QStringLiteral("B%1").arg(next), "s1", "s2",
                 "box", "m1", "m2", "m3", "m4", next};
        ++next;
        return true;
    });
    QString script;
    // One insert and one commit for each row, with row i's values under the name 'isql i'.
    for (int i = 0; i < rows; ++i)
        script += QStringLiteral("insert into PP_GOODS_STD (SID, ID, INNERID, CLIENTID, DIRID, Appid, AMOUNTF, "
                                 "GOODSNAME, PriceF, SELLBARCODE, GOODSSN1, GOODSSN2, Unit, MODELNAME1, MODELNAME2, "
                                 "MODELNAME3, MODELNAME4, MODELNAME5) values (-1, GEN_ID(GEN_PP_GOODS_STD, 1), "
                                 "UUID_TO_CHAR(GEN_UUID()), -1, -1, 29, 0, 'isql %1', %2, 'B%1', 's1', 's2', 'box', "
                                 "'m1', 'm2', 'm3', 'm4', '%1');\ncommit;\n")
                      .arg(i)
                      .arg(i * 0.5);
    const qint64 isqlInserts = TimedIsql(script);
    OpenMainDatabase("db\\QELV_DATA3.FDB");
    qint64 importMs = 0;
    QString shown;
    {
        TExcelToGoods_Frm form;
        form.Initialize();
        form.OpenWorkbookFile(workbook);
        // Box i gets index i, so each workbook column maps in the order the captions list gives.
        for (int i = 0; i < form.MappingBoxes.size(); ++i)
            form.MappingBoxes[i]->setCurrentIndex(i);
        // Only the import click is timed; opening the workbook and the mapping are left out.
        timer.restart();
        form.XButton1Click();
        importMs = timer.elapsed();
        // Text of the last message box the sink recorded, or empty when none was shown.
        shown = sink.LastBox() ? sink.LastBox()->Text : QString();
    }
    FreeConfigQuery();
    CloseMainDatabase();
    ShutdownFirebird();
    // The exit code checks only the listed count and the import message; the timings are printed,
    // not judged.
    const bool ok = listed == 100000 && shown.contains(QStringLiteral("10000条数据被导入"));
    std::printf("open over 100000 goods %lld ms, isql-fb select %lld ms (target <= 2x)\n", openMs, isqlSelect);
    std::printf("import of 10000 rows %lld ms, isql-fb inserts %lld ms (target <= 2x)\nresults %s\n", importMs,
                isqlInserts, ok ? "checked" : "WRONG");
    return ok ? 0 : 1;
}
