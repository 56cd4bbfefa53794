// Selecting a text field bound to a 100,000-row x 10-column .xlsx sheet lists the sheet's fields
// within 1.5 times the time the workbook reader alone needs to read that sheet through.
#include "BenchSupport.h"
#include "AppFolder.h"
#include "Design.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "GridFileWriter.h"
#include "MessageSink.h"
#include "PDesignPanel.h"
#include "PDesignSurface.h"
#include "PrintControls.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "TemplateXml.h"
#include "WorkbookReader.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The ten captions match the ten cells MakeRow produces, in the same order.
const QStringList Captions = {"名称", "编号", "金额", "日期", "城市", "备注", "负数", "代码", "比例", "地址"};

QVariantList MakeRow(int i)
{
    // The date is built as text with day 1 + i % 28, so it always falls between the 1st and the
    // 28th.
    return {QStringLiteral("客户%1").arg(i), i, i * 1.25, QStringLiteral("2020-01-%1").arg(1 + i % 28),
            i % 2 ? QStringLiteral("北京") : QStringLiteral("上海"), QStringLiteral("备注文字%1").arg(i % 5000),
            -i, QStringLiteral("ABC-%1").arg(i), i % 7 * 0.5, QStringLiteral("地址第%1号").arg(i)};
}

// The sheet read through by the reader, row by row, as the baseline.
double ReaderOnlyMs(const QString &path, int &rows)
{
    QElapsedTimer timer;
    // Timing starts before OpenWorkbook, so the baseline includes opening the file as well as
    // reading it.
    timer.start();
    std::unique_ptr<TWorkbookReader> reader = OpenWorkbook(path);
    rows = 0;
    if (!reader || !reader->SelectSheet(reader->SheetNames().value(0)))
        return -1;
    TWorkbookRow row;
    // Every row NextRow yields is counted, including the caption row, so 100,000 data rows give
    // 100001; main checks for that number.
    while (reader->NextRow(row))
        ++rows;
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!StageProgramFolder(folder, {"qelv.xml"}))
        return 1;
    RegisterPrintControls();
    DesignerOpen = true;
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);

    const QString path = folder.path() + "/big.xlsx";
    int next = 0;
    TXlsxGridWriter writer;
    // The generator shares next by reference and returns false after row 99,999, which ends the
    // export.
    const auto rows = [&](QVariantList &cells) {
        if (next >= 100000)
            return false;
        cells = MakeRow(next++);
        return true;
    };
    if (ExportGrid(writer, path, Captions, 100000, rows) != TGridExportResult::Written) {
        std::printf("could not write the 100,000-row workbook\n");
        return 1;
    }

    int readRows = 0;
    const double readerMs = ReaderOnlyMs(path, readRows);
    std::printf("%-52s %8.1f ms, %d rows\n", "workbook reader alone, 100,000 x 10 .xlsx", readerMs, readRows);

    int failures = 0;
    {
        TFrmDesign form;
        // The combobox entry and the three parallel lists register one bind source with id {BIG}
        // pointing at the workbook.
        form.DbConnCombobox->addItem(QStringLiteral("big"));
        form.BindSourceIds << QStringLiteral("{BIG}");
        form.BindSourceValues << path;
        form.BindSourceTypes << 0;
        TJvDesignScrollBox host;
        TEditPanels empty(0, &host);
        QObject owner;
        // An empty template is loaded so that CurrentDesignPage has a page to add the field to.
        form.LoadDesign(SaveTemplateXml(&empty, &owner));
        TJvDesignSurface *surface = CurrentDesignPage->DesignPanel->Surface();
        surface->PendingClass = EditClassName();
        QWidget *edit = surface->AddNewControl();
        IQELVDataBind *bind = Supports<IQELVDataBind>(AsInterface(DesignInstanceOf(edit)));
        // The bound field must be one of the sheet's captions; 地址 is the tenth, so the combobox
        // should show it as current.
        bind->SetBindType(2);
        bind->SetBindSource(QStringLiteral("{BIG}"));
        bind->SetBindField(QStringLiteral("地址"));
        form.show();

        QElapsedTimer timer;
        timer.start();
        // Only the selection is timed; SelectionChange is what fills CBFieldCombobox from the
        // bound sheet.
        surface->SelectOnly(edit);
        surface->SelectionChange();
        const double selectMs = timer.nsecsElapsed() / 1e6;
        // The result is correct only with ten field entries, the bound field current, no message
        // box, and a full baseline read.
        const bool correct = form.CBFieldCombobox->count() == 10 && form.CBFieldCombobox->currentText() == "地址"
                             && sink.BoxTexts().isEmpty() && readRows == 100001;
        const double limit = 1.5 * readerMs;
        std::printf("%-52s %8.1f ms (limit %.1f)  %s%s\n", "selecting the bound field lists its fields", selectMs, limit,
                    selectMs <= limit ? "ok" : "TOO SLOW", correct ? "" : "  WRONG RESULT");
        if (selectMs > limit || !correct)
            ++failures;
    }
    DesignerControlList.clear();
    SetProgramFolderForTest(QString());
    return failures == 0 ? 0 : 1;
}
