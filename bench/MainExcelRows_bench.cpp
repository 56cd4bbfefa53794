// The main window's Excel rows over a bound .xlsx of 100,000 rows x 12 columns: opening it into the
// grid takes at most twice what ExcelSheetToDataSet takes to read the same workbook; marking every
// row for printing and a search that ends on the last row take at most 1 s each. Every result is
// checked.
#include "BenchSupport.h"
#include "AppFolder.h"
#include "DesignedControls.h"
#include "ExcelHelp.h"
#include "FireBirdDb.h"
#include "GridFileWriter.h"
#include "HintEdit.h"
#include "Main.h"
#include "MainExcelRows.h"
#include "MemoryDataSet.h"
#include "MessageSink.h"
#include "PrintControls.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {
constexpr int RowCount = 100000;
// Counts each Report that was too slow or wrong; main exits with 1 when it is not zero.
int failures = 0;

const QStringList Captions = {"收件人", "电话", "地址", "邮编", "单号", "重量",
                              "件数", "日期", "备注", "寄件人", "公司", "金额"};

// Row 12 gives phone 13800000012, number SF7000000012, weight 6 (12 % 50 × 0.5) and count 4 (12 %
// 9 + 1). The last row's number SF7000099999 is what the search looks for.
QVariantList MakeRow(int i)
{
    return {QStringLiteral("收件人%1").arg(i), QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')),
            QStringLiteral("北京市海淀区中关村大街%1号").arg(i % 997), 100000 + i % 900000,
            QStringLiteral("SF%1").arg(7000000000LL + i), i % 50 * 0.5, i % 9 + 1,
            QDate(2026, 1, 1).addDays(i % 300), QStringLiteral("备注%1").arg(i % 5000),
            QStringLiteral("寄件人%1").arg(i % 200), QStringLiteral("公司%1").arg(i % 3000), i * 1.25};
}

// A negative limit marks a reference figure, timed but not judged.
void Report(const char *what, double ms, double limitMs, bool correct)
{
    // A negative limit is never too slow, so only a wrong result counts as a failure for the
    // reference line.
    const bool fast = limitMs < 0 || ms <= limitMs;
    if (limitMs < 0)
        std::printf("%-56s %8.0f ms%s\n", what, ms, correct ? "" : "  WRONG RESULT");
    else
        std::printf("%-56s %8.0f ms (limit %.0f)  %s%s\n", what, ms, limitMs, fast ? "ok" : "TOO SLOW",
                    correct ? "" : "  WRONG RESULT");
    if (!fast || !correct)
        ++failures;
}

