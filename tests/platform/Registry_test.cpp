#include "CodePage.h"
#include "FileReplace.h"
#include "IniFile.h"
#include "SystemInfo.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <future>
#include <optional>
#include <gtest/gtest.h>

// Every value the stand-in writes reads back as written, whatever quotes or blanks it holds.
TEST(Registry, ValuesReadBackAsWritten)
{
    static const struct {
        const char *Value;
        const char *Rule;
    } rows[] = {
        {"\"/opt/qelv/QelvFileImports.exe\" \"%0\"", "a command line that begins and ends with a quote"},
        {"\"/opt/qelv/QelvFileImports.exe\",0", "a quote at the start only"},
        {"\"quoted\"", "one pair of outer double quotes"},
        {"'single'", "one pair of outer single quotes"},
        {"  blanks around  ", "blanks at both ends"},
        {"\"", "a lone quote"},
        {"", "empty"},
        {"a=b;c", "signs of the INI syntax inside"},
        {"Kivra软件模板", "Chinese text"},
        {"L2hvbWUvdXNlci9Rb\r\nWx2TGV0dGVy\nend\r", "line breaks, as a base64 text has every 76 characters"},
        {"C:\\new\\r\\", "backslashes, also before the letters of an escape and at the end"},
    };
    const QString key = QStringLiteral("Software\\QelvTest\\RoundTrip");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Rule);
        const QString value = QString::fromUtf8(row.Value);
        Registry::WriteString(key, QStringLiteral("Value"), value);
        EXPECT_EQ(Registry::ReadString(key, QStringLiteral("Value"), QStringLiteral("missing")).toStdString(),
                  value.toStdString());
    }
}

// Values in the file from before, written without quotes, read as they always did.
TEST(Registry, UnquotedStoredValuesReadAsBefore)
{
    TIniFile store(Registry::FileName());
    store.WriteString(QStringLiteral("Software\\QelvTest\\Older"), QStringLiteral("Plain"), QStringLiteral("  text  "));
    EXPECT_EQ(Registry::ReadString(QStringLiteral("Software\\QelvTest\\Older"), QStringLiteral("Plain")).toStdString(),
              "text");
}

// A store that exists but cannot be read gives the default, told once with the store's name and the
// reason, and the caller that watches sees it.
TEST(Registry, AReadThatFailsGivesTheDefaultAndIsToldOnce)
{
    static QStringList told;
    SetIniFailureReporter([](TIniFailure failure, const QString &fileName, const QString &reason) {
        told << QStringLiteral("%1 %2: %3").arg(int(failure)).arg(fileName, reason);
    });
    const QString key = QStringLiteral("Software\\QelvTest\\Unreadable");
    Registry::WriteString(key, QStringLiteral("Value"), QStringLiteral("stored"));
    for (const int error : {EIO, EMFILE, EACCES}) {
        SCOPED_TRACE(error);
        told.clear();
        SetFileReadFault([error](const QString &fileName) { return fileName == Registry::FileName() ? error : 0; });
        TIniReadFailures failures;
        EXPECT_EQ(Registry::ReadString(key, QStringLiteral("Value"), QStringLiteral("default")), QStringLiteral("default"));
        SetFileReadFault(nullptr);
        EXPECT_TRUE(failures.Any());
        EXPECT_EQ(told, QStringList{QStringLiteral("%1 %2: %3").arg(int(TIniFailure::Read)).arg(Registry::FileName(),
                                                                    QString::fromLocal8Bit(std::strerror(error)))});
    }
    EXPECT_EQ(Registry::ReadString(key, QStringLiteral("Value")), QStringLiteral("stored"));
    SetIniFailureReporter(nullptr);
}

namespace {
QString RegistryFileText()
{
    QFile file(Registry::FileName());
    return file.open(QIODevice::ReadOnly) ? FromCodePage(file.readAll()) : QString();
}

qsizetype LineCount(const QString &text)
{
    return text.count(QLatin1Char('\n'));
}
} // namespace

