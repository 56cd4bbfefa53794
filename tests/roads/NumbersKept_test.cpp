#include "DesignedControls.h"
#include "Main.h"
#include "PrintControls.h"
#include "QELVInterface.h"
#include "SpoolerSteps.h"

#include <gtest/gtest.h>

// A printed page's number is the user's for good: once the scheduler took the page, no give-back
// reaches it, however many come after. The run's pages are printed and refused on the tests' own
// scheduler; what counts is the next number Config.ini keeps.

namespace {

// Every number control of the page, as the print routine walks them.
QList<IQelvAutoValue *> NumberControls()
{
    QList<IQelvAutoValue *> numbers;
    for (const QPointer<QWidget> &control : ControlList()) {
        auto *element = dynamic_cast<IQELVElment *>(control.data());
        IQELVDesign *design = element ? element->GetDesign() : nullptr;
        if (auto *number = design ? Supports<IQelvAutoValue>(design) : nullptr)
            numbers << number;
    }
    return numbers;
}

} // namespace

// "快速连续打印" over four rows: the scheduler takes the first two pages, then refuses the third,
// which stops the run. The refused page gives its number back; the printed ones stay handed out,
// even to give-backs beyond that of the refused page (a number on paper is never handed out again).
TEST(NumbersKept, APrintedPageIsOutOfEveryGiveBacksReach)
{
    TSpoolerRoad road(4);
    ASSERT_TRUE(road.Start());
    const QString queue = TPrivateCups::PdfQueue;
    road.PrintRun([&](int pause) {
        if (pause == 2) {
            ASSERT_TRUE(road.Cups.WaitForCompletedJobs(queue, 2));
            ASSERT_TRUE(road.Cups.RejectJobs(queue));
        }
    });
    EXPECT_EQ(road.Failures.size(), 1) << road.Failures.join('|').toStdString();
    const QStringList next{QString::number(BatchFirstNumber + 2)};
    EXPECT_EQ(road.Numbers(), next);

    const QList<IQelvAutoValue *> numbers = NumberControls();
    ASSERT_FALSE(numbers.isEmpty());
    for (int giveBack = 0; giveBack < 2; ++giveBack)
        for (IQelvAutoValue *number : numbers)
            number->GiveBackAutoValue();
    EXPECT_EQ(road.Numbers(), next) << "a printed page's number was handed back";
    EXPECT_EQ(qobject_cast<TQelvLetterSN *>(BatchWaybillNumber())->text(), next[0]);

    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Numbers, (QStringList{QString::number(BatchFirstNumber), QString::number(BatchFirstNumber + 1)}));
}
