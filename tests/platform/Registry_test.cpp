#include "IniFile.h"
#include "SystemInfo.h"

#include <QFile>
#include <chrono>
#include <future>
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
