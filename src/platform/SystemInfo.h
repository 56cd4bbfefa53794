#pragma once
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

struct TIniValue;

// What the program asks of the operating system, answered for Linux. The Windows version queries
// report a 10.0 workstation unless a test sets another answer.
struct TWindowsVersion {
    int Major = 10;
    int Minor = 0;
    int Build = 19045;
    int ProductType = 1;   // 1 workstation, 2 domain controller, 3 server
};
TWindowsVersion WindowsVersion();
void SetWindowsVersionForTest(const TWindowsVersion &version);
void ResetWindowsVersionForTest();
// The raw version number as Windows' GetVersion packs it (major in the low byte, minor next).
quint32 RawWindowsVersion();

// The per-user registry stand-in: an INI file in the user's configuration folder, same key names.
// Keys are paths with "\" ("Software\\Maker\\Key"); values are texts. Every key, name and value
// reads back exactly as written, whatever characters it holds; names compare case-insensitively.
// A read of a store that exists but cannot be read gives the default and is told to the INI failure
// reporter; a caller that writes back what it read watches with TIniReadFailures.
namespace Registry {
QString FileName();
bool KeyExists(const QString &key);
void CreateKey(const QString &key);
QString ReadString(const QString &key, const QString &name, const QString &defaultValue = QString());
void WriteString(const QString &key, const QString &name, const QString &value);
// Several values (Section = key, Key = name) in one replace of the store, in order.
void WriteStrings(const std::vector<TIniValue> &values);
bool ValueExists(const QString &key, const QString &name);
void DeleteValue(const QString &key, const QString &name);
// Registered program ids of COM classes (Excel.Application and the like).
bool ProgIdRegistered(const QString &progId);
void RegisterProgId(const QString &progId);
void UnregisterProgId(const QString &progId);

// Registry writes made on this thread while a batch lives are kept, and written together in their
// order when it goes, in one replace of the file and one sync. Reads on this thread see them
// meanwhile; a batch inside another adds to the outer one. Other threads' reads and writes of the
// registry wait until the batch is written, so none of their writes is overwritten by the batch's
// older values and none of them reads a value the batch is about to replace.
class TWriteBatch {
public:
    TWriteBatch();
    ~TWriteBatch();
    TWriteBatch(const TWriteBatch &) = delete;
    TWriteBatch &operator=(const TWriteBatch &) = delete;

private:
    std::vector<TIniValue> FValues;
    std::vector<TIniValue> *FOuter;
    std::unique_lock<std::recursive_mutex> FExclusive;
};
} // namespace Registry