// Keys, names and values of any text read back exactly, also after the file is read again, and a
// second write of the same key and name changes its one line instead of adding another.
TEST(Registry, KeysNamesAndValuesOfAnyTextRoundTrip)
{
    static const struct {
        const char *Key;
        const char *Name;
        const char *Value;
        const char *Rule;
    } rows[] = {
        {"Software\\QelvTest\\Names", "a=b", "v", "\"=\" in a name"},
        {"Software\\QelvTest\\Names", "[运单]_12", "231000,127000", "a name starting with \"[\""},
        {"Software\\QelvTest\\Names", ";note", "v", "a name starting with \";\""},
        {"Software\\QelvTest\\Names", "  padded  ", "v", "blanks at both ends of a name"},
        {"Software\\QelvTest\\Names", "two\r\nlines\n", "v", "line breaks in a name"},
        {"Software\\QelvTest\\Names", "", "default value", "an empty name"},
        {"Software\\QelvTest\\Names", "한국어😀", "v", "a name outside the code page"},
        {"Software\\QelvTest\\Names", "\"quoted\"", "v", "a name in quotes"},
        {"Software\\QelvTest\\Names", "\"a=b\"", "v", "a name in quotes that looks like an escaped one"},
        {"Software\\QelvTest\\Names", "C:\\u0041\\", "v", "backslashes and the letters of an escape in a name"},
        {"Software\\QelvTest\\Names", "tab\there", "v", "a tab in a name"},
        {"Software\\QelvTest\\a]b", "Name", "v", "\"]\" in a key"},
        {"Software\\QelvTest\\한]", "Name", "v", "a key outside the code page"},
        {" Software\\QelvTest\\Blank ", "Name", "v", "blanks at both ends of a key"},
        {"Software\\QelvTest\\Values", "Wide", "한국어😀 and 汉字", "a value outside the code page"},
        {"Software\\QelvTest\\Values", "Control", "a\x01" "b\tc", "control characters in a value"},
        {"Software\\QelvTest\\Values", "Escape", "\\u0041\\uZZZZ\\u00", "the letters of an escape in a value"},
    };
    const auto write = [&](const QString &suffix) {
        for (const auto &row : rows)
            Registry::WriteString(QString::fromUtf8(row.Key), QString::fromUtf8(row.Name), QString::fromUtf8(row.Value) + suffix);
    };
    write(QString());
    const qsizetype lines = LineCount(RegistryFileText());
    write(QStringLiteral(" again"));
    EXPECT_EQ(LineCount(RegistryFileText()), lines) << "a rewrite changes lines, it adds none";
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Rule);
        const QString key = QString::fromUtf8(row.Key), name = QString::fromUtf8(row.Name);
        EXPECT_TRUE(Registry::KeyExists(key));
        EXPECT_TRUE(Registry::ValueExists(key, name));
        EXPECT_EQ(Registry::ReadString(key, name, QStringLiteral("missing")).toStdString(),
                  std::string(row.Value) + " again");
    }
    // Names compare without case, as the registry's do, escaped or not.
    EXPECT_EQ(Registry::ReadString(QStringLiteral("SOFTWARE\\QELVTEST\\A]B"), QStringLiteral("name")), QStringLiteral("v again"));
    EXPECT_EQ(Registry::ReadString(QStringLiteral("Software\\QelvTest\\Names"), QStringLiteral("A=B")), QStringLiteral("v again"));
    EXPECT_FALSE(Registry::ValueExists(QStringLiteral("Software\\QelvTest\\Names"), QStringLiteral("a")));
    EXPECT_FALSE(Registry::KeyExists(QStringLiteral("Software\\QelvTest\\a")));
    for (const auto &row : rows)
        Registry::DeleteValue(QString::fromUtf8(row.Key), QString::fromUtf8(row.Name));
    for (const auto &row : rows)
        EXPECT_FALSE(Registry::ValueExists(QString::fromUtf8(row.Key), QString::fromUtf8(row.Name))) << row.Rule;
}

