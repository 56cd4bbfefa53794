/*
 * Table-driven checks of the Chinese numeral helpers. They cover capital-character money text for
 * amounts kept in ten-thousandths of a yuan under two zero styles, cheque day and month forms,
 * digit-by-digit renderings, English month names, and numeral day and month texts that leave the
 * output alone when out of range. A last test writes Config.ini with logging on and checks that
 * GetCnMoney traces a nonzero amount once and a zero amount not at all.
 */
#include "ChineseNumerals.h"
#include "FileLog.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct TMoneyCase {
    qint64 amount;      // ten-thousandths of a yuan
    // 0 or 1; the rows show style 1 writing 万零 where the digit after 万 is zero, e.g. 1070001200
    // (107000.12 yuan).
    int style;
    const char *text;
    // Printed with a failing row; left empty where the row only adds coverage.
    const char *rule;
};

// Reading an amount: 14095000 is 1409.5 yuan, so 1409 元 and 5 角. 156780 is 15.678 yuan, and the 8
// below one fen is dropped.
const TMoneyCase kMoneyCases[] = {
    {0, 0, "元", "nothing but the 元 unit"},
    {10000, 0, "壹元", "units place"},
    {100000, 0, "壹拾元", "trailing zero dropped"},
    {110000, 0, "壹拾壹元", ""},
    {200000, 0, "贰拾元", ""},
    {1000000, 0, "壹佰元", ""},
    {10100000, 0, "壹仟零壹拾元", "inner zero spelled"},
    {10105000, 0, "壹仟壹拾元零伍角", "zero 元 digit with a fraction drops the inner zeros"},
    {10055000, 0, "壹仟零伍元伍角", ""},
    {14095000, 0, "壹仟肆佰零玖元伍角", ""},
    {60071400, 0, "陆仟零柒元壹角肆分", ""},
    {16803200, 0, "壹仟陆佰捌拾元零叁角贰分", "zero 元 digit then jiao"},
    {1070001200, 0, "壹拾万柒仟元零壹角贰分", ""},
    {1070001200, 1, "壹拾万零柒仟元零壹角贰分", "style 1 writes 万零 for a zero 万 digit"},
    {1000000000, 0, "壹拾万元", ""},
    {1000000000, 1, "壹拾万零元", ""},
    {10005000000, 0, "壹佰万零伍佰元", ""},
    {10005000000, 1, "壹佰万零零伍佰元", ""},
    {1234567890000, 0, "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元", "all nine places"},
    {9999999999999, 0, "玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分", "largest nine-digit amount"},
    {500, 0, "元零伍分", ""},
    {5000, 0, "元零伍角", ""},
    {5500, 0, "元零伍角伍分", ""},
    {10500, 0, "壹元零伍分", "zero jiao before fen"},
    {1000500, 0, "壹佰元零伍分", ""},
    {1050500, 0, "壹佰零伍元零伍分", ""},
    {156780, 0, "壹拾伍元陆角柒分", "below one fen truncated, not rounded"},
    {99, 0, "元零", "fraction below one fen leaves the 元 zero"},
    // Mended: an all-zero 万 group under 亿 is a zero, not "万".
    {1000000000000, 0, "壹亿元", "mended: no 亿万"},
    {1000000050000, 0, "壹亿零伍元", "mended: zero 万 group is one zero"},
    {1000010000000, 0, "壹亿零壹仟元", ""},
    {1000100000000, 0, "壹亿零壹万元", "a 万 group with a digit keeps 万"},
    // Mended: yuan parts of 10^9 and more are spelled in full.
    {10000000000000, 0, "壹拾亿元", "mended: not taken modulo 10^9"},
    {10000000010000, 0, "壹拾亿零壹元", ""},
    {123456789012340000, 0, "壹拾贰万叁仟肆佰伍拾陆亿柒仟捌佰玖拾万壹仟贰佰叁拾肆元", "万亿 places"},
    {10000000000000000, 0, "壹万亿元", "万 above 亿"},
    // Mended: negative amounts carry "负".
    {-50000, 0, "负伍元", "mended: minus sign is not a zero digit"},
    {-15000, 0, "负壹元伍角", "mended: negative fraction kept"},
};

TEST(ChineseNumerals, CnMoneyTextSpellsEveryRow)
{
    for (const TMoneyCase &row : kMoneyCases)
        EXPECT_EQ(CnMoneyText(row.style, row.amount).toStdString(), row.text)
            << row.amount << " style " << row.style << ": " << row.rule;
    // The lowest 64-bit amount must not overflow when its sign is taken off.
    EXPECT_TRUE(CnMoneyText(0, std::numeric_limits<qint64>::min()).startsWith(QStringLiteral("负玖佰贰拾贰万")));
}

