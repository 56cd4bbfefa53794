#include "SystemInfo.h"

#include "CodePage.h"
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

// Whether the unit stays what it is on its way through the file: no control character but the
// tab, and a character the code page holds and gives back as it was.
bool Storable(QChar unit)
{
    if (unit.unicode() < 0x20)
        return unit == QLatin1Char('\t');
    const QString one(unit);
    return FromCodePage(ToCodePage(one)) == one;
}

bool AllStorable(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            return false;
    return FromCodePage(ToCodePage(text)) == text;
}

// The text as the file holds it between quotes: backslashes and line breaks escaped ("\\", "\r",
// "\n"), every other unit that would not come back as it was, and those in also, as "\uXXXX".
QString Escaped(const QString &text, QStringView also = {})
{
    const bool whole = AllStorable(text);
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (also.contains(c) || (!whole && !Storable(c)))
            escaped += QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= '0' && u <= '9' ? u - '0' : u >= 'A' && u <= 'F' ? u - 'A' + 10 : u >= 'a' && u <= 'f' ? u - 'a' + 10 : -1;
}

// The text between a stored text's quotes with its escapes undone; a backslash before any other
// character stands for that character.
QString Unescaped(QStringView text)
{
    QString value;
    value.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            value += c;
            continue;
        }
        const QChar next = text[++i];
        if (next == QLatin1Char('u') && i + 4 < text.size()) {
            int unit = 0;
            for (qsizetype k = i + 1; k <= i + 4 && unit >= 0; ++k)
                unit = HexDigit(text[k]) < 0 ? -1 : unit * 16 + HexDigit(text[k]);
            if (unit >= 0) {
                value += QChar(char16_t(unit));
                i += 4;
                continue;
            }
        }
        value += next == QLatin1Char('r') ? QChar(u'\r') : next == QLatin1Char('n') ? QChar(u'\n') : next;
    }
    return value;
}

bool Quoted(QStringView text)
{
    return text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'));
}

// Key and value names as the file holds them. A name the INI lines keep as it stands stays so, as
// this stand-in has always written it, so files written before read as before; any other (a "]" in
// a key; in a name an "=", a leading "[" or ";", or none at all; blanks at an end, a line break or a
// unit the code page cannot hold in either) is quoted and escaped as values are. A name kept as it
// stands is never in quotes itself, so no two names meet in one stored form unless they differ in
// case alone.
// The file and a write batch find names ignoring case by Qt's case folding, and storing keeps that
// rule: a name stays as it stands only when its folded form could, otherwise its folded form is
// stored. So É and é, the Kelvin sign and k, ſ and s, ς and σ find each other, as A and a do.
bool PlainKey(const QString &key)
{
    return key == key.trimmed() && !Quoted(key) && !key.contains(QLatin1Char(']')) && AllStorable(key);
}

bool PlainName(const QString &name)
{
    return !name.isEmpty() && name == name.trimmed() && !Quoted(name) && !name.contains(QLatin1Char('='))
           && !name.startsWith(QLatin1Char('[')) && !name.startsWith(QLatin1Char(';')) && AllStorable(name);
}

QString StoredKey(const QString &key)
{
    const QString folded = key.toCaseFolded();
    if (PlainKey(folded))
        return PlainKey(key) ? key : folded;
    return QLatin1Char('"') + Escaped(folded, u"]") + QLatin1Char('"');
}

QString StoredName(const QString &name)
{
    const QString folded = name.toCaseFolded();
    if (PlainName(folded))
        return PlainName(name) ? name : folded;
    return QLatin1Char('"') + Escaped(folded, u"=") + QLatin1Char('"');
}

// What a stored key or name stands for: a quoted one with its escapes undone, any other as it is.
QString StoredMeaning(const QString &stored)
{
    return Quoted(stored) ? Unescaped(QStringView(stored).mid(1, stored.size() - 2)) : stored;
}