// A file the stand-in wrote before names were escaped reads as it did, and writing the same values
// again leaves it as it is.
TEST(Registry, FilesWrittenBeforeReadAsBefore)
{
    static const struct {
        const char *Key;
        const char *Name;
        const char *Stored;   // the text after "=", as the stand-in wrote it then
        const char *Value;
    } rows[] = {
        {"Software\\QelvLetter\\PrinterForms\\PDF_Queue", "中通运单_12", "\"231000,127000,0,0,231000,127000\"",
         "231000,127000,0,0,231000,127000"},
        {"Software\\QelvLetter\\PrinterForms", "PDF_Queue", "\"中通运单_12\t顺丰_3\"", "中通运单_12\t顺丰_3"},
        {"Software\\Classes\\QelvFile\\shell\\open\\command", "@", "\"\"/opt/qelv/QelvFileImports.exe\" \"%0\"\"",
         "\"/opt/qelv/QelvFileImports.exe\" \"%0\""},
        {"Software\\QelvTest\\Older", "Qelv_1234", "\"L2hvbWUv\\r\\nUWVsdg==\\\\\"", "L2hvbWUv\r\nUWVsdg==\\"},
        {"Software\\QelvTest\\Older", "Plain", "  text  ", "text"},
    };
    TIniFile store(Registry::FileName());
    for (const auto &row : rows)
        store.WriteString(QString::fromUtf8(row.Key), QString::fromUtf8(row.Name), QString::fromUtf8(row.Stored));
    const QString before = RegistryFileText();
    for (const auto &row : rows)
        EXPECT_EQ(Registry::ReadString(QString::fromUtf8(row.Key), QString::fromUtf8(row.Name)).toStdString(), row.Value)
            << row.Name;
    for (const auto &row : rows)
        if (QByteArray(row.Stored).startsWith('"'))
            Registry::WriteString(QString::fromUtf8(row.Key), QString::fromUtf8(row.Name), QString::fromUtf8(row.Value));
    EXPECT_EQ(RegistryFileText().toStdString(), before.toStdString());
}

// A batch's writes reach the file together when it ends, as the same writes one by one would
// leave it; meanwhile reads on the thread see them.
TEST(Registry, BatchedWritesReachTheFileTogether)
{
    const QString key = QStringLiteral("Software\\QelvTest\\Batch");
    const auto fileText = [] {
        QFile file(Registry::FileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = fileText();
    {
        Registry::TWriteBatch batch;
        Registry::CreateKey(key);
        Registry::WriteString(key, QStringLiteral("Name"), QStringLiteral(" a \"b\" "));
        {
            Registry::TWriteBatch inner;
            Registry::WriteStrings({{QStringLiteral("Software\\QelvTest\\Batch2"), QStringLiteral("@"), QStringLiteral("v")}});
        }
        EXPECT_TRUE(Registry::KeyExists(key));
        EXPECT_TRUE(Registry::ValueExists(key, QStringLiteral("Name")));
        EXPECT_EQ(Registry::ReadString(key, QStringLiteral("Name")), QStringLiteral(" a \"b\" "));
        EXPECT_EQ(Registry::ReadString(key, QStringLiteral("@key")), QStringLiteral("1"));
        EXPECT_EQ(fileText(), before) << "nothing written before the batch ends";
    }
    const QByteArray after = fileText().replace("\r\n", "\n");
    EXPECT_TRUE(after.endsWith("[Software\\QelvTest\\Batch]\n@key=1\nName=\" a \"b\" \"\n[Software\\QelvTest\\Batch2]\n@=\"v\"\n"))
        << after.toStdString();
    EXPECT_EQ(Registry::ReadString(key, QStringLiteral("Name")), QStringLiteral(" a \"b\" "));
}

// Another thread's write made while a batch lives lands after the batch's values, never under them:
// the batch holds the older value, so the other thread's must be what the store keeps.
TEST(Registry, AnotherThreadsWriteDuringABatchIsNotOverwritten)
{
    const QString key = QStringLiteral("Software\\QelvTest\\Threads");
    const QString name = QStringLiteral("Value");
    std::future<void> other;
    {
        Registry::TWriteBatch batch;
        Registry::WriteString(key, name, QStringLiteral("batch"));
        other = std::async(std::launch::async, [&] { Registry::WriteString(key, name, QStringLiteral("other thread")); });
        // The other thread's write waits for the batch; without that it is done at once.
        other.wait_for(std::chrono::milliseconds(200));
    }
    other.get();
    EXPECT_EQ(Registry::ReadString(key, name), QStringLiteral("other thread"));
    EXPECT_EQ(TIniFile(Registry::FileName()).ReadString(key, name, QString()), QStringLiteral("other thread"));
}

// Keys and names that differ in case alone name one value, whichever of the two the code page holds,
// in the file and inside a write batch: a second write changes the first one's line.
TEST(Registry, NamesDifferingInCaseAloneNameOneValue)
{
    static const struct {
        const char *Written;
        const char *Asked;
        const char *Rule;
    } rows[] = {
        {"É", "é", "a capital outside the code page, its small letter inside"},
        {"ā", "Ā", "a small letter inside the code page, its capital outside"},
        {"\u212A", "k", "the Kelvin sign and k"},
        {"ſ", "S", "the long s and S"},
        {"ς", "Σ", "the final sigma and the capital sigma"},
        {"Ⅺ", "ⅺ", "a capital inside the code page whose small letter is outside"},
        {"a=É", "A=é", "a name quoted for its \"=\""},
    };
    for (const bool batched : {false, true}) {
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(row.Rule) + (batched ? ", in a batch" : ""));
            const QString written = QString::fromUtf8(row.Written), asked = QString::fromUtf8(row.Asked);
            const QString prefix = batched ? QStringLiteral("Software\\QelvTest\\CaseBatch\\") : QStringLiteral("Software\\QelvTest\\Case\\");
            const qsizetype lines = LineCount(RegistryFileText());
            {
                std::optional<Registry::TWriteBatch> batch;
                if (batched)
                    batch.emplace();
                Registry::WriteString(prefix + written, written, QStringLiteral("first"));
                Registry::WriteString(prefix + asked, asked, QStringLiteral("second"));
                EXPECT_TRUE(Registry::KeyExists(prefix + asked));
                EXPECT_TRUE(Registry::ValueExists(prefix + written, asked));
                EXPECT_EQ(Registry::ReadString(prefix + written, written).toStdString(), "second");
            }
            EXPECT_EQ(Registry::ReadString(prefix + asked, written).toStdString(), "second");
            EXPECT_EQ(LineCount(RegistryFileText()), lines + 2) << "one key line and one value line";
            Registry::DeleteValue(prefix + written, asked);
            EXPECT_FALSE(Registry::ValueExists(prefix + asked, written));
        }
    }
}

