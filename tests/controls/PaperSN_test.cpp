/*
 * Tests the paper serial number control: the caption it builds from a page index and count, and
 * the single print item it makes from its stored caption, which BoPrintLabel can switch off.
 */
#include "ControlsFixture.h"
#include "PrintItem.h"

namespace {

using PaperSN = ControlsFixture;

TEST_F(PaperSN, CaptionForIndexAndCount)
{
    auto *control = Make<TQelvPaperSN>("TQelvPaperSN");
    ASSERT_NE(control, nullptr);
    static const struct {
        int Index;
        int Count;
        const char *Caption;
    } Rows[] = {
        {0, 3, "(1/3)页"},
        {2, 3, "(3/3)页"},   // the index written is kept
        {1, 0, ""},          // count 0 empties the caption
    };
    for (const auto &row : Rows) {
        control->SetPaperIndex(row.Index);
        control->SetPaperCount(row.Count);
        EXPECT_EQ(control->Caption(), QString::fromUtf8(row.Caption)) << row.Index << "/" << row.Count;
    }
}

TEST_F(PaperSN, PrintsItsStoredCaptionUnlessSwitchedOff)
{
    auto *control = Make<TQelvPaperSN>("TQelvPaperSN");
    auto *design = dynamic_cast<QObject *>(control->GetDesign());
    FindPublishedProperty(design, "LableCaption")->Set(design, QStringLiteral("第一页"));
    IQELVPrintData *print = control->GetPrintData();
    ASSERT_EQ(print->GetPrintItemCount(), 1);
    const PrintItem item = print->GetPrintItem(0);
    ASSERT_FALSE(item.IsNull());
    EXPECT_EQ(PrintItemText(item), QStringLiteral("第一页"));
    FindPublishedProperty(design, "BoPrintLabel")->Set(design, 0);
    // Switched off, the control reports no items and even index 0 answers null.
    EXPECT_EQ(print->GetPrintItemCount(), 0);
    EXPECT_TRUE(print->GetPrintItem(0).IsNull());
}

} // namespace
