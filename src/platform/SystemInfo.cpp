#include "SystemInfo.h"

#include "IniFile.h"

#include <QDir>
#include <QStandardPaths>
#include <mutex>
#include <optional>

namespace {
std::mutex versionMutex;
std::optional<TWindowsVersion> versionOverride;
} // namespace

TWindowsVersion WindowsVersion()
{
    std::lock_guard<std::mutex> lock(versionMutex);
    return versionOverride ? *versionOverride : TWindowsVersion{};
}

void SetWindowsVersionForTest(const TWindowsVersion &version)
{
    std::lock_guard<std::mutex> lock(versionMutex);
    versionOverride = version;
}

void ResetWindowsVersionForTest()
{
    std::lock_guard<std::mutex> lock(versionMutex);
    versionOverride.reset();
}

quint32 RawWindowsVersion()
{
    const TWindowsVersion v = WindowsVersion();
    return quint32(v.Major & 0xFF) | (quint32(v.Minor & 0xFF) << 8) | (quint32(v.Build & 0x7FFF) << 16);
}

namespace Registry {
namespace {
TIniFile &Store()
{
    static TIniFile ini(FileName());
    return ini;
}
const QString keyMarker = QStringLiteral("@key");
} // namespace

QString FileName()
{
    const QByteArray overridePath = qgetenv("QELV_REGISTRY");
    if (!overridePath.isEmpty())
        return QString::fromLocal8Bit(overridePath);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.config");
    return folder + QStringLiteral("/QelvLetter/registry.ini");
}

bool KeyExists(const QString &key)
{
    return Store().SectionExists(key);
}

void CreateKey(const QString &key)
{
    if (!KeyExists(key))
        Store().WriteString(key, keyMarker, QStringLiteral("1"));
}

QString ReadString(const QString &key, const QString &name, const QString &defaultValue)
{
    return Store().ReadString(key, name, defaultValue);
}

void WriteString(const QString &key, const QString &name, const QString &value)
{
    // The INI reader drops one pair of outer quotes and the blanks around a value, as profiles do;
    // quoting every value makes it read back exactly as written.
    Store().WriteString(key, name, QLatin1Char('"') + value + QLatin1Char('"'));
}

bool ValueExists(const QString &key, const QString &name)
{
    return Store().ValueExists(key, name);
}

void DeleteValue(const QString &key, const QString &name)
{
    Store().DeleteKey(key, name);
}

bool ProgIdRegistered(const QString &progId)
{
    return !progId.isEmpty() && ValueExists(QStringLiteral("Classes"), progId);
}

void RegisterProgId(const QString &progId)
{
    WriteString(QStringLiteral("Classes"), progId, QStringLiteral("1"));
}

void UnregisterProgId(const QString &progId)
{
    DeleteValue(QStringLiteral("Classes"), progId);
}
} // namespace Registry
