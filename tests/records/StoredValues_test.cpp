/*
 * Pins down the stored-value helpers: how a designer's store flag maps to a table column, each
 * column's text length, which flags count as recipient or sender values, the caption table's
 * agreement with the column rule, and the one balloon hint the program shares. Most tests are
 * tables whose rows carry the expected value and, where given, the rule printed on failure. Flags
 * expands inclusive ranges so expected sets read like the rules. Only the balloon test touches
 * shared state: the hint widget outlives each call and is reused.
 */
#include "StoredValues.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

namespace {

// The flag sets as the waybill column rules name them, written out flag by flag.
std::set<int> Flags(std::initializer_list<std::pair<int, int>> ranges)
{
    // Both ends of each pair are included, so {60, 63} adds 60, 61, 62 and 63; a pair with first
    // above last adds nothing, and overlapping pairs collapse in the set.
    std::set<int> flags;
    for (const auto &[first, last] : ranges)
        for (int flag = first; flag <= last; ++flag)
            flags.insert(flag);
    return flags;
}

} // namespace

TEST(StoredValues, StoreFlagToColumn)
{
    static const struct {
        int Flag;
        int Column;
        const char *Rule;
    } rows[] = {
        {1001, 1, "above 1000: flag - 1000"},
        {1000, 1000, "1000 itself is not above 1000"},
        {1100, 100, "freight"},
        {1109, 109, "total and rate share one column"},
        {1120, 120, "fuel surcharge"},
        {100, 100, "below the sender range"},
        {101, 16, "sender name"},
        {102, 17, "sender city"},
        {103, 18, "sender telephone"},
        {104, 19, "sender address"},
        {105, 20, "sender company"},
        {106, 21, "sender zip"},
        {107, 0, "customer number"},
        {108, 108, "own number again"},
        {31, 31, "waybill number"},
        {130, 130, "sub-waybill number"},
        {1, 1, "recipient company"},
        {0, 0, "not stored: callers test the flag first"},
        {-1, -1, "not stored"},
    };
    // A failure prints the flag and its rule, for example "1109: total and rate share one column".
    for (const auto &row : rows)
        EXPECT_EQ(StoreFlagToColumn(row.Flag), row.Column) << row.Flag << ": " << row.Rule;
}

TEST(StoredValues, ColumnTextLength)
{
    static const struct {
        int Column;
        int Length;
    } rows[] = {{-1, 30}, {0, 100}, {3, 100}, {4, 300}, {5, 100}, {18, 100}, {19, 300}, {20, 100},
                {29, 100}, {31, 100}, {32, 30}, {36, 30}, {109, 30}, {130, 30}, {-1000, 30}};
    // Only columns 4 and 19 expect 300; 0 to 31 otherwise expect 100, and -1, 32 and above, and
    // negatives expect 30.
    for (const auto &row : rows)
        EXPECT_EQ(ColumnTextLength(row.Column), row.Length) << row.Column;
}

TEST(StoredValues, RecipientAndSenderFlagSets)
{
    const std::set<int> recipientKey{2, 3, 4, 6, 7, 14};
    const std::set<int> recipient = Flags({{1, 7}, {14, 15}, {33, 35}, {79, 79}});
    const std::set<int> sender = Flags({{23, 23}, {60, 63}, {65, 65}, {80, 80}, {101, 107}, {114, 114}});
    // Every flag the designer can give, every range boundary, and the mapped sender columns 16..21.
    for (int flag = -2; flag <= 1200; ++flag) {
        // Comparing with count() == 1 makes every flag outside a set expected false, so the loop
        // checks absence as well as membership; the recipient key flags all lie inside the
        // recipient set.
        EXPECT_EQ(IsRecipientKeyFlag(flag), recipientKey.count(flag) == 1) << flag;
        EXPECT_EQ(IsRecipientFlag(flag), recipient.count(flag) == 1) << flag;
        EXPECT_EQ(IsSenderFlag(flag), sender.count(flag) == 1) << flag;
    }
    // Columns 16..21 hold the sender but their numbers are not sender flags.
    EXPECT_FALSE(IsSenderFlag(16));
    EXPECT_FALSE(IsRecipientFlag(16));
}

