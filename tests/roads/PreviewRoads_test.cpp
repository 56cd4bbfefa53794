#include "BatchSteps.h"
#include "Main.h"
#include "OutsideReaders.h"
#include "PrintPreview.h"
#include "PrintService.h"
#include "PrinterDevice.h"
#include "RoadSteps.h"
#include "SpoolerSteps.h"
#include "XStandard.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <gtest/gtest.h>

// "预览" on a page bound to workbook rows, with "打印后数据自动移向下一行" ticked: a preview prints
// nothing, so it leaves the row, the numbers and the history as they were; the next "打印" prints the
// row the user looked at under the number meant for it. With the print service silent, "预览" says
// so within the bound and opens no preview.

namespace {

constexpr qint64 BoundMs = (PrintServiceSilenceSeconds + 5) * 1000LL;

// "预览" on the ribbon page "打印"; the preview windows' pages (-1 when none opened) and the boxes' texts.
struct TPreviewSeen {
    int Pages = -1;
    QStringList Told;
    qint64 ToldMs = -1;
};

TPreviewSeen RoadPreview(TRoadProgram &program)
{
    TPreviewSeen seen;
    QElapsedTimer clock;
    const auto answer = [&](QWidget *window) {
        if (auto *preview = dynamic_cast<TFrmPrintPreview *>(window)) {
            seen.Pages = int(preview->PagePictures.size());
        } else if (auto *box = qobject_cast<QMessageBox *>(window)) {
            seen.Told << box->text();
            seen.ToldMs = clock.elapsed();
        } else {
            ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
        }
        CloseModalWindow(window);
    };
    // A box and then a preview at most.
    auto first = AnswerNextModal(answer);
    auto second = AnswerNextModal(answer);
    clock.start();
    EXPECT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("预览")));
    EXPECT_TRUE(first->Wait(QStringLiteral("the preview"), int(BoundMs)));
    return seen;
}

} // namespace

TEST(PreviewRoads, APreviewMovesNothingAndASilentServiceIsTold)
{
    TSpoolerRoad road(4);
    ASSERT_TRUE(road.Start());
    const QString queue = TPrivateCups::PdfQueue;
    ASSERT_TRUE(SetChecked(road.Program.Window()->NextRecordCheck));

    for (int preview = 0; preview < 2; ++preview) {
        SCOPED_TRACE(preview);
        const TPreviewSeen seen = RoadPreview(road.Program);
        EXPECT_EQ(seen.Pages, 1);
        EXPECT_TRUE(seen.Told.isEmpty()) << seen.Told.join('|').toStdString();
    }

    // The service stops answering: the preview's printer gets no list.
    ASSERT_TRUE(road.Cups.Freeze());
    const TPreviewSeen silent = RoadPreview(road.Program);
    ASSERT_TRUE(road.Cups.Thaw());
    EXPECT_EQ(silent.Pages, -1) << "a preview opened";
    ASSERT_EQ(silent.Told.size(), 1) << silent.Told.join('|').toStdString();
    EXPECT_TRUE(silent.Told.first().contains(SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, QString(), QString())))
        << silent.Told.first().toStdString();
    EXPECT_LE(silent.ToldMs, BoundMs);
    EXPECT_TRUE(road.NextNumberIsFirst()) << road.Numbers().join(',').toStdString();

    // The first row's parcel on paper; its history row holds it under the first number.
    ASSERT_TRUE(road.PrintFirstWaybill());
    const QString text = PdfText(road.Cups.DevicePdf());
    EXPECT_TRUE(text.contains(BatchRecipientName(1))) << text.toStdString();
    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Pages, 1);
    EXPECT_EQ(history.Numbers, QStringList{QString::number(BatchFirstNumber)});
    EXPECT_EQ(history.Names, QStringList{BatchRecipientName(1)});
}
