/*
 * Tests the currency edit that shows an amount across place cells, and the label linked to it.
 * Amounts are in units of 1/10000 yuan, so 1234500 is 12345 fen, or 123.45 yuan. The number of
 * cells follows the IsK, IsHundred, IsTenK and IsHM flags; SetMoney right-aligns the whole fen in
 * the cells; print flags decide which cells print and how; and a linked label rebuilds its text
 * whenever the edit's amount changes. Warnings go to a recording message sink so each test can
 * count them.
 */
#include "CellFixture.h"

#include "MessageSink.h"
#include "TestSupport.h"

using CurrencyControls = CellControls;

namespace {
QStringList Cells(const TPCustomZipCodeEdit *edit)
{
    QStringList texts;
    for (int i = 0; i < edit->CellsLength(); ++i)
        texts << edit->Cells(i)->text();
    return texts;
}
} // namespace

TEST_F(CurrencyControls, NewEditAndItsPlaces)
{
    auto *edit = Make<TQELVCurrencyEdit>("TQELVCurrencyEdit");
    ASSERT_NE(edit, nullptr);
    // A new edit starts with IsHM on and IsK off, which gives 11 cells.
    EXPECT_EQ(edit->CellsLength(), 11);
    QObject *design = edit->GetDesign()->GetDesignInstance();
    EXPECT_EQ(GetPublishedValue(design, "IsHM").toInt(), 1);
    EXPECT_EQ(GetPublishedValue(design, "IsK").toInt(), 0);
    static const struct {
        const char *Property;
        bool Value;
        int Cells;
    } Rows[] = {
        {"IsK", true, 6}, {"IsHundred", true, 5}, {"IsTenK", false, 5},   // false does nothing
        {"IsHM", true, 11}, {"IsHM", false, 10},                           // except IsHM: 10 cells
    };
    // The rows act on one edit in turn, so each row starts from the cells the rows before it left:
    // IsK true gives 6, IsHundred true 5, IsTenK false keeps 5, and IsHM is the only flag whose
    // false changes the count, to 10.
    for (const auto &row : Rows) {
        SetPublishedValue(design, row.Property, int(row.Value));
        EXPECT_EQ(edit->CellsLength(), row.Cells) << row.Property;
    }
    // With DesignerOpen set, CellCount follows the flag while CellsLength stays at the 10 cells
    // already built.
    DesignerOpen = true;
    SetPublishedValue(design, "IsK", 1);
    EXPECT_EQ(edit->CellCount(), 6);
    EXPECT_EQ(edit->CellsLength(), 10) << "the designer leaves the cells alone";
}

