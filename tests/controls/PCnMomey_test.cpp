/*
 * Tests the money control that spells a typed amount into five read-only capital cells. The cells
 * fill from the right, with the yuan sign in the cell before the leading digit. Input is limited
 * to five unsigned digits, and out-of-range values are refused with a message. Printing yields one
 * item per cell and, when asked, one more with the figures. Cells collects the texts of all cells
 * in order.
 */
#include "CellFixture.h"

#include "MessageSink.h"

#include <QtTest/QTest>

using CnMoneyControl = CellControls;

namespace {
QStringList Cells(const TPCustomZipCodeEdit *edit)
{
    QStringList texts;
    for (int i = 0; i < edit->CellsLength(); ++i)
        texts << edit->Cells(i)->text();
    return texts;
}
} // namespace

TEST_F(CnMoneyControl, TypedAmountShowsCapitalsFromTheRight)
{
    auto *money = Make<TQelvCnMoneyEdit>("TQelvCnMoneyEdit");
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(Cells(money), QStringList(5, QString())) << "empty until the input first changes";
    EXPECT_EQ(Supports<IQELVDBStore>(money->GetDesign())->GetDbStoreFlag(), 1101);
    EXPECT_TRUE(money->Cells(0)->isReadOnly());
    // With four digits the sign takes the first cell; with five digits there is no cell left and
    // no sign shows.
    static const struct {
        const char *Typed;
        QStringList Cells;
    } Rows[] = {
        {"1234", {"￥", "壹", "贰", "叁", "肆"}},
        {"12345", {"壹", "贰", "叁", "肆", "伍"}},
        {"0", {"", "", "", "￥", "零"}},
        {"", {"", "", "", "￥", "零"}},             // a cleared input reads 0
        {"1234567", {"壹", "贰", "叁", "肆", "伍"}},   // a sixth digit never gets in
        {"-12", {"", "", "￥", "壹", "贰"}},         // nor a sign
    };
    for (const auto &row : Rows) {
        money->InputBox()->clear();
        // Keys are typed into the input box, so the input's own limits apply.
        QTest::keyClicks(money->InputBox(), row.Typed);
        EXPECT_EQ(Cells(money), row.Cells) << row.Typed;
    }
}

TEST_F(CnMoneyControl, ValueTextOutsideTheRangeIsRefused)
{
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    TQelvCnMoneyEdit money(Panel());
    money.SetValueText("88");
    EXPECT_EQ(money.GetValueText(), "88");
    // Each bad text follows a good one so the clearing is seen; each bad text adds one message,
    // three in all.
    for (const char *text : {"-1", "100000", "12.5"}) {
        money.SetValueText("88");
        money.SetValueText(text);
        EXPECT_EQ(money.InputBox()->text(), QString()) << text;
        EXPECT_EQ(Cells(&money), QStringList(5, QString())) << text;
    }
    EXPECT_EQ(sink.Requests.size(), 3u);
    money.SetValueText("99999");
    EXPECT_EQ(money.GetValueText(), "99999");
}

TEST_F(CnMoneyControl, PrintsCellsAndOnRequestTheFigures)
{
    auto *money = Make<TQelvCnMoneyEdit>("TQelvCnMoneyEdit");
    money->move(30, 40);
    QTest::keyClicks(money->InputBox(), "1234");
    EXPECT_EQ(ItemTexts(PrintItemsOf(money)), (QStringList{"￥", "壹", "贰", "叁", "肆"}));

    const QImage page = RenderedPage(CurrentPagePackage());
    for (int i = 0; i < 5; ++i) {
        const TXEdit *cell = money->Cells(i);
        // Each cell's box has to carry ink; the box is at least 18 wide and 24 high, so a narrow
        // cell still covers its character.
        EXPECT_GT(InkIn(page, QRect(money->pos() + cell->pos(), QSize(qMax(cell->width(), 18), 24))), 0) << "box " << i;
    }

    QObject *design = money->GetDesign()->GetDesignInstance();
    // BoPrintSmallMoney adds a sixth item with the typed figures; the X offset moves only the
    // printed rect, not the unrotated one, as the two checks below show.
    SetPublishedValue(design, "BoPrintSmallMoney", 1);
    SetPublishedValue(design, "PrintSmallMoneyOffSetX", 7);
    const QList<PrintItem> items = PrintItemsOf(money);
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(PrintItemText(items[5]), "1234");
    const TQelvBaseEdit *input = money->InputBox();
    EXPECT_EQ(items[5].UnrotatedRect().Left, money->x() + input->x());
    EXPECT_EQ(items[5].Rect().Left, money->x() + input->x() + 7);
}
