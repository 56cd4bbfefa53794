#include "IniFile.h"
#include "CodePage.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(IniFile, ProfileSemantics)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/Config.ini";
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("; kept comment\r\n[UI]\r\nWidth = 200 \r\n\r\n[Other]\r\nA=\"quoted\"\r\n");
    }
    TIniFile a(name), b(name);
    EXPECT_EQ(a.ReadInteger("Ui", "width", 0), 200);           // case-insensitive, blanks trimmed
    EXPECT_EQ(a.ReadString("other", "a", ""), "quoted");
    b.WriteString("ui", "Name", QStringLiteral("张三"));
    EXPECT_EQ(a.ReadString("UI", "NAME", ""), QStringLiteral("张三")); // seen at once by another object
    a.WriteBool("New", "On", true);
    EXPECT_TRUE(b.ReadBool("new", "on", false));
    EXPECT_EQ(a.ReadSection("UI"), QStringList({"Width", "Name"}));
    a.DeleteKey("UI", "width");
    a.EraseSection("other");
    EXPECT_EQ(a.ReadSections(), QStringList({"UI", "New"}));

    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("; kept comment\r\n[UI]\r\n"));
    EXPECT_TRUE(bytes.contains(ToCodePage(QStringLiteral("Name=张三\r\n"))));   // GBK with CR LF
}
