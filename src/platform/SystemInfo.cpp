#include "SystemInfo.h"

#include "IniFile.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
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
// Held by every read and write of the stand-in, and by a write batch for its whole life.
std::recursive_mutex &Exclusive()
{
    static std::recursive_mutex mutex;
    return mutex;
}
using TExclusive = std::lock_guard<std::recursive_mutex>;
// The values of this thread's write batch, in the form the file stores them; null without one.
thread_local std::vector<TIniValue> *pendingValues = nullptr;

// The stored text of a value the batch holds (the latest), or null.
const QString *PendingValue(const QString &key, const QString &name)
{
    if (!pendingValues)
        return nullptr;
    for (auto it = pendingValues->rbegin(); it != pendingValues->rend(); ++it)
        if (it->Section.compare(key, Qt::CaseInsensitive) == 0 && it->Key.compare(name, Qt::CaseInsensitive) == 0)
            return &it->Value;
    return nullptr;
}

bool PendingKey(const QString &key)
{
    return pendingValues && std::any_of(pendingValues->begin(), pendingValues->end(), [&](const TIniValue &v) {
               return v.Section.compare(key, Qt::CaseInsensitive) == 0;
           });
}

// Writes stored texts now, or keeps them for this thread's batch.
void Put(std::vector<TIniValue> values)
{
    if (pendingValues)
        pendingValues->insert(pendingValues->end(), values.begin(), values.end());
    else
        Store().WriteStrings(values);
}
} // namespace

TWriteBatch::TWriteBatch() : FOuter(pendingValues), FExclusive(Exclusive())
{
    if (!FOuter)
        pendingValues = &FValues;
}

TWriteBatch::~TWriteBatch()
{
    if (FOuter)
        return;   // an inner batch: the outer one writes
    pendingValues = nullptr;
    if (!FValues.empty())
        Store().WriteStrings(FValues);
}   // the other threads' registry calls go on once the values are in the file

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
    TExclusive exclusive(Exclusive());
    return PendingKey(key) || Store().SectionExists(key);
}

void CreateKey(const QString &key)
{
    TExclusive exclusive(Exclusive());
    if (!KeyExists(key))
        Put({{key, keyMarker, QStringLiteral("1")}});
}

QString ReadString(const QString &key, const QString &name, const QString &defaultValue)
{
    TExclusive exclusive(Exclusive());
    // Values this stand-in wrote are quoted with their backslashes and line breaks escaped; values
    // stored earlier without quotes read as they stand.
    const QString *pending = PendingValue(key, name);
    const QString raw = pending ? *pending : Store().ReadRawString(key, name, QString());
    const QString text = raw.trimmed();
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return pending ? text : Store().ReadString(key, name, defaultValue);   // a batch's unquoted value is a key's mark
    QString value;
    value.reserve(text.size() - 2);
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 >= text.size() - 1) {
            value += c;
            continue;
        }
        const QChar next = text[++i];
        value += next == QLatin1Char('r') ? QChar(u'\r') : next == QLatin1Char('n') ? QChar(u'\n') : next;
    }
    return value;
}

namespace {
// The INI reader drops one pair of outer quotes and the blanks around a value, as profiles do;
// quoting every value makes it read back exactly as written. A line break would end the INI line
// (a base64 text has one every 76 characters), so line breaks and backslashes are escaped.
QString StoredText(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}
} // namespace

void WriteString(const QString &key, const QString &name, const QString &value)
{
    TExclusive exclusive(Exclusive());
    Put({{key, name, StoredText(value)}});
}

void WriteStrings(const std::vector<TIniValue> &values)
{
    TExclusive exclusive(Exclusive());
    std::vector<TIniValue> stored = values;
    for (TIniValue &v : stored)
        v.Value = StoredText(v.Value);
    Put(std::move(stored));
}

bool ValueExists(const QString &key, const QString &name)
{
    TExclusive exclusive(Exclusive());
    return PendingValue(key, name) || Store().ValueExists(key, name);
}

void DeleteValue(const QString &key, const QString &name)
{
    TExclusive exclusive(Exclusive());
    // What a batch holds is written first, so the value goes whichever way it came.
    if (pendingValues && !pendingValues->empty()) {
        Store().WriteStrings(*pendingValues);
        pendingValues->clear();
    }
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
