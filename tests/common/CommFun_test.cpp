/*
 * Checks the shared CommFun object and the GUID helpers. Generated ids are 32-character hex and do
 * not repeat, and GuidToText gives the braced uppercase form. The application folders all derive
 * from the program folder set for the test.
 */
#include "AppFolder.h"
#include "CommFun.h"
#include "TestSupport.h"
#include "WenkComm.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

TEST(CommFun, GetIdIsNewUpperHexEachCall)
{
    const QRegularExpression upperHex(QStringLiteral("^[0-9A-F]{32}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = QString::fromLatin1(GetCommFun()->GetID());
        const QString strId = GetCommFun()->GetStrID();
        EXPECT_TRUE(upperHex.match(id).hasMatch()) << id.toStdString();
        EXPECT_TRUE(upperHex.match(strId).hasMatch()) << strId.toStdString();
        seen.insert(id);
        seen.insert(strId);
    }
    // 200 rounds of two ids each must give 400 distinct values, so GetID and GetStrID never repeat
    // each other's ids either.
    EXPECT_EQ(seen.size(), 400);
    EXPECT_EQ(GetCommFun(), GetCommFun());
}

TEST(CommFun, GuidTextsAndUniqueIds)
{
    QUuid guid;
    NewGuid(guid);
    EXPECT_FALSE(guid.isNull());
    const QString text = GuidToText(guid);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                    .match(text).hasMatch()) << text.toStdString();
    const QString unique = NewUniqueIdText();
    // Unlike GetID, NewUniqueIdText gives lowercase hex with no braces or dashes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(unique).hasMatch());
    EXPECT_NE(unique, NewUniqueIdText());
}

TEST(CommFun, AppPathFolders)
{
    TTempProgramFolder folder;
    SetProgramFolderForTest(folder.Path());
    const TAppPath &paths = GetCommFun()->AppPath();
    EXPECT_EQ(paths.GetDbPath(), folder.Path() + "db/");
    EXPECT_EQ(paths.GetAddInsPath(), folder.Path() + "Add-ins/");
    EXPECT_EQ(paths.GetConfigPath(), folder.Path() + "Config/");
    EXPECT_EQ(paths.GetCorePath(), folder.Path() + "Core/");
    EXPECT_EQ(paths.GetAppPath(), folder.Path());
    EXPECT_EQ(paths.GetReportPath(), folder.Path() + "Report/");
    EXPECT_EQ(paths.GetResPath(), folder.Path() + "res/");
    // Resets the override with an empty text, so the override does not outlive this test's
    // temporary folder.
    SetProgramFolderForTest(QString());
    // A test program is not one of ours: no version text.
    EXPECT_EQ(GetCommFun()->FrameVer(), QStringLiteral(" 框架版本:"));
}