// A name or key an earlier build stored in another spelling (as it stood, or quoted unfolded) is
// found under either case of the name, a write changes its line instead of adding one, and a delete
// removes it.
TEST(Registry, NamesStoredByAnEarlierBuildAreFoundEitherWay)
{
    static const struct {
        const char *Key;
        const char *Stored;   // the name as the file holds it
        const char *Written;
        const char *Asked;
        const char *Rule;
    } rows[] = {
        {"Software\\QelvTest\\Earlier", "Ⅺ", "Ⅺ", "ⅺ", "a capital kept as it stood, its small letter outside the code page"},
        {"Software\\QelvTest\\Earlier", "中通Ⅻ号", "中通ⅻ号", "中通Ⅻ号", "the same inside a Chinese name"},
        {"Software\\QelvTest\\Earlier", "\"Ⅺ\\u003D1\"", "Ⅺ=1", "ⅺ=1", "a name quoted for its \"=\", not folded"},
        {"Software\\QelvTest\\Earlier", "\"\\u00C9\"", "É", "é", "a capital outside the code page, quoted as it stood"},
        {"Software\\QelvTest\\Earlier", "\"\\u00C9\\u003D\"", "É=", "é=", "the same with an \"=\""},
        {"Software\\QelvTest\\EarlierⅪ", "Name", "Name", "Name", "a key with Ⅺ kept as it stood"},
    };
    TIniFile store(Registry::FileName());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Rule);
        const QString key = QString::fromUtf8(row.Key), written = QString::fromUtf8(row.Written),
                      asked = QString::fromUtf8(row.Asked);
        const QString folded = key.toCaseFolded();   // a key the way it is asked for another time
        store.WriteString(key, QString::fromUtf8(row.Stored), QStringLiteral("\"earlier\""));
        EXPECT_TRUE(Registry::KeyExists(folded));
        EXPECT_TRUE(Registry::ValueExists(key, written));
        EXPECT_EQ(Registry::ReadString(key, written).toStdString(), "earlier");
        EXPECT_EQ(Registry::ReadString(folded, asked).toStdString(), "earlier");
        const qsizetype lines = LineCount(RegistryFileText());
        Registry::WriteString(folded, asked, QStringLiteral("later"));
        {
            Registry::TWriteBatch batch;
            Registry::WriteString(key, written, QStringLiteral("batched"));
        }
        EXPECT_EQ(LineCount(RegistryFileText()), lines) << "the earlier line is changed, none added";
        EXPECT_EQ(Registry::ReadString(key, asked).toStdString(), "batched");
        Registry::DeleteValue(key, asked);
        EXPECT_FALSE(Registry::ValueExists(key, written));
    }
    // Both spellings in one file: this build's is read, and a delete leaves neither.
    const QString key = QStringLiteral("Software\\QelvTest\\Earlier");
    store.WriteString(key, QStringLiteral("Ⅺ"), QStringLiteral("\"earlier\""));
    store.WriteString(key, QStringLiteral("\"\\u217A\""), QStringLiteral("\"later\""));
    EXPECT_EQ(Registry::ReadString(key, QStringLiteral("Ⅺ")).toStdString(), "later");
    Registry::DeleteValue(key, QStringLiteral("Ⅺ"));
    EXPECT_FALSE(Registry::ValueExists(key, QStringLiteral("ⅺ")));
}

