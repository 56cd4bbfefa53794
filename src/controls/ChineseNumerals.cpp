/*
 * Turns numbers into Chinese written forms. CnMoneyText spells an amount held in ten-thousandths
 * of a yuan, using capital digits and place units, through SpellMoney. SpellMoney first writes
 * each zero digit as a marker, then merges and drops markers before turning the rest into 零. The
 * other functions map digits, months and days through fixed tables, write cheque month and day
 * fields, and give English month names.
 */
#include "ChineseNumerals.h"

#include "ConfigIni.h"
#include "FormatSettings.h"

const QString CapitalDigitTable[10] = {
    QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"), QStringLiteral("叁"), QStringLiteral("肆"),
    QStringLiteral("伍"), QStringLiteral("陆"), QStringLiteral("柒"), QStringLiteral("捌"), QStringLiteral("玖")};

const QString LowerDigitTable[10] = {
    QStringLiteral("0"),  QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
    QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("七"), QStringLiteral("八"), QStringLiteral("九")};

const QString MonthNumeralTable[12] = {
    QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
    QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("七"), QStringLiteral("八"),
    QStringLiteral("九"), QStringLiteral("十"), QStringLiteral("十一"), QStringLiteral("十二")};

// Expands to ten literals, t十 through t十九, by joining string literals; with an empty t it gives 十
// to 十九.
#define QELV_TENS(t)                                                                                   \
    QStringLiteral(t "十"), QStringLiteral(t "十一"), QStringLiteral(t "十二"), QStringLiteral(t "十三"), \
        QStringLiteral(t "十四"), QStringLiteral(t "十五"), QStringLiteral(t "十六"),                    \
        QStringLiteral(t "十七"), QStringLiteral(t "十八"), QStringLiteral(t "十九")

// Nine single digits, five groups of ten and 六十 make 60 entries, and entry n-1 holds n. Example:
// 21 is entry 20, which is 二十一 from the 二 group.
const QString DayNumeralTable[60] = {
    QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五"),
    QStringLiteral("六"), QStringLiteral("七"), QStringLiteral("八"), QStringLiteral("九"),
    QELV_TENS(""), QELV_TENS("二"), QELV_TENS("三"), QELV_TENS("四"), QELV_TENS("五"),
    QStringLiteral("六十")};

#undef QELV_TENS

const QString EnglishMonthTable[13] = {
    QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("March"),  QStringLiteral("Apr"),
    QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"),    QStringLiteral("August"),
    QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"),    QStringLiteral("Dec"),
    QStringLiteral("Thirteen")};

