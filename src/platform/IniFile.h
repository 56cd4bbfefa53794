#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// One value of a batch write.
struct TIniValue {
    QString Section;
    QString Key;
    QString Value;
};

// An INI file with the Windows profile semantics the program was written against: section and key
// names compare case-insensitively, order and comments are kept, every read sees the file as it is
// now (also after another program wrote it) and every write reaches the file at once, unless a write
// batch (TIniWriteBatch) holds the file. GBK, CR LF.
//
// A write never leaves a damaged file: the new text goes to a synced temporary file beside it, which
// then replaces the old one in one step (ReplaceFile), so a reader, a kill or a power cut finds the old
// file or the new one, whole. Changes are read-modify-write under a lock that holds across processes
// (a ".lock" file beside the INI file), and the file is looked at again under that lock, so two programs
// writing one file keep each other's keys. A file that exists but cannot be read (no file handle left,
// no right to it, a disk error) is never written: rewriting it from what could be read would drop
// every other key. A write that fails, or waits longer than the lock limit for another program, leaves
// the old file as it was, returns false and is told to the failure reporter. A read that fails gives
// the default and is told there too; only a missing file reads as an empty one.
//
// What a read parsed is kept for the file's later reads while the file system tells of no change to
// it (the same file, size and times); a file written in place within its file system's time step of
// being read is read again each time until that step has passed. The program's own writes replace
// the file, so every read after one sees it.
class TIniFile {
public:
    // The form in which the spellings a file holds of one name meet (see the constructor).
    using TNameForm = QString (*)(const QString &stored);
    // Without a name form, names compare without case and a name's first section and first key line
    // in it are the ones read, written and deleted, as the profile functions do. A file into which
    // earlier programs wrote one name in several spellings gives the form in which they meet: every
    // section and key line of that form then stands for the name; a read takes the last such line in
    // the file (the one written last), a write changes that line in place and removes the others, a
    // delete removes them all, and a section's keys are those of all its spellings.
    explicit TIniFile(const QString &fileName, TNameForm nameForm = nullptr);
    const QString &FileName() const { return FFileName; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // The key's value (empty when the file or the key is missing) and 0, or the error number of a
    // file that exists but could not be read, with an empty value: for values that must never be
    // taken for missing, such as a number that would start again.
    int ReadStringOrError(const QString &section, const QString &key, QString &value) const;
    bool WriteString(const QString &section, const QString &key, const QString &value);
    // The values in order, in one replace of the file: the file ends as that many WriteString
    // calls would leave it, and a kill or a power cut finds it with all of them or none.
    bool WriteStrings(const std::vector<TIniValue> &values);
    // Adds 1 to the key's integer (a missing or unreadable value counts as 0), read and written
    // under one lock: a use counter.
    bool IncrementInteger(const QString &section, const QString &key);
    // The value as it stands in the file after the "=", outer quotes and blanks kept.
    QString ReadRawString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Like Delphi's StrToIntDef over the text read.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool WriteInteger(const QString &section, const QString &key, int value);
    qint64 ReadInt64(const QString &section, const QString &key, qint64 defaultValue) const;
    bool WriteInt64(const QString &section, const QString &key, qint64 value);
    // Stored as "0"/"1", read as an integer: any non-zero integer is true.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    bool WriteBool(const QString &section, const QString &key, bool value);
    double ReadFloat(const QString &section, const QString &key, double defaultValue) const;
    bool WriteFloat(const QString &section, const QString &key, double value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;        // key names
    QStringList ReadSectionValues(const QString &section) const;  // "key=value"
    bool DeleteKey(const QString &section, const QString &key);
    bool EraseSection(const QString &section);

private:
    struct TLine {
        QString Text;      // the raw line
        QString Section;   // for a section header: its name
        QString Key;       // for a key line: its name (trimmed)
        QString Value;     // for a key line: its value (trimmed, outer quotes removed)
        enum Kind { Other, SectionHeader, KeyLine } LineKind = Other;
    };
    struct TParsed {
        std::vector<TLine> Lines;
    };
    // A change of the parsed lines; false when they already held it.
    using TChange = std::function<bool(TParsed &)>;
    // The file's lines, with the changes a write batch holds for it; a missing file reads as empty.
    // Otherwise a file that cannot be read reads as empty too, with the error number in failure when
    // asked for, else told as a failed read.
    std::shared_ptr<const TParsed> Load(int *failure = nullptr) const;
    // The file's lines as the file holds them (kept from an earlier read while it is unchanged).
    static std::shared_ptr<const TParsed> LoadFile(const QString &fileName, int &failure);
    // Makes the change in the file now, or keeps it for the write batch that holds the file.
    bool Change(const TChange &change);
    static bool ChangeNow(const QString &fileName, const std::vector<TChange> &changes);
    struct TShared;
    static TShared &Shared();
    friend class TIniWriteBatch;
    // Load for a change made under the write lock (locked false: the wait for it ran out): false,
    // told to the failure reporter, when the lock is not held or the file cannot be read.
    static bool LoadForChange(const QString &fileName, bool locked, TParsed &parsed);
    static bool Save(const QString &fileName, const TParsed &parsed);
    // Sets the key in the parsed lines; false when the file already holds that line.
    bool Apply(TParsed &p, const QString &section, const QString &key,
                      const std::function<QString(const QString *)> &valueOf);
    // The write of the value made from the key's current value (nullptr when the key is missing).
    bool Write(const QString &section, const QString &key, const std::function<QString(const QString *)> &value);
    // Where a name stands in the lines: its sections as [header, end) and, when a key is asked for,
    // its key lines in them, in file order; the last key line is the one read.
    struct TPlace {
        std::vector<std::pair<int, int>> Sections;
        std::vector<int> Keys;
        int Read() const { return Keys.empty() ? -1 : Keys.back(); }
    };
    TPlace Find(const TParsed &p, const QString &section, const QString *key = nullptr) const;
    bool SameName(const QString &stored, const QString &name, const QString &nameForm) const;

    QString FFileName;
    TNameForm FNameForm;
    static std::mutex FMutex;
};

// While one lives, the writes of the named INI files (from any thread) are kept, and each file's are
// written together when it goes: one replace of the file, made under its lock on what the file holds
// then, so the keys other programs wrote meanwhile stay. Every read of such a file sees the kept
// writes meanwhile. A write kept so returns true; a write that then fails is told to the failure
// reporter. A kill before the end leaves the file as it was. A batch inside another that holds the
// same file adds to it.
class TIniWriteBatch {
public:
    explicit TIniWriteBatch(const QStringList &fileNames);
    ~TIniWriteBatch();
    TIniWriteBatch(const TIniWriteBatch &) = delete;
    TIniWriteBatch &operator=(const TIniWriteBatch &) = delete;

private:
    QStringList FFileNames;
};

// What went wrong with an INI file.
enum class TIniFailure {
    Read,                // a read met an error other than "no file"; the caller got its default
    Write,               // the write was refused or failed; the file is as it was
    WrittenUnconfirmed,  // the new file is in place, but its folder could not be synced: not yet
                         // confirmed on the disk, a power cut may still bring the old one back
};
// Told about every INI read or write that went wrong: the kind, the file's name and the reason. The
// program's log installs one that writes to the error log and tells the user; without one, a failed
// write is only seen in the result and a failed read not at all.
using TIniFailureReporter = void (*)(TIniFailure failure, const QString &fileName, const QString &reason);
void SetIniFailureReporter(TIniFailureReporter reporter);

// Notes the INI reads of this thread that failed (other than "no file") while it lives, for a caller
// that writes back what it read: what such a read gave is only the default, and writing it back
// would replace the stored value. Scopes may nest; a failure is noted in each.
class TIniReadFailures {
public:
    TIniReadFailures();
    ~TIniReadFailures();
    TIniReadFailures(const TIniReadFailures &) = delete;
    TIniReadFailures &operator=(const TIniReadFailures &) = delete;
    bool Any() const { return FCount > 0; }
    void Note() { ++FCount; }
    TIniReadFailures *Outer() const { return FOuter; }

private:
    TIniReadFailures *FOuter;
    int FCount = 0;
};

// How long a write waits for another program's lock on the file before it gives up (10 s; tests
// shorten it).
void SetIniLockWaitLimit(int milliseconds);