TEST_F(CurrencyControls, SetMoneyShowsWholeFenRightAligned)
{
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    TQELVCurrencyEdit edit(Panel());
    // 1234500 is 12345 fen, so the last five of the eleven cells hold 1 2 3 4 5 and the rest hold
    // a space.
    edit.SetMoney(1234500);
    EXPECT_EQ(Cells(&edit), (QStringList{" ", " ", " ", " ", " ", " ", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(edit.RoundedCellsAmount(), 1234500);
    edit.SetMoney(0);
    EXPECT_EQ(Cells(&edit).last(), "0");
    EXPECT_EQ(PrintItemsOf(&edit).size(), 0) << "without zero fill an amount of 0 prints nothing";

    // 1.006 yuan keeps 1.00, whether BoRound is on or off.
    auto *floats = Supports<IQELVExprFloatValue>(edit.GetDesign());
    // 1.006 yuan would be 10060 units; the cells keep whole fen, 100, read back as 10000 with
    // BoRound on or off.
    for (bool round : {true, false}) {
        SetPublishedValue(edit.GetDesign()->GetDesignInstance(), "BoRound", int(round));
        floats->SetFloatValue(1.006);
        EXPECT_EQ(edit.RoundedCellsAmount(), 10000);
    }
    EXPECT_TRUE(sink.Requests.empty());

    // Higher digits would be lost, a sign has no cell: refused with a warning, nothing printed.
    for (qint64 amount : {Q_INT64_C(12345678901200), Q_INT64_C(-50000)}) {
        // Each bad amount follows a good one, so the cells are seen to clear and exactly one
        // warning is counted for each refusal.
        edit.SetMoney(1234500);
        const size_t before = sink.Requests.size();
        edit.SetMoney(amount);
        EXPECT_EQ(Cells(&edit), QStringList(11, QString())) << amount;
        EXPECT_EQ(sink.Requests.size(), before + 1);
        EXPECT_EQ(edit.GetPrintData()->GetPrintItemCount(), 0);
    }
}

TEST_F(CurrencyControls, CellPrintRules)
{
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    TQELVCurrencyEdit edit(Panel());
    QObject *design = edit.GetDesign()->GetDesignInstance();
    static const struct {
        const char *Rule;
        qint64 Amount;
        const char *CellText;   // put into the cells after the amount when not null; "_" leaves a cell empty
        // Dot, Money, Zero, NoJiao and NoFen go to BoPrintDot, BoPrintMoney, BoPrintZero2,
        // BoPrintJiao and BoPrintFen, in that order.
        bool Dot, Money, Zero, NoJiao, NoFen;
        // Count includes item slots that hold nothing: in the jiao-and-fen row, 11 slots give 9
        // texts.
        int Count;
        QStringList Texts;   // texts of the items that exist, in order
    } Rows[] = {
        {"plain", 1234500, nullptr, false, false, false, false, false, 11,
         {" ", " ", " ", " ", " ", " ", "1", "2", "3", "4", "5"}},
        {"dot after the units cell", 1234500, nullptr, true, false, false, false, false, 12,
         {" ", " ", " ", " ", " ", " ", "1", "2", "3.", "4", "5"}},
        {"sign before the first digit", 1234500, nullptr, false, true, false, false, false, 11,
         {" ", " ", " ", " ", " ", "￥ ", "1", "2", "3", "4", "5"}},
        {"zero fill after the first digit", 1000500, "      1_0_5", false, false, true, false, false, 11,
         {" ", " ", " ", " ", " ", " ", "1", "0", "0", "0", "5"}},
        {"jiao and fen suppressed", 1234500, nullptr, false, false, false, true, true, 11,
         {" ", " ", " ", " ", " ", " ", "1", "2", "3"}},
        {"zero fill with nothing in the cells", 0, "          ", false, false, true, false, false, 11,
         {" ", " ", " ", " ", " ", " ", " ", " ", " ", " ", "0"}},
        // 21,474,836.48 yuan and more: still a number, so the dot is added and fen prints its digit.
        {"above the old 32-bit limit", Q_INT64_C(214748364900), nullptr, true, false, true, false, false, 12,
         {" ", "2", "1", "4", "7", "4", "8", "3", "6.", "4", "9"}},
    };
    // Every row runs on the same edit and sets all five flags, so no row inherits another row's
    // settings.
    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Rule);
        SetPublishedValue(design, "BoPrintDot", int(row.Dot));
        SetPublishedValue(design, "BoPrintMoney", int(row.Money));
        SetPublishedValue(design, "BoPrintZero2", int(row.Zero));
        SetPublishedValue(design, "BoPrintJiao", int(row.NoJiao));
        SetPublishedValue(design, "BoPrintFen", int(row.NoFen));
        edit.SetMoney(row.Amount);
        if (row.CellText) {
            // In the zero-fill row, "      1_0_5" leaves cells 7 and 9 empty after the 1, and
            // BoPrintZero2 prints them as 0.
            edit.SetZipCodeStr(QString::fromLatin1(row.CellText));
            for (int i = 0; i < edit.CellsLength(); ++i)
                if (edit.Cells(i)->text() == "_")
                    edit.Cells(i)->clear();
        }
        EXPECT_EQ(edit.GetPrintData()->GetPrintItemCount(), row.Count);
        EXPECT_EQ(ItemTexts(PrintItemsOf(&edit)), row.Texts);
    }
    EXPECT_TRUE(sink.Requests.empty());
    EXPECT_EQ(GetPublishedValue(design, "FontBold").toInt(), 1) << "BoPrintDot sets the bold font";
}

TEST_F(CurrencyControls, AmountReachesTheLinkedLabelAndThePaper)
{
    auto *edit = Make<TQELVCurrencyEdit>("TQELVCurrencyEdit");
    auto *label = Make<TQELVCurrencyLabel>("TQELVCurrencyLabel");
    ASSERT_TRUE(edit && label);
    EXPECT_EQ(label->DisplayText(), QStringLiteral("元整"));
    edit->setGeometry(20, 20, 300, 30);
    label->setGeometry(20, 100, 400, 30);
    QObject *labelDesign = label->GetDesign()->GetDesignInstance();
    // Setting DateLinkId on the label both links it to the edit and adds the label's ID to the
    // edit's LinkedIds.
    SetPublishedValue(labelDesign, "DateLinkId", edit->GetID());
    EXPECT_EQ(label->Link(), edit);
    EXPECT_EQ(GetPublishedValue(labelDesign, "QELVCurrencyEditLink").toInt(), int(TQELVCurrencyEditLink::CLOne));
    EXPECT_EQ(edit->LinkedIds, QStringList{label->GetID()});

    // The amount reaches the label as capitals at once, with no further call.
    Supports<IQELVExprFloatValue>(edit->GetDesign())->SetFloatValue(1409.5);
    EXPECT_EQ(label->DisplayText(), QStringLiteral("壹仟肆佰零玖元伍角整"));

    const PrintPackage package = CurrentPagePackage();
    ASSERT_EQ(package.Count(), 12);
    const QImage page = RenderedPage(package);
    for (int i = 0; i < edit->CellsLength(); ++i) {
        const TXEdit *cell = edit->Cells(i);
        const QRect box(edit->pos() + QPoint(cell->x(), 0), QSize(cell->width(), edit->height()));
        // 1409.5 yuan is 140950 fen, six digits, so cells 5 to 10 carry ink and cells 0 to 4 carry
        // none.
        EXPECT_EQ(InkIn(page, box) > 0, i >= 5) << "box " << i << " holds " << cell->text().toStdString();
    }
    EXPECT_GT(InkIn(page, label->geometry()), 0);

    // Typing in a cell pushes the amount again.
    edit->Cells(10)->setText("6");
    EXPECT_EQ(label->DisplayText(), QStringLiteral("壹仟肆佰零玖元伍角陆分"));
    // The label leaves the edit's list when it goes.
    delete label;
    EXPECT_TRUE(edit->LinkedIds.isEmpty());
}

TEST_F(CurrencyControls, LabelTexts)
{
    TQELVCurrencyLabel label(Panel());
    QObject *design = label.GetDesign()->GetDesignInstance();
    // The rows run in order on one label, and each row's writes stay set for the rows after it, so
    // a row lists only the options it changes.
    static const struct {
        const char *Rule;
        qint64 Amount;
        QList<QPair<const char *, QVariant>> Writes;
        QString Text;
    } Rows[] = {
        {"capitals with 整", 14095000, {}, QStringLiteral("壹仟肆佰零玖元伍角整")},
        {"fen and 整 without the forced end text", 60071400, {{"ForceShowEndText", 0}}, QStringLiteral("陆仟零柒元壹角肆分整")},
        {"fen without 整", 60071400, {{"ForceShowEndText", 1}}, QStringLiteral("陆仟零柒元壹角肆分")},
        {"figures with thousands", 123456000, {{"BoNum", 1}, {"ShowKFlag", 1}}, QStringLiteral("12,345.60")},
        {"figures with the dollar sign", 123456000, {{"ShowMoneyFlag", 1}, {"MoneyFlagType", int(CMFT_US)}},
         QStringLiteral("＄12,345.60")},
        {"shortest figures", 888885000, {{"ShowKFlag", 0}, {"ShowMoneyFlag", 0}}, QStringLiteral("88888.5")},
        {"hundreds digit", 12345600, {{"BoNum", 0}, {"BoShowSub", 1}, {"SubIndex", 2}}, QStringLiteral("贰")},
        {"a place the amount lacks", 12345600, {{"SubIndex", 5}}, QStringLiteral(" ")},
        {"jiao", 12345600, {{"SubIndex", -2}}, QStringLiteral("伍")},
        {"fen", 12345600, {{"SubIndex", -1}}, QStringLiteral("陆")},
        {"zero jiao", 12340500, {{"SubIndex", -2}}, QStringLiteral("零")},
        {"prefix and suffix", 12345600, {{"SubIndex", 2}, {"StarStr", "("}, {"EndStr", ")"}}, QStringLiteral("(贰)")},
    };
    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Rule);
        for (const auto &write : row.Writes)
            SetPublishedValue(design, write.first, write.second);
        // SetMomey takes the edit's units: 14095000 is 1409.5 yuan.
        label.SetMomey(row.Amount);
        EXPECT_EQ(label.DisplayText(), row.Text);
    }
    // Options that do not rebuild wait for the next amount.
    SetPublishedValue(design, "BoShowSub", 0);
    label.SetMomey(10000);
    const QString before = label.DisplayText();
    SetPublishedValue(design, "BoNum", 1);
    SetPublishedValue(design, "StarStr", "<");
    EXPECT_EQ(label.DisplayText(), before);
    // The print item carries the text as it is shown, not one rebuilt with the newer options.
    const PrintItem item = label.GetPrintData()->GetPrintItem(0);
    EXPECT_EQ(PrintItemText(item), before);
}
