#include "FirebirdLock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// The lock folder of embedded Firebird: one of the user's own unless the environment names one.
TEST(FirebirdLock, PerUserFolderUnlessOneIsNamed)
{
    const QByteArray saved = qgetenv("FIREBIRD_LOCK");
    QTemporaryDir temp;
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());   // QDir::tempPath() follows it

    qunsetenv("FIREBIRD_LOCK");
    const QString folder = UsePerUserFirebirdLockFolder();
    EXPECT_EQ(folder, temp.path() + QStringLiteral("/qelv-firebird-%1").arg(getuid()));
    EXPECT_EQ(qgetenv("FIREBIRD_LOCK"), folder.toLocal8Bit());
    struct stat info {};
    ASSERT_EQ(stat(folder.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, getuid());
    EXPECT_EQ(UsePerUserFirebirdLockFolder(), folder);   // a second call changes nothing

    // A link in its place is not followed.
    qunsetenv("FIREBIRD_LOCK");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(temp.path(), folder));
    EXPECT_EQ(UsePerUserFirebirdLockFolder(), QString());
    EXPECT_TRUE(qgetenv("FIREBIRD_LOCK").isEmpty());

    // A folder named by the environment is kept as it is.
    qputenv("FIREBIRD_LOCK", "/somewhere/else");
    EXPECT_EQ(UsePerUserFirebirdLockFolder(), QString("/somewhere/else"));

    if (savedTemp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemp);
    qputenv("FIREBIRD_LOCK", saved);
}
