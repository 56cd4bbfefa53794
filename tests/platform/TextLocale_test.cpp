/*
 * Checks two start-up steps that change the process environment. UseUtf8WhenLocaleIsC is expected
 * to put C.UTF-8 into a locale variable when the character locale would be C, and to leave a UTF-8
 * one alone. NameSystemTimeZoneWhenUnset is expected to fill TZ only when it is unset. Both tests
 * put back the variables they found: the fixture does this for the locale test, and the time-zone
 * test does it itself.
 */
#include "TextLocale.h"

#include <QByteArray>
#include <QList>
#include <clocale>
#include <ctime>
#include <gtest/gtest.h>
#include <langinfo.h>

namespace {

// The locale variables as a test row sets them; null leaves one unset.
struct TLocaleCase {
    const char *all, *ctype, *lang;
    // What UseUtf8WhenLocaleIsC is expected to return for the row.
    bool switched;
    const char *variable;   // where C.UTF-8 is put, for a switch
    const char *rule;
};

const TLocaleCase LocaleCases[] = {
    {"C", nullptr, "zh_CN.UTF-8", true, "LC_ALL", "LC_ALL=C outranks the rest"},
    {"POSIX", nullptr, nullptr, true, "LC_ALL", "POSIX is C"},
    {nullptr, nullptr, nullptr, true, "LC_CTYPE", "nothing configured"},
    {nullptr, nullptr, "C", true, "LC_CTYPE", "LANG=C: the other categories keep LANG"},
    {"xx_NOWHERE.UTF-8", nullptr, nullptr, true, "LC_ALL", "a locale that is not installed gives C"},
    {nullptr, "C.UTF-8", "C", false, nullptr, "characters already UTF-8"},
    {"C.UTF-8", nullptr, nullptr, false, nullptr, "C.UTF-8 everywhere"},
};

class TextLocale : public ::testing::Test {
protected:
    void TearDown() override
    {
        Restore("LC_ALL", All);
        Restore("LC_CTYPE", CType);
        Restore("LANG", Lang);
        // Reloads the locale from the restored environment, so later tests do not run in whatever
        // locale the last row left.
        std::setlocale(LC_ALL, "");
    }
    static void Restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    static QByteArray Saved(const char *name)
    {
        return qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray();
    }
    // These are read when the fixture is built, before the test body changes anything, so TearDown
    // restores the environment the test found; a null array marks a variable that was unset.
    QByteArray All = Saved("LC_ALL"), CType = Saved("LC_CTYPE"), Lang = Saved("LANG");
};

} // namespace

TEST_F(TextLocale, ACLocaleBecomesCUtf8ForTheProcessAndItsChildren)
{
    for (const TLocaleCase &row : LocaleCases) {
        SCOPED_TRACE(row.rule);
        Restore("LC_ALL", row.all);
        Restore("LC_CTYPE", row.ctype);
        Restore("LANG", row.lang);
        // Each row starts in the C locale. Rows that do not switch still expect a UTF-8 codeset
        // afterwards, so the call is expected to load the locale the environment names rather than
        // keep this one.
        std::setlocale(LC_ALL, "C");
        EXPECT_EQ(UseUtf8WhenLocaleIsC(), row.switched);
        EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
        if (row.switched) {
            EXPECT_EQ(qgetenv(row.variable), QByteArray("C.UTF-8"));
        }
        // What was set apart from the characters stays.
        EXPECT_EQ(Saved("LANG"), QByteArray(row.lang));
    }
}

TEST(TimeZone, AnUnsetZoneNamesTheSystemFileAndConvertsAlike)
{
    const QByteArray saved = qEnvironmentVariableIsSet("TZ") ? qgetenv("TZ") : QByteArray();
    // Instants across the year, so a zone with summer time shows both offsets.
    const auto localTimes = [] {
        QList<QByteArray> out;
        // Six instants about 61 days apart, each one hour and seven seconds later in the day than
        // the last.
        for (std::time_t at = 1767225600; at < 1767225600 + 366 * 86400; at += 61 * 86400 + 3607) {
            std::tm parts {};
            localtime_r(&at, &parts);
            char text[64];
            std::strftime(text, sizeof text, "%F %T %z", &parts);
            out << QByteArray(text);
        }
        return out;
    };
    qunsetenv("TZ");
    tzset();
    const QList<QByteArray> before = localTimes();
    EXPECT_TRUE(NameSystemTimeZoneWhenUnset());
    EXPECT_EQ(qgetenv("TZ"), ":/etc/localtime");
    EXPECT_EQ(localTimes(), before);

    // A TZ that is set, even to the empty string, is left as it is, and the call reports no
    // change.
    for (const char *set : {"Asia/Shanghai", ""}) {
        qputenv("TZ", set);
        EXPECT_FALSE(NameSystemTimeZoneWhenUnset()) << set;
        EXPECT_EQ(qgetenv("TZ"), QByteArray(set));
    }
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}
