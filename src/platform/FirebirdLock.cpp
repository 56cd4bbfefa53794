#include "FirebirdLock.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

QString UsePerUserFirebirdLockFolder()
{
    const QByteArray given = qgetenv("FIREBIRD_LOCK");
    if (!given.isEmpty())
        return QString::fromLocal8Bit(given);
    const QString folder = QDir::tempPath() + QStringLiteral("/qelv-firebird-%1").arg(getuid());
    const QByteArray path = QFile::encodeName(folder);
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // A folder of that name that is not a plain folder of ours (another user made it first, or it is a
    // link) is not used.
    struct stat info {};
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return QString();
    qputenv("FIREBIRD_LOCK", path);
    return folder;
}