TEST(StoredValues, CaptionTableMatchesTheColumnRule)
{
    const std::set<int> expectedFlags =
        Flags({{0, 8}, {14, 15}, {22, 26}, {31, 31}, {33, 46}, {49, 50}, {60, 73}, {78, 82}, {90, 95}, {101, 107},
               {110, 114}, {130, 130}, {1100, 1109}, {1120, 1120}});
    std::set<int> flags;
    for (int i = 0; i < StoreFlagCaptionCount; ++i) {
        const TStoreFlagCaption &row = StoreFlagCaptions[i];
        flags.insert(row.Flag);
        EXPECT_FALSE(QString::fromUtf8(row.Caption).isEmpty()) << row.Flag;
        // Flag 0 is kept apart because its row must say -1 while StoreFlagToColumn(0) gives 0.
        if (row.Flag >= 1)
            EXPECT_EQ(row.Column, StoreFlagToColumn(row.Flag)) << row.Flag;
        else
            EXPECT_EQ(row.Column, -1) << "flag 0 stores nothing";
        // Flag 31 is the only caption the designer does not offer.
        EXPECT_EQ(row.OfferedByDesigner, row.Flag != 31) << row.Flag;
        EXPECT_NE(row.Flag, 29) << "column 29 holds the key";
        EXPECT_NE(row.Flag, 30) << "column 30 holds the title";
    }
    // The set ignores repeats, so flags with several captions (24, 1109) count once here; the
    // caption list below checks each of their texts.
    EXPECT_EQ(flags, expectedFlags);

    static const struct {
        int Flag;
        const char *Caption;
    } captions[] = {{0, "无"}, {24, "件数"}, {24, "预付金额"}, {1109, "总金额"}, {1109, "费率"},
                    {101, "寄件人名称"}, {107, "客户编号"}, {1120, "燃油附加费"}, {68, "返优惠券 | 礼品券"},
                    {31, "快递单号"}, {79, "收件人--镇/乡"}};
    for (const auto &expected : captions) {
        bool found = false;
        for (int i = 0; i < StoreFlagCaptionCount; ++i)
            found |= StoreFlagCaptions[i].Flag == expected.Flag
                && QString::fromUtf8(StoreFlagCaptions[i].Caption) == QString::fromUtf8(expected.Caption);
        EXPECT_TRUE(found) << expected.Flag << " " << expected.Caption;
    }
    // For a flag with several rows the first in table order wins; a flag absent from the table
    // gives an empty caption.
    EXPECT_EQ(StoreFlagCaption(24), "件数") << "the first caption of a shared flag";
    EXPECT_EQ(StoreFlagCaption(29), "");
}

TEST(StoredValues, OneBalloonHintForTheWholeProgram)
{
    QLineEdit edit;
    edit.resize(120, 24);
    ShowBalloonHint(&edit, "请输入数字", "提示");
    TBalloonHint *balloon = BalloonHint();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_EQ(balloon->HeaderLabel->text(), "提示");
    EXPECT_EQ(balloon->HintLabel->text(), "请输入数字");
    EXPECT_TRUE(balloon->HideTimer->isActive());
    EXPECT_TRUE(balloon->HideTimer->isSingleShot());
    // The hide timer is single-shot at 5000 ms, so the balloon hides itself once.
    EXPECT_EQ(balloon->HideTimer->interval(), 5000);

    ShowBalloonHint(&edit, "第二条", "");
    EXPECT_EQ(BalloonHint(), balloon) << "created once, reused";
    EXPECT_EQ(balloon->HintLabel->text(), "第二条");
    // An empty header hides the header label; isVisibleTo checks it against the balloon itself.
    EXPECT_FALSE(balloon->HeaderLabel->isVisibleTo(balloon));
}