TEST(ChineseNumerals, ChequeDatesAndNumerals)
{
    // A null month marks values above 12, for which only the day form is checked.
    struct TRow { int value; const char *day; const char *month; };
    // Values below eleven and the round tens 20 and 30 get a leading 零: 10 is 零壹拾, but 11 is 壹拾壹.
    static const TRow kRows[] = {
        {1, "零壹", "零壹"}, {9, "零玖", "零玖"}, {10, "零壹拾", "零壹拾"}, {11, "壹拾壹", "壹拾壹"},
        {12, "壹拾贰", "壹拾贰"}, {19, "壹拾玖", nullptr}, {20, "零贰拾", nullptr}, {21, "贰拾壹", nullptr},
        {30, "零叁拾", nullptr}, {31, "叁拾壹", nullptr},
    };
    for (const TRow &row : kRows) {
        EXPECT_EQ(ChequeDayText(row.value), QString::fromUtf8(row.day)) << row.value;
        if (row.month) {
            EXPECT_EQ(ChequeMonthText(row.value), QString::fromUtf8(row.month)) << row.value;
        }
    }

    EXPECT_EQ(CapitalDigitsText(2016), QStringLiteral("贰零壹陆"));
    // The lower-case form writes zero as the ASCII digit 0, not as a Chinese character.
    EXPECT_EQ(LowerDigitsText(2016), QStringLiteral("二0一六"));
    EXPECT_EQ(LowerDigitsText(2010), QStringLiteral("二0一0"));
    EXPECT_EQ(CapitalDigit(QStringLiteral("0")), QStringLiteral("零"));
    EXPECT_EQ(CapitalDigit(QStringLiteral("9")), QStringLiteral("玖"));
    // Anything but one decimal digit, including empty text and two digits, gives an empty string.
    for (const char *other : {"_", "-", "", "12", "a"})
        EXPECT_EQ(CapitalDigit(QString::fromUtf8(other)), QString()) << other;

    EXPECT_EQ(EnglishMonthText(1), QStringLiteral("Jan"));
    // Month 13 has a name of its own, while 0 and 14 give the error text.
    EXPECT_EQ(EnglishMonthText(13), QStringLiteral("Thirteen"));
    EXPECT_EQ(EnglishMonthText(0), QStringLiteral("Error!!!"));
    EXPECT_EQ(EnglishMonthText(14), QStringLiteral("Error!!!"));

    // Out-of-range numbers leave the text as it was: months 0 and 13, days 0 and 61. The day rows
    // below go up to 60.
    QString text = QStringLiteral("keep");
    MonthNumeralText(0, text);
    MonthNumeralText(13, text);
    DayNumeralText(61, text);
    DayNumeralText(0, text);
    EXPECT_EQ(text, QStringLiteral("keep"));
    MonthNumeralText(11, text);
    EXPECT_EQ(text, QStringLiteral("十一"));
    struct TDay { int number; const char *text; };
    static const TDay kDays[] = {{1, "一"}, {10, "十"}, {15, "十五"}, {20, "二十"}, {39, "三十九"}, {59, "五十九"},
                                 {60, "六十"}};
    for (const TDay &day : kDays) {
        DayNumeralText(day.number, text);
        EXPECT_EQ(text, QString::fromUtf8(day.text)) << day.number;
    }

    QString reversed;
    // The second call keeps the earlier text and puts the reversed digits of 50, 零伍, before it.
    ReversedCapitalDigits(1234, reversed);
    EXPECT_EQ(reversed, QStringLiteral("肆叁贰壹"));
    ReversedCapitalDigits(50, reversed);
    EXPECT_EQ(reversed, QStringLiteral("零伍肆叁贰壹"));
}

TEST(ChineseNumerals, GetCnMoneyTracesWhenSwitchedOn)
{
    TTempProgramFolder folder;
    // The program folder's Config.ini with BoLog=1 switches on logging for the GetCnMoney calls
    // below.
    QFile ini(folder.File("Config.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Log]\r\nBoLog=1\r\n");
    ini.close();

    EXPECT_EQ(GetCnMoney(0, 0), QStringLiteral("元"));
    EXPECT_EQ(GetCnMoney(0, 14095000), QStringLiteral("壹仟肆佰零玖元伍角"));
    // The flush makes queued lines reach the log files before they are read.
    StartLogWriter()->Flush();

    QByteArray logged;
    // Log files may sit in subfolders of log, so every file is walked and the contents are joined.
    QDirIterator it(folder.File("log"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            logged += file.readAll();
    }
    // The traced value is the amount over 10000: 14095000 gives 1409.5.
    EXPECT_TRUE(logged.contains("  GetCnMoney-->1409.5")) << logged.constData();
    EXPECT_EQ(logged.count("GetCnMoney-->"), 1) << "a zero amount is not traced";
    StopLogWriter();
}

} // namespace