const QString MoneyPlaceUnitTable[9] = {
    QStringLiteral("亿"), QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾"), QString(),
    QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾"), QStringLiteral("元")};

namespace {

// Stands for a zero digit so that runs of zeros can be merged before they become 零; CapitalDigit
// returns an empty string for it.
const QChar kZeroMarker = u'_';

// The unit of yuan place p (0 is the 元 place) for places that carry their unit only behind a digit.
QString PlaceUnit(int place)
{
    // Places 4 and 12 are handled in SpellMoney itself, so any other multiple of 4 above 0 gets
    // the 亿 entry.
    switch (place % 4) {
    case 1: return MoneyPlaceUnitTable[3];
    case 2: return MoneyPlaceUnitTable[2];
    case 3: return MoneyPlaceUnitTable[1];
    default: return place == 0 ? MoneyPlaceUnitTable[8] : MoneyPlaceUnitTable[0];
    }
}

void ReplaceUntilGone(QString &text, const QString &from, const QString &to)
{
    // One pass of QString::replace does not scan its own output: "___" becomes "__". The loop
    // therefore runs until none are left.
    while (text.contains(from))
        text.replace(from, to);
}

// Spells a non-negative yuan part and its fraction (0 to 9999). Places above 亿 follow the same
// rules as the lower ones, so amounts of 10^9 yuan and more keep every digit.
QString SpellMoney(int style, quint64 yuan, qint64 fraction)
{
    // Example: 10050000 gives yuan 1005, digits "1__5", and words 壹仟__伍元; the two markers merge
    // into one, which becomes 零, giving 壹仟零伍元.
    QString digits = QString::number(yuan);
    digits.replace(u'0', kZeroMarker);
    const int length = int(digits.size());
    const QString wan = QStringLiteral("万");
    QString words;
    for (int i = 0; i < length; ++i) {
        const int place = length - 1 - i;
        const QString capital = CapitalDigit(QString(digits[i]));
        // Example: 100000000 has 9 digits, and places 7 to 4 are all markers, so place 4 adds a
        // single marker, which is later merged and chopped, giving 壹亿元.
        if (place == 4 || place == 12) {
            // A 万 group that is all zero under a higher digit is one zero, not "万".
            const bool groupZero = length > place + 4
                && digits.mid(length - place - 4, 4) == QString(4, kZeroMarker);
            if (groupZero)
                words += kZeroMarker;
            else if (style == 1 && capital.isEmpty())
                words += QStringLiteral("万零");
            else
                words += capital + wan;
        } else if (place == 8) {
            words += capital + PlaceUnit(place);
        } else if (capital.isEmpty()) {
            if (place != 0 || fraction > 0)
                words += kZeroMarker;
        } else {
            words += capital + PlaceUnit(place);
        }
    }

    ReplaceUntilGone(words, QStringLiteral("__"), QStringLiteral("_"));
    ReplaceUntilGone(words, QStringLiteral("_万"), wan);
    ReplaceUntilGone(words, QStringLiteral("_亿"), QStringLiteral("亿"));
    ReplaceUntilGone(words, QStringLiteral("_仟"), QStringLiteral("仟"));

    const QString yuanUnit = MoneyPlaceUnitTable[8];
    const QString zero = CapitalDigitTable[0];
    if (fraction > 0) {
        // Example: 100500 (10 yuan 5 fen) gives 壹拾 plus a marker; that becomes 壹拾元 plus a marker,
        // and then 壹拾元零.
        if (words.endsWith(kZeroMarker)) {
            words.remove(kZeroMarker);
            words += yuanUnit + kZeroMarker;
        }
        words.replace(kZeroMarker, zero);
    } else {
        // Without a fraction a trailing zero is dropped, and 元 is added only when no place wrote
        // it, as when the units digit is 0.
        if (words.endsWith(kZeroMarker))
            words.chop(1);
        words.replace(kZeroMarker, zero);
        if (!words.contains(yuanUnit))
            words += yuanUnit;
    }

    // Below one fen is dropped, never rounded.
    const qint64 jiao = fraction / 1000;
    // Example: 12345 gives yuan 1 and fraction 2345, so jiao 2 and fen 3, with the 45 dropped:
    // 壹元贰角叁分.
    const qint64 fen = (fraction - jiao * 1000) / 100;
    QString tail;
    if (jiao > 0)
        tail = CapitalDigitTable[jiao] + QStringLiteral("角");
    if (fen >= 1) {
        const QString fenText = CapitalDigitTable[fen] + QStringLiteral("分");
        // With no jiao, 零 goes before the fen unless the yuan words are empty or already end in 零.
        if (jiao != 0)
            tail += fenText;
        else if (!words.isEmpty() && !words.endsWith(zero))
            tail = zero + fenText;
        else
            tail = fenText;
    }
    return words + tail;
}

} // namespace

QString CnMoneyText(int style, qint64 amount)
{
    // A negative amount is its absolute value with "负" in front (the magnitude of the lowest
    // 64-bit value still fits an unsigned number).
    if (amount < 0) {
        // Negation is done in unsigned arithmetic: for the lowest value the magnitude is 2^63,
        // which qint64 cannot hold.
        const quint64 magnitude = quint64(0) - quint64(amount);
        return QStringLiteral("负") + SpellMoney(style, magnitude / 10000, qint64(magnitude % 10000));
    }
    return SpellMoney(style, quint64(amount / 10000), amount % 10000);
}

QString GetCnMoney(int style, qint64 amount)
{
    if (amount != 0)
        TraceIfEnabled(QStringLiteral("GetCnMoney-->") + FloatToStr(double(amount) / 10000));
    return CnMoneyText(style, amount);
}

QString CapitalDigit(const QString &text)
{
    // Anything but a single ASCII digit gives an empty string; SpellMoney relies on this for its
    // markers.
    if (text.size() != 1 || text[0] < u'0' || text[0] > u'9')
        return QString();
    return CapitalDigitTable[text[0].unicode() - u'0'];
}

namespace {

QString ReplaceDigits(int value, const QString (&table)[10])
{
    QString result;
    // Characters that are not digits pass through, so -12 gives "-壹贰".
    for (QChar ch : QString::number(value))
        result += ch.isDigit() ? table[ch.unicode() - u'0'] : QString(ch);
    return result;
}

} // namespace

QString CapitalDigitsText(int value)
{
    return ReplaceDigits(value, CapitalDigitTable);
}

QString LowerDigitsText(int value)
{
    return ReplaceDigits(value, LowerDigitTable);
}

QString ChequeMonthText(int month)
{
    QString prefix;
    // Examples: 3 gives 零叁, 10 gives 零壹拾, 12 gives 壹拾贰.
    if (month / 10 <= 0)
        prefix = CapitalDigitTable[0];
    else if (month == 10)
        prefix = QStringLiteral("零壹拾");
    else
        prefix = CapitalDigitsText(month / 10) + QStringLiteral("拾");
    const QString units = month % 10 > 0 ? CapitalDigitTable[month % 10] : QString();
    return prefix + units;
}

QString ChequeDayText(int day)
{
    QString prefix;
    // Examples: 5 gives 零伍, 15 gives 壹拾伍, 20 gives 零贰拾, 10 gives 零壹拾.
    if (day / 10 <= 0) {
        prefix = CapitalDigitTable[0];
    } else {
        prefix = CapitalDigit(QString::number(day / 10));
        if (day % 10 == 0)
            prefix = CapitalDigitTable[0] + prefix;
        prefix += QStringLiteral("拾");
    }
    const QString units = day % 10 > 0 ? CapitalDigitTable[day % 10] : QString();
    return prefix + units;
}

void MonthNumeralText(int month, QString &result)
{
    // A month out of range leaves result as it was.
    if (month >= 1 && month <= 12)
        result = MonthNumeralTable[month - 1];
}

void DayNumeralText(int number, QString &result)
{
    if (number >= 1 && number <= 60)
        result = DayNumeralTable[number - 1];
}

QString EnglishMonthText(int month)
{
    // Thirteen months are accepted; any other value gives "Error!!!".
    if (month >= 1 && month <= 13)
        return EnglishMonthTable[month - 1];
    return QStringLiteral("Error!!!");
}

void ReversedCapitalDigits(int value, QString &result)
{
    // Each digit is put in front, so 123 gives 叁贰壹 ahead of whatever result already held.
    for (QChar ch : QString::number(value))
        result = CapitalDigit(QString(ch)) + result;
}
