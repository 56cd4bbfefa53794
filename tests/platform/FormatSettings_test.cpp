/*
 * Checks that the formatting and parsing helpers give fixed text whatever the process locale. Each
 * test runs a table of rows through one function and tags any failed assertion with the row's
 * pattern or text. The first test switches the C locale to a decimal-comma one and resets it to
 * "C" at its end.
 */
#include "FormatSettings.h"

#include <gtest/gtest.h>
#include <clocale>

TEST(FormatSettings, FormatFollowsDelphiRulesWhateverTheLocale)
{
    // If the locale is not installed, setlocale leaves the current one in place and the rows must
    // still pass.
    std::setlocale(LC_ALL, "de_DE.UTF-8");   // a decimal-comma locale, when installed
    struct Row { const char *Pattern; QVariantList Args; const char *Expected; } rows[] = {
        {"%f", {1.5}, "1.50"},                       // %f has two decimals by default
        {"%.3f", {2.0}, "2.000"},
        {"%d", {-42}, "-42"},
        {"%5d|%-5d|", {7, 7}, "    7|7    |"},
        {"%.3d", {7}, "007"},
        {"%x", {255}, "FF"},
        {"%s-%s", {QStringLiteral("a"), QStringLiteral("张")}, "a-张"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"100%%", {}, "100%"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Format(QString::fromUtf8(r.Pattern), r.Args), QString::fromUtf8(r.Expected)) << r.Pattern;
    // Later tests in the same process would otherwise run under the changed locale.
    std::setlocale(LC_ALL, "C");
}

TEST(FormatSettings, FormatDateTimePatterns)
{
    // The single-digit fields and 42 milliseconds show the zero padding that "mm", "dd", "hh",
    // "nn", "ss" and "zzz" add.
    const QDateTime t(QDate(2016, 5, 1), QTime(9, 5, 7, 42));
    struct Row { const char *Pattern; const char *Expected; } rows[] = {
        {"yyyy_mm_dd", "2016_05_01"},
        {"yyyy-mm-dd hh:nn:ss", "2016-05-01 09:05:07"},
        {"hh:mm", "09:05"},                          // "mm" after an hour means minutes
        {"yyyy/m/d", "2016-5-1"},
        {"zzz", "042"},
        {"'yyyy'yy", "yyyy16"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(r.Pattern), t), QString::fromUtf8(r.Expected)) << r.Pattern;
    EXPECT_EQ(DateToStr(t.date()), "2016-05-01");
    EXPECT_EQ(DateTimeToStr(t), "2016-05-01 09:05:07");
}

TEST(FormatSettings, NumbersReadLikeStrToIntDef)
{
    // A leading blank is accepted but a trailing one gives the default; 2147483648 overflows int,
    // so it gives the default too; the smallest int is written as -2147483647 - 1 because the
    // literal 2147483648 is not an int.
    struct Row { const char *Text; int Expected; } rows[] = {
        {"12", 12}, {"  12", 12}, {"12 ", -1}, {"-5", -5}, {"$1F", 31}, {"0x10", 16},
        {"", -1}, {"true", -1}, {"2147483648", -1}, {"-2147483648", -2147483647 - 1},
    };
    for (const Row &r : rows)
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(r.Text), -1), r.Expected) << r.Text;
    EXPECT_EQ(FloatToStr(0.1), "0.1");
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FloatToStr(-3.0), "-3");
}