namespace {
// A registry file's text from a row: lines apart by "|", each ended by CR LF, in the code page.
QByteArray RegistryFileBytes(const char *lines)
{
    QString text;
    for (const QString &line : QString::fromUtf8(lines).split(QLatin1Char('|')))
        text += line + QStringLiteral("\r\n");
    return ToCodePage(text);
}

QByteArray RegistryFileBytes()
{
    QFile file(Registry::FileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SetRegistryFileBytes(const QByteArray &bytes)
{
    QFile file(Registry::FileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

std::string Readable(const QByteArray &bytes)
{
    return FromCodePage(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("|")).toStdString();
}
} // namespace

// Files as earlier builds left them: one build kept names as they stood and quoted the others
// unfolded ("\u017F" for ſ, "\u212A" for the Kelvin sign, [Ⅺ] as it stands), the next stored the
// folded form (s, k, ["\u217A"] for ⅺ, which the code page lacks). Every spelling whose meaning folds
// to the name's is that name: a read finds it, from either side of the folding, in any of the key's
// sections (the last line in the file, the one written last, when two hold the name); a write
// changes that line in place and drops the others; a delete drops them all, so no older value comes
// back.
TEST(Registry, EverySpellingAnEarlierBuildStoredIsOneName)
{
    static const struct {
        const char *Before;    // the file
        const char *Key;
        const char *Name;
        const char *Read;      // the value the name reads as
        const char *Written;   // the file after writing "new" under the name
        const char *Deleted;   // the file after deleting the name
        const char *Rule;
    } rows[] = {
        {R"([Software\QelvTest\Spell]|"\u017F"="earlier"|Other="kept")", R"(Software\QelvTest\Spell)", "S", "earlier",
         R"([Software\QelvTest\Spell]|"\u017F"="new"|Other="kept")", R"([Software\QelvTest\Spell]|Other="kept")",
         "the long s quoted as it stood, asked as S"},
        {R"([Software\QelvTest\Spell]|"\u212A"="earlier")", R"(Software\QelvTest\Spell)", "k", "earlier",
         R"([Software\QelvTest\Spell]|"\u212A"="new")", R"([Software\QelvTest\Spell])",
         "the Kelvin sign quoted as it stood, asked as k"},
        {R"([Software\QelvTest\Spell]|k="earlier")", R"(Software\QelvTest\Spell)", "\u212A", "earlier",
         R"([Software\QelvTest\Spell]|k="new")", R"([Software\QelvTest\Spell])", "k stored folded, asked as the Kelvin sign"},
        {R"(["Software\\QelvTest\\\u017Fpell"]|Name="earlier")", R"(Software\QelvTest\SPELL)", "name", "earlier",
         R"(["Software\\QelvTest\\\u017Fpell"]|Name="new")", R"(["Software\\QelvTest\\\u017Fpell"])",
         "a key with the long s quoted as it stood, asked in ASCII"},
        {R"([Software\QelvTest\Ⅺ]|Older="first"|Both="older"|["Software\\QelvTest\\\u217A"]|Newer="second"|Both="newer")",
         R"(Software\QelvTest\ⅺ)", "older", "first",
         R"([Software\QelvTest\Ⅺ]|Older="new"|Both="older"|["Software\\QelvTest\\\u217A"]|Newer="second"|Both="newer")",
         R"([Software\QelvTest\Ⅺ]|Both="older"|["Software\\QelvTest\\\u217A"]|Newer="second"|Both="newer")",
         "Ⅺ as it stood and ⅺ quoted: a name in the first section"},
        {R"([Software\QelvTest\Ⅺ]|Older="first"|Both="older"|["Software\\QelvTest\\\u217A"]|Newer="second"|Both="newer")",
         R"(Software\QelvTest\Ⅺ)", "NEWER", "second",
         R"([Software\QelvTest\Ⅺ]|Older="first"|Both="older"|["Software\\QelvTest\\\u217A"]|Newer="new"|Both="newer")",
         R"([Software\QelvTest\Ⅺ]|Older="first"|Both="older"|["Software\\QelvTest\\\u217A"]|Both="newer")",
         "the same file: a name in the second section"},
        {R"([Software\QelvTest\Ⅺ]|Older="first"|Both="older"|["Software\\QelvTest\\\u217A"]|Newer="second"|Both="newer")",
         R"(Software\QelvTest\ⅺ)", "both", "newer",
         R"([Software\QelvTest\Ⅺ]|Older="first"|["Software\\QelvTest\\\u217A"]|Newer="second"|Both="new")",
         R"([Software\QelvTest\Ⅺ]|Older="first"|["Software\\QelvTest\\\u217A"]|Newer="second")",
         "the same file: a name in both sections, the later one written last"},
        {R"([Software\QelvTest\Ⅺ]|Ⅺ="earlier")", R"(SOFTWARE\QELVTEST\ⅺ)", "ⅺ", "earlier",
         R"([Software\QelvTest\Ⅺ]|Ⅺ="new")", R"([Software\QelvTest\Ⅺ])",
         "a name differing in case alone in the section and the key"},
        {R"([Software\QelvTest\Plain]|Name="earlier")", R"(SOFTWARE\qelvtest\PLAIN)", "nAME", "earlier",
         R"([Software\QelvTest\Plain]|Name="new")", R"([Software\QelvTest\Plain])", "plain ASCII in another case"},
    };
    const QByteArray kept = RegistryFileBytes();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Rule);
        const QString key = QString::fromUtf8(row.Key), name = QString::fromUtf8(row.Name);
        SetRegistryFileBytes(RegistryFileBytes(row.Before));
        EXPECT_TRUE(Registry::KeyExists(key));
        EXPECT_TRUE(Registry::ValueExists(key, name));
        EXPECT_EQ(Registry::ReadString(key, name, QStringLiteral("missing")).toStdString(), row.Read);
        for (const bool batched : {false, true}) {
            SCOPED_TRACE(batched ? "written in a batch" : "written alone");
            SetRegistryFileBytes(RegistryFileBytes(row.Before));
            {
                std::optional<Registry::TWriteBatch> batch;
                if (batched)
                    batch.emplace();
                Registry::WriteString(key, name, QStringLiteral("new"));
            }
            const QByteArray written = RegistryFileBytes();
            EXPECT_TRUE(written == RegistryFileBytes(row.Written)) << Readable(written);
            EXPECT_EQ(Registry::ReadString(key, name).toStdString(), "new");
        }
        SetRegistryFileBytes(RegistryFileBytes(row.Before));
        Registry::DeleteValue(key, name);
        const QByteArray deleted = RegistryFileBytes();
        EXPECT_TRUE(deleted == RegistryFileBytes(row.Deleted)) << Readable(deleted);
        EXPECT_FALSE(Registry::ValueExists(key, name));
        EXPECT_EQ(Registry::ReadString(key, name, QStringLiteral("missing")).toStdString(), "missing");
    }
    SetRegistryFileBytes(kept);
}