double Ms(const QElapsedTimer &timer)
{
    // Nanoseconds to fractional milliseconds, so short spans keep their fraction.
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    // Only the database and qelv.xml are staged into the temporary folder.
    if (!StageProgramFolder(folder, {"db/QELV_DATA3.FDB", "qelv.xml"}))
        return 1;
    RegisterPrintControls();
    TRecordingMessageSink sink;
    // Message boxes go to the sink while the bench runs; it is removed again before main returns.
    SetMessageSink(&sink);

    const QString workbook = folder.filePath(QStringLiteral("rows.xlsx"));
    {
        int next = 0;
        TXlsxGridWriter writer;
        const auto rows = [&](QVariantList &cells) {
            if (next >= RowCount)
                return false;
            cells = MakeRow(next++);
            return true;
        };
        if (ExportGrid(writer, workbook, Captions, RowCount, rows) != TGridExportResult::Written) {
            std::printf("could not write the workbook\n");
            return 1;
        }
    }

    // The reader alone: the workbook into a memory dataset.
    QElapsedTimer timer;
    double readerMs = 0;
    {
        TMemoryDataSet data;
        timer.start();
        ExcelSheetToDataSet(workbook, QString(), &data, QString());
        readerMs = Ms(timer);
        // Right only when the dataset is open with all 100,000 rows and exactly the 12 caption
        // columns.
        const bool read = data.Active() && data.RecordCount() == RowCount && data.FieldCount() == Captions.size();
        Report("ExcelSheetToDataSet 100,000 x 12 .xlsx (reference)", readerMs, -1, read);
    }

    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    // The stored source's INNERID "ROWS" is the name the edit binds to below, and its BINDVALUE is
    // the workbook path.
    if (!ExecSqlCommit(QStringLiteral("insert into PP_DATABIND (INNERID, TITLE, BINDVALUE, BINDTYPE) values (?, ?, ?, ?)"),
              {QStringLiteral("ROWS"), QStringLiteral("运单"), workbook, 0})) {
        std::printf("could not store the source row\n");
        return 1;
    }
    {
        TFrmMain window;
        window.resize(1200, 800);
        window.show();
        QWidget page;
        // Cleared so no control from earlier work takes part, and cleared again before the window
        // is destroyed.
        MainControlList.clear();
        QWidget *edit = CreatePrintControl(QStringLiteral("TQELVEdit"), &page);
        IQELVElment *element = Supports<IQELVElment>(AsInterface(edit));
        IQELVDataBind *bind = Supports<IQELVDataBind>(element->GetDesign());
        bind->SetBindType(2);
        bind->SetBindSource(QStringLiteral("ROWS"));
        bind->SetBindTable(QStringLiteral("Sheet1$"));
        bind->SetBindField(QStringLiteral("收件人"));

        // Opened, copied, every row marked, the columns measured and the grid painted.
        timer.start();
        window.OpenBoundData();
        // Pending events are run inside the timed span, so painting the grid counts toward
        // shownMs.
        QCoreApplication::processEvents();
        const double shownMs = Ms(timer);
        TWenkMemoryDataSet *rows = window.ExcelTabel2;
        // Also checks that the bound edit took the first row's recipient, "收件人0".
        const bool shown = rows && rows->Active() && rows->RecordCount() == RowCount
                           && window.ExcelGrid->isVisible() && window.ExcelGrid->CheckBoxColumn() == 0
                           && window.ExcelGrid->SelectedRows.size() == RowCount
                           && bind->GetBindValue() == QStringLiteral("收件人0");
        Report("bound .xlsx shown in the grid (limit: 2 x the reader)", shownMs, 2 * readerMs, shown);
        if (!shown)
            std::printf("%s\n", qPrintable(window.XMemo1->toPlainText()));

        if (rows && rows->Active()) {
            // Record 500 is made current first, so the check proves SelectAllRows leaves the
            // current record where it was.
            rows->SetRecNo(500);
            timer.start();
            window.SelectAllRows();
            const double selectMs = Ms(timer);
            Report("SelectAllRows over 100,000 rows", selectMs, 1000,
                   window.ExcelGrid->SelectedRows.size() == RowCount && rows->RecNo() == 500
                       && window.RowCheckState(window.ExcelGrid, RowCount - 1));

            window.XComboBox1->setCurrentText(QStringLiteral("单号"));
            // The text has spaces and lower case, so the check passes only if FindRow still
            // matches SF7000099999.
            window.EdExcelFind->setText(QStringLiteral(" sf%1 ").arg(7000000000LL + RowCount - 1));
            // Starting from the first record makes the search pass over every row before it ends
            // on the last.
            rows->First();
            timer.start();
            const bool found = window.FindRow();
            const double findMs = Ms(timer);
            // Right only if the last row became current and the bound edit followed it.
            Report("search ending on the last row", findMs, 1000,
                   found && rows->RecNo() == RowCount
                       && bind->GetBindValue() == QStringLiteral("收件人%1").arg(RowCount - 1));
        }
        MainControlList.clear();
    }
    CloseMainDatabase();
    SetMessageSink(nullptr);
    SetProgramFolderForTest(QString());
    return failures == 0 ? 0 : 1;
}
