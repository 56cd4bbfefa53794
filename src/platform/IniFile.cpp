/*
 * Reads and writes INI files as lists of lines that keep each line's original text, so a write
 * changes only the lines it touches. Parsed files are cached per name in a shared list and checked
 * against the file's stamp, and a read sees any changes still held by an open TIniWriteBatch laid
 * over the cached lines. Every write is a change function applied to a fresh read of the file
 * under TWriteLock, then saved whole through ReplaceFile. A batch holds its changes and applies
 * them together when its last holder ends. Failures go to the reporter set with
 * SetIniFailureReporter, and the write or read calls return false or defaults.
 */
#include "IniFile.h"

#include "CodePage.h"
#include "FileReplace.h"
#include "FormatSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <list>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Shared by every TIniFile, so in this process writes to any file run one at a time. The flock in
// TWriteLock orders writers across processes.
std::mutex TIniFile::FMutex;

namespace {

// Atomic so that a reporter set on one thread is seen by reads and writes on others. Null means
// failures are only returned, never reported.
std::atomic<TIniFailureReporter> FailureReporter{nullptr};
// Milliseconds a writer waits for another process's lock. It is read once each time a lock is
// taken.
std::atomic<int> LockWaitLimit{10000};
// The innermost TIniReadFailures scope on this thread. Each scope links to the one it was opened
// inside.
thread_local TIniReadFailures *readFailures = nullptr;

void ReportFailure(const QString &fileName, const QString &reason, TIniFailure failure = TIniFailure::Write)
{
    if (TIniFailureReporter reporter = FailureReporter.load())
        reporter(failure, fileName, reason);
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Holds the in-process mutex and an exclusive lock on "<file>.lock" for one read-modify-write.
// The lock ends with the process too, so a writer killed half-way never blocks the next one.
// Where the lock file cannot be made (a read-only folder), the write still runs under the mutex
// and fails there if the folder really is read-only. Another program holding the lock is waited
// for up to the limit; after that the write is refused (Held false).
class TWriteLock {
public:
    // The mutex is taken before the lock file is opened. If the open fails, FHeld stays true and
    // the write goes ahead under the mutex alone.
    TWriteLock(std::mutex &mutex, const QString &fileName) : FGuard(mutex)
    {
        const QByteArray lockName = QFile::encodeName(fileName + QStringLiteral(".lock"));
        FHandle = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (FHandle < 0 && errno == ENOENT) {
            // The folder is made only when it is missing, not looked up on every write.
            QDir().mkpath(QFileInfo(fileName).absolutePath());
            FHandle = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        }
        if (FHandle < 0)
            return;
        // The deadline counts from once the lock file is open. At the default of 10,000 ms with a
        // 5 ms sleep, that is about 2,000 tries.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LockWaitLimit.load());
        while (::flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
            // A signal interrupting flock retries at once.
            if (errno == EINTR)
                continue;
            // Any error other than the lock being busy refuses the write straight away, just as a
            // passed deadline does.
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                FHeld = false;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~TWriteLock()
    {
        if (FHandle >= 0)
            ::close(FHandle);   // closing drops the lock
    }
    TWriteLock(const TWriteLock &) = delete;
    TWriteLock &operator=(const TWriteLock &) = delete;
    bool Held() const { return FHeld; }

private:
    std::unique_lock<std::mutex> FGuard;
    int FHandle = -1;
    bool FHeld = true;
};

const QString LockRefused = QStringLiteral("另一个程序正在写入此文件，等待超时");

} // namespace

void SetIniFailureReporter(TIniFailureReporter reporter)
{
    FailureReporter.store(reporter);
}

// Scopes nest per thread: the constructor pushes this one and the destructor restores FOuter, so
// scopes must end in the reverse order they began.
TIniReadFailures::TIniReadFailures() : FOuter(readFailures)
{
    readFailures = this;
}

TIniReadFailures::~TIniReadFailures()
{
    readFailures = FOuter;
}

void SetIniLockWaitLimit(int milliseconds)
{
    LockWaitLimit.store(milliseconds);
}

TIniFile::TIniFile(const QString &fileName, TNameForm nameForm) : FFileName(fileName), FNameForm(nameForm) {}

// What reads parsed, kept per file, and the changes the write batches hold.
struct TIniFile::TShared {
    struct TKept {
        QString FileName;
        // Compared with the file's current stamp to decide whether the cached parse still matches
        // the disk.
        TFileStamp Stamp;
        std::shared_ptr<const TParsed> Parsed;
    };
    struct TPending {
        // Batches counts the open TIniWriteBatch objects naming this file, and Changes waits until
        // that count drops to zero.
        int Batches = 0;
        std::vector<TChange> Changes;
    };
    std::mutex Mutex;
    std::list<TKept> Kept;   // the latest first
    // Keyed by the file name exactly as given, so two spellings of one path are two entries.
    QHash<QString, TPending> Pending;
    // A few files are read again and again (the settings, the registry stand-in, update.ini).
    static constexpr size_t KeptFiles = 8;
};

TIniFile::TShared &TIniFile::Shared()
{
    // Never destroyed: the log writer still reads the settings while the program's statics go away.
    static TShared &shared = *new TShared;
    return shared;
}

namespace {
qint64 NowNs()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Wall-clock nanoseconds, the clock file times use, so the result compares directly with the
    // stamp.
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace

// A cached parse is returned when its stamp matches and is moved to the front; a stale entry is
// dropped and the file read again. failure receives the errno of the stamp or the read, or zero,
// and on failure the parse returned is empty.
std::shared_ptr<const TIniFile::TParsed> TIniFile::LoadFile(const QString &fileName, int &failure)
{
    TShared &shared = Shared();
    TFileStamp stamp;
    failure = FileStampOrError(fileName, stamp);
    if (failure == 0) {
        std::lock_guard<std::mutex> lock(shared.Mutex);
        for (auto kept = shared.Kept.begin(); kept != shared.Kept.end(); ++kept)
            if (kept->FileName == fileName) {
                if (kept->Stamp == stamp) {
                    // splice moves the node without copying it, so the entry ends up at the front.
                    shared.Kept.splice(shared.Kept.begin(), shared.Kept, kept);
                    return shared.Kept.front().Parsed;
                }
                shared.Kept.erase(kept);
                break;
            }
    }
    auto parsed = std::make_shared<TParsed>();
    if (failure)
        return parsed;   // a missing file reads as empty; one that cannot be looked at cannot be read
    // A write in place later within the time step of the file's times would leave them as they are:
    // what is read so close to its last change is not kept.
    const qint64 readAt = NowNs();
    QByteArray bytes;
    qint64 timeStepNs = 0;
    // The read refreshes stamp, so the cached stamp matches the bytes actually parsed.
    failure = ReadFileBytesOrError(fileName, bytes, stamp, timeStepNs);
    if (failure)
        return parsed;
    const QString text = FromCodePage(bytes);
    QStringList lines = text.split('\n');
    // A final newline would otherwise leave an empty last line, and Save would add one more blank
    // line on every write.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    parsed->Lines.reserve(size_t(lines.size()));
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        TLine l;
        l.Text = line;
        const QString t = line.trimmed();
        // A header without ] takes the rest of the line as its name. For example, [Main gives
        // Main, and [ Print ] x gives Print.
        if (t.startsWith('[')) {
            const int close = t.indexOf(']');
            l.LineKind = TLine::SectionHeader;
            l.Section = (close > 0 ? t.mid(1, close - 1) : t.mid(1)).trimmed();
        } else if (!t.isEmpty() && !t.startsWith(';')) {
            // The = is searched for in the untrimmed line and must not sit at index 0, so a line
            // such as =x stays a plain line that keeps its text.
            const int eq = line.indexOf('=');
            if (eq > 0) {
                l.LineKind = TLine::KeyLine;
                l.Key = line.left(eq).trimmed();
                QString value = line.mid(eq + 1).trimmed();
                // One matching pair of quotes is stripped. For example, 'a b' and "a b" both give
                // a b, while "a' is kept as it is.
                if (value.size() >= 2 && ((value.startsWith('"') && value.endsWith('"')) ||
                                          (value.startsWith('\'') && value.endsWith('\''))))
                    value = value.mid(1, value.size() - 2);
                l.Value = value;
            }
        }
        parsed->Lines.push_back(l);
    }
    // The parse is cached only if the read came more than one time step after the newer of the two
    // file times. With a 1 s step, a file changed 0.3 s before the read is parsed but not cached,
    // so the next read parses it again.
    if (readAt - std::max(stamp.ModifiedNs, stamp.ChangedNs) > timeStepNs) {
        std::lock_guard<std::mutex> lock(shared.Mutex);
        shared.Kept.remove_if([&](const TShared::TKept &kept) { return kept.FileName == fileName; });
        shared.Kept.push_front({fileName, stamp, parsed});
        // At most KeptFiles entries are kept; the least recently used entry, at the back, is
        // dropped.
        if (shared.Kept.size() > TShared::KeptFiles)
            shared.Kept.pop_back();
    }
    return parsed;
}

std::shared_ptr<const TIniFile::TParsed> TIniFile::Load(int *failure) const
{
    int error = 0;
    std::shared_ptr<const TParsed> parsed = LoadFile(FFileName, error);
    // With failure given, the error goes to the caller and nothing is reported. Without it, every
    // enclosing TIniReadFailures scope is noted and the reporter is called. A missing file is
    // never a failure.
    if (failure)
        *failure = error == ENOENT ? 0 : error;
    else if (error && error != ENOENT) {
        for (TIniReadFailures *scope = readFailures; scope; scope = scope->Outer())
            scope->Note();
        ReportFailure(FFileName, ErrorText(error), TIniFailure::Read);
    }
    // Pending changes are copied under the lock and applied outside it, onto a copy, so the cached
    // parse stays exactly as it was read.
    std::vector<TChange> pending;
    {
        TShared &shared = Shared();
        std::lock_guard<std::mutex> lock(shared.Mutex);
        const auto batch = shared.Pending.constFind(FFileName);
        if (batch != shared.Pending.constEnd())
            pending = batch->Changes;
    }
    if (pending.empty())
        return parsed;
    auto changed = std::make_shared<TParsed>(*parsed);
    for (const TChange &change : pending)
        change(*changed);
    return changed;
}

// Reads through the cache as well. A missing file starts empty, so the write creates it; an
// unreadable file refuses the write, so its contents are not replaced by the change alone.
bool TIniFile::LoadForChange(const QString &fileName, bool locked, TParsed &parsed)
{
    if (!locked) {
        ReportFailure(fileName, LockRefused);
        return false;
    }
    int failure = 0;
    const std::shared_ptr<const TParsed> loaded = LoadFile(fileName, failure);
    if (!failure || failure == ENOENT) {
        parsed = *loaded;
        return true;
    }
    ReportFailure(fileName, QStringLiteral("读取失败，未写入: ") + ErrorText(failure));
    return false;
}

bool TIniFile::Save(const QString &fileName, const TParsed &parsed)
{
    QString text;
    for (const TLine &l : parsed.Lines)
        text += l.Text + QStringLiteral("\r\n");
    QString error;
    switch (ReplaceFile(fileName, ToCodePage(text), error)) {
    case TReplaceResult::Durable:
        return true;
    case TReplaceResult::Unconfirmed:
        // The new settings are what every read sees from now on: the write happened.
        ReportFailure(fileName, error, TIniFailure::WrittenUnconfirmed);
        return true;
    case TReplaceResult::Failed:
        break;
    }
    ReportFailure(fileName, error);
    return false;
}

bool TIniFile::ChangeNow(const QString &fileName, const std::vector<TChange> &changes)
{
    // The read happens under the lock, so no other writer's change lands between this read and the
    // save.
    TWriteLock lock(FMutex, fileName);
    TParsed p;
    if (!LoadForChange(fileName, lock.Held(), p))
        return false;
    bool changed = false;
    for (const TChange &change : changes)
        changed = change(p) || changed;
    return !changed || Save(fileName, p);
}

// Inside a batch for this file, the change is only queued and true is returned. The write, and any
// failure, come when the batch ends.
bool TIniFile::Change(const TChange &change)
{
    {
        TShared &shared = Shared();
        std::lock_guard<std::mutex> lock(shared.Mutex);
        const auto batch = shared.Pending.find(FFileName);
        if (batch != shared.Pending.end()) {
            batch->Changes.push_back(change);
            return true;
        }
    }
    return ChangeNow(FFileName, {change});
}

TIniWriteBatch::TIniWriteBatch(const QStringList &fileNames) : FFileNames(fileNames)
{
    TIniFile::TShared &shared = TIniFile::Shared();
    std::lock_guard<std::mutex> lock(shared.Mutex);
    // Counting rather than flagging lets batches nest. A file named twice in one list is counted
    // twice and released twice.
    for (const QString &fileName : FFileNames)
        ++shared.Pending[fileName].Batches;
}

TIniWriteBatch::~TIniWriteBatch()
{
    for (const QString &fileName : FFileNames) {
        std::vector<TIniFile::TChange> changes;
        {
            TIniFile::TShared &shared = TIniFile::Shared();
            std::lock_guard<std::mutex> lock(shared.Mutex);
            const auto batch = shared.Pending.find(fileName);
            if (batch == shared.Pending.end() || --batch->Batches > 0)
                continue;   // an outer batch writes
            changes.swap(batch->Changes);
            shared.Pending.erase(batch);
        }
        // The write runs outside the shared mutex. Its result is not returned, so failures reach
        // only the reporter.
        if (!changes.empty())
            TIniFile::ChangeNow(fileName, changes);
    }
}

bool TIniFile::SameName(const QString &stored, const QString &name, const QString &nameForm) const
{
    // With a name form, both names are compared by their form, where nameForm is the form of name
    // computed once by the caller. Without one, the comparison ignores case.
    return FNameForm ? FNameForm(stored) == nameForm : stored.compare(name, Qt::CaseInsensitive) == 0;
}

// Sections holds each matching section as its header index and the index one past its last line,
// and Keys holds the matching key lines inside them. Without a name form, only the first key in
// the first section of that name is taken; with one, every match is collected.
TIniFile::TPlace TIniFile::Find(const TParsed &p, const QString &section, const QString *key) const
{
    TPlace place;
    const QString sectionForm = FNameForm ? FNameForm(section) : QString();
    const QString keyForm = FNameForm && key ? FNameForm(*key) : QString();
    const int count = int(p.Lines.size());
    bool inside = false;
    for (int i = 0; i < count; ++i) {
        const TLine &l = p.Lines[size_t(i)];
        if (l.LineKind == TLine::SectionHeader) {
            if (inside) {
                // A new header ends the current matching section at this line.
                place.Sections.back().second = i;
                if (!FNameForm)
                    return place;   // the profile functions see the first section of a name only
            }
            inside = SameName(l.Section, section, sectionForm);
            if (inside)
                place.Sections.push_back({i, count});
        } else if (inside && key && l.LineKind == TLine::KeyLine && (FNameForm || place.Keys.empty())
                   && SameName(l.Key, *key, keyForm)) {
            place.Keys.push_back(i);
        }
    }
    return place;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const auto loaded = Load();
    const TParsed &p = *loaded;
    const int k = Find(p, section, &key).Read();
    return k < 0 ? defaultValue : p.Lines[size_t(k)].Value;
}

int TIniFile::ReadStringOrError(const QString &section, const QString &key, QString &value) const
{
    int failure = 0;
    const auto loaded = Load(&failure);
    const TParsed &p = *loaded;
    const int k = Find(p, section, &key).Read();
    value = k < 0 ? QString() : p.Lines[size_t(k)].Value;
    return failure;
}

QString TIniFile::ReadRawString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const auto loaded = Load();
    const TParsed &p = *loaded;
    const int k = Find(p, section, &key).Read();
    if (k < 0)
        return defaultValue;
    const QString &text = p.Lines[size_t(k)].Text;
    // Returns the text after the first =, untrimmed and with any quotes kept, unlike Value.
    return text.mid(text.indexOf(QLatin1Char('=')) + 1);
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    return Write(section, key, [value](const QString *) { return value; });   // kept by a batch: a copy
}

bool TIniFile::IncrementInteger(const QString &section, const QString &key)
{
    return Write(section, key, [](const QString *current) {
        // A missing or empty value counts as 0, and so does text StrToIntDef cannot read. For
        // example, 7 becomes 8 and abc becomes 1.
        return QString::number((current && !current->isEmpty() ? StrToIntDef(*current, 0) : 0) + 1);
    });
}

bool TIniFile::Write(const QString &section, const QString &key, const std::function<QString(const QString *)> &valueOf)
{
    // self is a copy of this TIniFile, so a change held by a batch still works after the caller's
    // object is gone.
    return Change([self = *this, section, key, valueOf](TParsed &p) mutable { return self.Apply(p, section, key, valueOf); });
}

bool TIniFile::WriteStrings(const std::vector<TIniValue> &values)
{
    return Change([self = *this, values](TParsed &p) mutable {
        bool changed = false;
        for (const TIniValue &v : values)
            changed = self.Apply(p, v.Section, v.Key, [&v](const QString *) { return v.Value; }) || changed;
        return changed;
    });
}

bool TIniFile::Apply(TParsed &p, const QString &section, const QString &key,
                     const std::function<QString(const QString *)> &valueOf)
{
    // The value function sees the current value, or null if there is none. With no section, a
    // header and the line are appended at the end of the file; an existing key is rewritten in
    // place; a new key goes into the last matching section.
    const TPlace place = Find(p, section, &key);
    const int existing = place.Read();
    const QString value = valueOf(existing < 0 ? nullptr : &p.Lines[size_t(existing)].Value);
    TLine line;
    line.LineKind = TLine::KeyLine;
    line.Key = key;
    line.Value = value;
    line.Text = key + '=' + value;
    if (place.Sections.empty()) {
        TLine h;
        h.LineKind = TLine::SectionHeader;
        h.Section = section;
        h.Text = '[' + section + ']';
        p.Lines.push_back(h);
        p.Lines.push_back(line);
    } else if (existing >= 0) {
        line.Key = p.Lines[size_t(existing)].Key;   // the stored spelling of the key stays
        line.Text = line.Key + '=' + value;
        // The file holds the line already: rewriting it (a temporary file, a sync and a rename)
        // would change nothing, and a batch of prints writes the same values again and again.
        bool changed = p.Lines[size_t(existing)].Text != line.Text;
        p.Lines[size_t(existing)] = line;
        // The name's other spellings, all before the one read, go: no older value comes back later.
        for (auto other = place.Keys.rbegin() + 1; other != place.Keys.rend(); ++other) {
            p.Lines.erase(p.Lines.begin() + *other);
            changed = true;
        }
        return changed;
    } else {
        // After the section's last non-blank line, as the profile functions do.
        const auto [header, end] = place.Sections.back();
        int at = end;
        while (at - 1 > header && p.Lines[size_t(at - 1)].Text.trimmed().isEmpty())
            --at;
        p.Lines.insert(p.Lines.begin() + at, line);
    }
    return true;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    // An empty value is treated as absent and gives defaultValue, as does text that StrToIntDef
    // cannot read.
    const QString text = ReadString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    return StrToIntDef(text, defaultValue);
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

qint64 TIniFile::ReadInt64(const QString &section, const QString &key, qint64 defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    return StrToInt64Def(text, defaultValue);
}

bool TIniFile::WriteInt64(const QString &section, const QString &key, qint64 value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any non-zero number reads as true, and unreadable text gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TIniFile::ReadFloat(const QString &section, const QString &key, double defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    return StrToFloatDef(text, defaultValue);
}

bool TIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    return WriteString(section, key, FloatToStr(value));
}

bool TIniFile::SectionExists(const QString &section) const
{
    return !Find(*Load(), section).Sections.empty();
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    return Find(*Load(), section, &key).Read() >= 0;
}

QStringList TIniFile::ReadSections() const
{
    const auto loaded = Load();
    const TParsed &p = *loaded;
    QStringList out;
    // Every header is listed in file order, duplicates included.
    for (const TLine &l : p.Lines)
        if (l.LineKind == TLine::SectionHeader)
            out << l.Section;
    return out;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    const auto loaded = Load();
    const TParsed &p = *loaded;
    QStringList out;
    // With a name form, the keys of every matching section come in file order.
    for (const auto &[header, end] : Find(p, section).Sections)
        for (int i = header + 1; i < end; ++i)
            if (p.Lines[size_t(i)].LineKind == TLine::KeyLine)
                out << p.Lines[size_t(i)].Key;
    return out;
}

QStringList TIniFile::ReadSectionValues(const QString &section) const
{
    const auto loaded = Load();
    const TParsed &p = *loaded;
    QStringList out;
    for (const auto &[header, end] : Find(p, section).Sections)
        for (int i = header + 1; i < end; ++i)
            if (p.Lines[size_t(i)].LineKind == TLine::KeyLine)
                out << p.Lines[size_t(i)].Key + '=' + p.Lines[size_t(i)].Value;
    return out;
}

bool TIniFile::DeleteKey(const QString &section, const QString &key)
{
    return Change([self = *this, section, key](TParsed &p) {
        const TPlace place = self.Find(p, section, &key);
        // Erased from the last index back, so the earlier indexes stay valid.
        for (auto k = place.Keys.rbegin(); k != place.Keys.rend(); ++k)
            p.Lines.erase(p.Lines.begin() + *k);
        return !place.Keys.empty();
    });
}

bool TIniFile::EraseSection(const QString &section)
{
    return Change([self = *this, section](TParsed &p) {
        const TPlace place = self.Find(p, section);
        // Each matching section goes from its header up to the next header, blank and comment
        // lines included. Going from the back keeps the earlier ranges valid.
        for (auto s = place.Sections.rbegin(); s != place.Sections.rend(); ++s)
            p.Lines.erase(p.Lines.begin() + s->first, p.Lines.begin() + s->second);
        return !place.Sections.empty();
    });
}