// The form in which every spelling of one key or name meets, whichever build stored it: what the
// spelling stands for, case-folded. Builds before folding kept a name as it stood, or quoted it
// unfolded ("\u017F" for ſ, "\u212A" for the Kelvin sign, [Ⅺ] as it stands), later ones store the
// folded form (s, k, ["\u217A"] for ⅺ); compared so, ſ is found as s and S, and a key that two builds
// wrote under two spellings is one key. Where spellings of one name hold different values, the
// file's last line of them is taken as the newest and read. That assumes the builds added lines and
// never changed an older line above a newer one: so it is for this stand-in (a write changes the last
// line and removes the others), but a build that knew only the first spelling and changed it in place
// after another build had added the second leaves its value unread.
QString NameForm(const QString &stored)
{
    return StoredMeaning(stored).toCaseFolded();
}

TIniFile &Store()
{
    static TIniFile ini(FileName(), NameForm);
    return ini;
}

// The stored text of a value the batch holds (the latest), or null.
const QString *PendingValue(const QString &key, const QString &name)
{
    if (!pendingValues)
        return nullptr;
    const QString keyForm = NameForm(key), nameForm = NameForm(name);
    for (auto it = pendingValues->rbegin(); it != pendingValues->rend(); ++it)
        if (NameForm(it->Section) == keyForm && NameForm(it->Key) == nameForm)
            return &it->Value;
    return nullptr;
}

bool PendingKey(const QString &key)
{
    const QString keyForm = NameForm(key);
    return pendingValues && std::any_of(pendingValues->begin(), pendingValues->end(),
                                        [&](const TIniValue &v) { return NameForm(v.Section) == keyForm; });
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
    const QString stored = StoredKey(key);
    return PendingKey(stored) || Store().SectionExists(stored);
}

void CreateKey(const QString &key)
{
    TExclusive exclusive(Exclusive());
    if (!KeyExists(key))
        Put({{StoredKey(key), keyMarker, QStringLiteral("1")}});
}

QString ReadString(const QString &key, const QString &name, const QString &defaultValue)
{
    TExclusive exclusive(Exclusive());
    // Values this stand-in wrote are quoted and escaped; values stored earlier without quotes read
    // as they stand.
    const QString storedKey = StoredKey(key);
    const QString storedName = StoredName(name);
    TIniReadFailures failures;
    const QString *pending = PendingValue(storedKey, storedName);
    const QString raw = pending ? *pending : Store().ReadRawString(storedKey, storedName, QString());
    if (failures.Any())
        return defaultValue;   // told once already
    const QString text = raw.trimmed();
    if (!Quoted(text))
        return pending ? text : Store().ReadString(storedKey, storedName, defaultValue);   // a batch's unquoted value is a key's mark
    return Unescaped(QStringView(text).mid(1, text.size() - 2));
}

namespace {
// The INI reader drops one pair of outer quotes and the blanks around a value, as profiles do;
// quoting every value makes it read back exactly as written. A line break would end the INI line
// (a base64 text has one every 76 characters) and the file is in the code page, so those are escaped.
QString StoredText(const QString &value)
{
    return QLatin1Char('"') + Escaped(value) + QLatin1Char('"');
}

// In this build's spelling; the file keeps the spelling of a line it holds already.
TIniValue StoredValue(const QString &key, const QString &name, const QString &value)
{
    return {StoredKey(key), StoredName(name), StoredText(value)};
}
} // namespace

void WriteString(const QString &key, const QString &name, const QString &value)
{
    TExclusive exclusive(Exclusive());
    Put({StoredValue(key, name, value)});
}

void WriteStrings(const std::vector<TIniValue> &values)
{
    TExclusive exclusive(Exclusive());
    std::vector<TIniValue> stored;
    stored.reserve(values.size());
    for (const TIniValue &v : values)
        stored.push_back(StoredValue(v.Section, v.Key, v.Value));
    Put(std::move(stored));
}

bool ValueExists(const QString &key, const QString &name)
{
    TExclusive exclusive(Exclusive());
    const QString storedKey = StoredKey(key);
    const QString storedName = StoredName(name);
    return PendingValue(storedKey, storedName) || Store().ValueExists(storedKey, storedName);
}

void DeleteValue(const QString &key, const QString &name)
{
    TExclusive exclusive(Exclusive());
    // What a batch holds is written first, so the value goes whichever way it came.
    if (pendingValues && !pendingValues->empty()) {
        Store().WriteStrings(*pendingValues);
        pendingValues->clear();
    }
    // Every spelling goes in one replace, or an earlier build's would be found again.
    Store().DeleteKey(StoredKey(key), StoredName(name));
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
