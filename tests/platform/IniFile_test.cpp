#include "IniFile.h"
#include "CodePage.h"
#include "FileReplace.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {
// "Config.ini" in the folder, holding the text.
QString IniHolding(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString name = dir.path() + "/Config.ini";
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return name;
}
} // namespace

TEST(IniFile, ProfileSemantics)
{
    QTemporaryDir dir;
    const QString name = IniHolding(dir, "; kept comment\r\n[UI]\r\nWidth = 200 \r\n\r\n[Other]\r\nA=\"quoted\"\r\n");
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

// --- Writes that lose nothing: a killed writer, a full disk, two processes at once ---

#include <QDir>
#include <QRandomGenerator>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs body in a child process and returns the child's pid; the child ends with body's result.
template <typename F>
pid_t Spawn(F body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    return pid;
}

int WaitExitCode(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QSet<QString> KeysOf(const QString &fileName)
{
    TIniFile ini(fileName);
    QSet<QString> keys;
    for (const QString &section : ini.ReadSections())
        for (const QString &key : ini.ReadSection(section))
            keys.insert(section + '/' + key);
    return keys;
}

QStringList FolderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(IniFileWrites, KilledWriterNeverLosesKeys)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/Config.ini";
    TIniFile seed(name);
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(seed.WriteString(QStringLiteral("LetterSN"), QStringLiteral("WAYBILL%1").arg(i), QString::number(1000 + i)));
    QRandomGenerator random(20261213);
    for (int run = 0; run < 30; ++run) {
        const QSet<QString> before = KeysOf(name);
        const pid_t child = Spawn([&] {
            TIniFile ini(name);
            // Both kinds of write by turns: a value and a use counter.
            for (int i = 0;; ++i)
                if (i % 2)
                    ini.IncrementInteger(QStringLiteral("Run%1").arg(run), QStringLiteral("K%1").arg(i));
                else
                    ini.WriteString(QStringLiteral("Run%1").arg(run), QStringLiteral("K%1").arg(i), QStringLiteral("值%1").arg(i));
            return 0;
        });
        usleep(random.bounded(1000, 30000));
        kill(child, SIGKILL);
        WaitExitCode(child);
        const QSet<QString> after = KeysOf(name);
        ASSERT_TRUE(after.contains(before)) << "run " << run << " lost keys";
    }
    EXPECT_EQ(TIniFile(name).ReadString("letterSN", "waybill39", ""), "1039");
}

TEST(IniFileWrites, FullDiskFailsAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/Config.ini";
    TIniFile ini(name);
    ASSERT_TRUE(ini.WriteString("Server", "DbServerName", "127.0.0.1"));
    QFile before(name);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = before.readAll();
    before.close();

    // The child writes under a 1 KB file-size limit, one value and a batch; it answers 3 when the
    // write failed and the failure reached the reporter, 1 when the write claimed success.
    for (const bool batch : {false, true}) {
        const pid_t child = Spawn([&] {
            static bool reported = false;
            SetIniFailureReporter([](TIniFailure failure, const QString &, const QString &) {
                reported = failure == TIniFailure::Write;
            });
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1024, 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            TIniFile writer(name);
            const QString big(2000, QChar('x'));
            std::vector<TIniValue> values;
            values.push_back({QStringLiteral("histroy"), QStringLiteral("Big"), big});
            values.push_back({QStringLiteral("UI"), QStringLiteral("Width"), QStringLiteral("1")});
            const bool written = batch ? writer.WriteStrings(values) : writer.WriteString("LastPrintInfo", "Big", big);
            return written ? 1 : (reported ? 3 : 2);
        });
        EXPECT_EQ(WaitExitCode(child), 3) << batch;
        QFile after(name);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), oldBytes) << batch;
        EXPECT_EQ(FolderEntries(dir.path()), QStringList({"Config.ini", "Config.ini.lock"})) << batch;   // no temporary left
    }
}

TEST(IniFileWrites, TwoProcessesKeepEachOthersKeys)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/Config.ini";
    const auto writer = [&](const QString &section) {
        return [&, section] {
            TIniFile ini(name);
            for (int i = 0; i < 150; ++i)
                if (!ini.WriteInteger(section, QStringLiteral("Key%1").arg(i), i))
                    return 1;
            return 0;
        };
    };
    const pid_t a = Spawn(writer(QStringLiteral("LetterSN")));
    const pid_t b = Spawn(writer(QStringLiteral("Server")));
    ASSERT_EQ(WaitExitCode(a), 0);
    ASSERT_EQ(WaitExitCode(b), 0);
    TIniFile ini(name);
    EXPECT_EQ(ini.ReadSection("LetterSN").size(), 150);
    EXPECT_EQ(ini.ReadSection("Server").size(), 150);
}

#include <sys/stat.h>

TEST(IniFileWrites, AValueTheFileHoldsAlreadyIsNotWrittenAgain)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/Config.ini";
    // A second name for the file as written: while the write leaves the file alone, both names
    // share it (two links); a replaced file leaves the probe alone with the old one.
    const QByteArray probe = QFile::encodeName(dir.path() + "/probe");
    const auto links = [&] {
        struct stat info {};
        return ::stat(probe.constData(), &info) == 0 ? int(info.st_nlink) : 0;
    };
    TIniFile ini(name);
    ASSERT_TRUE(ini.WriteInteger("LastPrintInfo", "nLeft", 12));
    ASSERT_EQ(::link(QFile::encodeName(name).constData(), probe.constData()), 0);
    // Same value, also under another spelling of the names: the file is not replaced.
    EXPECT_TRUE(ini.WriteInteger("LastPrintInfo", "nLeft", 12));
    EXPECT_TRUE(ini.WriteString("lastprintinfo", "NLEFT", "12"));
    EXPECT_EQ(links(), 2);
    EXPECT_TRUE(ini.ReadSection("LastPrintInfo") == QStringList{"nLeft"});
    // A changed value is written, the file whole.
    EXPECT_TRUE(ini.WriteInteger("LastPrintInfo", "nLeft", 13));
    EXPECT_EQ(links(), 1);
    EXPECT_EQ(ini.ReadInteger("LastPrintInfo", "nLeft", 0), 13);
}

TEST(IniFileWrites, ABatchLeavesTheFileAsItsWritesOneByOne)
{
    QTemporaryDir dir;
    const QByteArray seed = "; kept\r\n[Update]\r\nLastApp=old\r\n\r\n[Server]\r\nDBServerIP=10.0.0.1\r\n";
    const std::vector<TIniValue> batch = {
        {"update", "LASTAPP", "/opt/QelvLetter"},   // an existing key under another spelling keeps its own
        {"Update", "uid", "2026-12-14"},            // a new key after the section's last line
        {"Server", "DBServerIP", "10.0.0.1"},       // a value the file holds already
        {"Neu", "Name", QStringLiteral("张三")},    // a new section at the end, in the code page
        {"Neu", "Name", QStringLiteral("李四")},    // the later value of a key wins
    };
    const QString oneByOne = IniHolding(dir, seed);
    for (const TIniValue &v : batch)
        ASSERT_TRUE(TIniFile(oneByOne).WriteString(v.Section, v.Key, v.Value));
    QFile::rename(oneByOne, dir.path() + "/one-by-one.ini");
    const QString batched = IniHolding(dir, seed);
    ASSERT_TRUE(TIniFile(batched).WriteStrings(batch));
    QFile a(dir.path() + "/one-by-one.ini"), b(batched);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), a.readAll());

    // A batch of values the file holds leaves the file alone; nothing is left beside it.
    QFile::remove(dir.path() + "/one-by-one.ini");
    const QByteArray probe = QFile::encodeName(dir.path() + "/probe");
    ASSERT_EQ(::link(QFile::encodeName(batched).constData(), probe.constData()), 0);
    EXPECT_TRUE(TIniFile(batched).WriteStrings({batch[0], batch[4]}));
    struct stat info {};
    ASSERT_EQ(::stat(probe.constData(), &info), 0);
    EXPECT_EQ(info.st_nlink, 2u);
    QFile::remove(QString::fromLocal8Bit(probe));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList({"Config.ini", "Config.ini.lock"}));
}

TEST(IniFileWrites, CounterIncrementsWhatTheFileHolds)
{
    QTemporaryDir dir;
    const QString name = IniHolding(dir, "[histroy]\r\nT1=5\r\nT2=x\r\nT3=\r\n");
    TIniFile ini(name), other(name);
    static const struct {
        const char *Key;
        int After;   // what ReadInteger(.., 0) + 1 gave before
    } Rows[] = {{"t1", 6}, {"T2", 1}, {"T3", 1}, {"T4", 1}, {"T4", 2}};
    for (const auto &row : Rows) {
        EXPECT_TRUE(ini.IncrementInteger("HISTROY", row.Key)) << row.Key;
        EXPECT_EQ(other.ReadInteger("histroy", row.Key, 0), row.After) << row.Key;
    }
    // A value another program wrote meanwhile is the one counted on.
    other.WriteInteger("histroy", "T1", 40);
    ini.IncrementInteger("histroy", "T1");
    EXPECT_EQ(ini.ReadInteger("histroy", "T1", 0), 41);
    EXPECT_EQ(ini.ReadSection("histroy"), QStringList({"T1", "T2", "T3", "T4"})) << "stored spellings kept";
}

TEST(IniFileWrites, AFileInAFolderNotYetMadeIsWrittenWithItsFolder)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/new/sub/Config.ini";
    TIniFile ini(name);
    ini.WriteInteger("UI", "Width", 7);
    ini.IncrementInteger("histroy", "T1");
    EXPECT_EQ(TIniFile(name).ReadInteger("ui", "width", 0), 7);
    EXPECT_EQ(TIniFile(name).ReadInteger("histroy", "T1", 0), 1);
}

TEST(IniFileWrites, AReplacedFileKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/Config.ini";
    const QByteArray path = QFile::encodeName(name);
    const auto mode = [&] {
        struct stat info {};
        return ::stat(path.constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    TIniFile ini(name);
    ASSERT_TRUE(ini.WriteString("histroy", "T1", "1"));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode(), int(0666 & ~mask)) << "a new file: as the umask gives";
    for (const int kept : {0600, 0664}) {
        ASSERT_EQ(::chmod(path.constData(), mode_t(kept)), 0);
        ASSERT_TRUE(ini.IncrementInteger("histroy", "T1"));
        EXPECT_EQ(mode(), kept);
    }
    EXPECT_EQ(ini.ReadInteger("histroy", "T1", 0), 3);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList({"Config.ini", "Config.ini.lock"}));
}

TEST(IniFileWrites, ReplacingLeavesNoFileOpen)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/Config.ini";
    const auto openFiles = [] {
        QThreadPool::globalInstance()->waitForDone();   // the old copies are let go there
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
    };
    TIniFile ini(name);
    ASSERT_TRUE(ini.IncrementInteger("histroy", "T1"));
    const qsizetype before = openFiles();
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(ini.IncrementInteger("histroy", "T1"));
    EXPECT_EQ(openFiles(), before);
    EXPECT_EQ(ini.ReadInteger("histroy", "T1", 0), 51);
}

namespace {
struct TToldFailure {
    TIniFailure Failure;
    QString FileName;
    QString Reason;
};
std::vector<TToldFailure> toldFailures;
void NoteFailure(TIniFailure failure, const QString &fileName, const QString &reason)
{
    toldFailures.push_back({failure, fileName, reason});
}
} // namespace

// A file that exists but cannot be read gives every reader its default and is told, once a read,
// with the file and the reason; a missing file is only an empty one and is not told.
TEST(IniFileReads, AReadThatFailsGivesTheDefaultAndIsTold)
{
    QTemporaryDir dir;
    const QString name = IniHolding(dir, "[LetterSN]\r\nSF1=ZT0041\r\n[UI]\r\nStyle=3\r\n");
    SetIniFailureReporter(NoteFailure);
    const TIniFile ini(name);
    static const struct {
        int Error;
        const char *Rule;
    } rows[] = {
        {EIO, "a disk error"},
        {EMFILE, "out of file handles"},
        {EACCES, "no right to the file (root reads any file, so only the seam can show it)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Rule);
        toldFailures.clear();
        SetFileReadFault([&](const QString &fileName) { return fileName == name ? row.Error : 0; });
        TIniReadFailures failures;
        EXPECT_EQ(ini.ReadString("LetterSN", "SF1", "default"), "default");
        EXPECT_EQ(ini.ReadInteger("UI", "Style", 7), 7);
        EXPECT_FALSE(ini.SectionExists("UI"));
        EXPECT_TRUE(ini.ReadSectionValues("LetterSN").isEmpty());
        SetFileReadFault(nullptr);
        EXPECT_TRUE(failures.Any());
        ASSERT_EQ(toldFailures.size(), 4u);
        for (const TToldFailure &told : toldFailures) {
            EXPECT_EQ(told.Failure, TIniFailure::Read);
            EXPECT_EQ(told.FileName, name);
            EXPECT_EQ(told.Reason, QString::fromLocal8Bit(std::strerror(row.Error)));
        }
    }

    // Read again, and a missing file: defaults, nothing told, nothing noted.
    toldFailures.clear();
    TIniReadFailures failures;
    EXPECT_EQ(ini.ReadString("LetterSN", "SF1", "default"), "ZT0041");
    EXPECT_EQ(TIniFile(dir.path() + "/none.ini").ReadString("LetterSN", "SF1", "default"), "default");
    EXPECT_FALSE(failures.Any());
    EXPECT_TRUE(toldFailures.empty());
    SetIniFailureReporter(nullptr);
}

// A folder sync that fails once the new file is in place: the write happened (every read sees it),
// so it is told as not yet confirmed on the disk, not as a failed write.
TEST(IniFileWrites, AFolderSyncThatFailsIsToldAsUnconfirmed)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/Config.ini";
    TIniFile ini(name);
    ASSERT_TRUE(ini.WriteString("LetterSN", "SF1", "ZT0041"));
    SetIniFailureReporter(NoteFailure);
    toldFailures.clear();
    SetFolderSyncFault([&](const QString &folder) { return folder == dir.path() ? EIO : 0; });
    EXPECT_TRUE(ini.WriteString("LetterSN", "SF1", "ZT0042"));
    SetFolderSyncFault(nullptr);
    SetIniFailureReporter(nullptr);
    EXPECT_EQ(ini.ReadString("LetterSN", "SF1", ""), "ZT0042");
    ASSERT_EQ(toldFailures.size(), 1u);
    EXPECT_EQ(toldFailures[0].Failure, TIniFailure::WrittenUnconfirmed);
    EXPECT_EQ(toldFailures[0].FileName, name);
    EXPECT_EQ(toldFailures[0].Reason, QString::fromLocal8Bit(std::strerror(EIO)));
}

// The checked read tells a file that could not be read from one that is missing, and never gives a
// value from a file it could not read.
TEST(IniFile, CheckedReadTellsAFailedReadFromAMissingFile)
{
    QTemporaryDir dir;
    const QString name = IniHolding(dir, "[LetterSN]\r\nA1=ZT0041\r\n");
    static const struct {
        int Fault;        // the read's error, 0 to read
        const char *Key;
        int Told;
        const char *Value;
    } Rows[] = {
        {0, "a1", 0, "ZT0041"},
        {0, "B2", 0, ""},               // a missing key is empty, not a failure
        {ENOENT, "A1", 0, ""},          // no file: nothing stored yet
        {EIO, "A1", EIO, ""},
        {EMFILE, "A1", EMFILE, ""},
        {EACCES, "A1", EACCES, ""},
    };
    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Fault);
        SetFileReadFault([&](const QString &fileName) { return fileName == name ? row.Fault : 0; });
        QString value = QStringLiteral("-");
        EXPECT_EQ(TIniFile(name).ReadStringOrError("LetterSN", row.Key, value), row.Told);
        EXPECT_EQ(value, QString::fromLatin1(row.Value));
    }
    SetFileReadFault(nullptr);
}

// --- Reads that keep what they parsed while the file is unchanged, and batches of writes ---

#include "FolderWatch.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QThread>
#include <thread>

namespace {

// Reads the file until a read finds what an earlier one parsed: a file is read again while it is
// within its file system's time step of its last change. False when that never came.
bool ReadUntilKept(TFolderWatch &watch, const TIniFile &ini)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        ini.ReadString("UI", "Style", "");
        watch.Clear();
        ini.ReadString("UI", "Style", "");
        if (watch.Opens("Config.ini") == 0)
            return true;
        QThread::msleep(5);
    }
    return false;
}

// The file's new bytes as another program leaves them: a new file renamed over it, or the file
// opened and written again where it is.
void ReplaceAsAnotherProgram(const QString &name, const QByteArray &bytes)
{
    ASSERT_TRUE(WriteFileBytes(name + ".other", bytes));
    ASSERT_EQ(::rename(QFile::encodeName(name + ".other").constData(), QFile::encodeName(name).constData()), 0);
}

void WriteInPlace(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

// However many reads, of whatever kind and through however many objects, an unchanged file is
// opened once; each change another writer makes is seen by the next read.
TEST(IniFileReads, AnUnchangedFileIsOpenedOnceAndEveryChangeIsSeen)
{
    QTemporaryDir dir;
    const QString name = IniHolding(dir, "[UI]\r\nStyle=3\r\n[Server]\r\nDBServerIP=10.0.0.1\r\n");
    TFolderWatch watch(dir.path());
    ASSERT_TRUE(watch.Ready());
    const TIniFile a(name), b(name);
    ASSERT_TRUE(ReadUntilKept(watch, a)) << "every read opened the file";
    watch.Clear();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(b.ReadInteger("ui", "style", 0), 3);
        EXPECT_EQ(TIniFile(name).ReadString("Server", "DBServerIP", ""), "10.0.0.1");
        EXPECT_TRUE(a.SectionExists("Server"));
        EXPECT_EQ(a.ReadSections(), QStringList({"UI", "Server"}));
        QString value;
        EXPECT_EQ(b.ReadStringOrError("UI", "Style", value), 0);
    }
    EXPECT_EQ(watch.Opens("Config.ini"), 0);

    static const struct {
        void (*Change)(const QString &name, const QByteArray &bytes);
        QByteArray Bytes;
        const char *Style;   // as read next
        const char *Rule;
    } rows[] = {
        {ReplaceAsAnotherProgram, "[UI]\r\nStyle=4\r\n[Server]\r\nDBServerIP=10.0.0.1\r\n", "4", "another file in its place, same size"},
        {WriteInPlace, "[UI]\r\nStyle=5\r\n[Server]\r\nDBServerIP=10.0.0.1\r\n", "5", "written in place, same size"},
        {WriteInPlace, "[UI]\r\nStyle=60\r\n", "60", "written in place, another size"},
        {[](const QString &file, const QByteArray &) { QFile::remove(file); }, "", "", "removed"},
        {ReplaceAsAnotherProgram, "[UI]\r\nStyle=7\r\n", "7", "made again"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Rule);
        if (QFile::exists(name)) {
            ASSERT_TRUE(ReadUntilKept(watch, a));
        }
        row.Change(name, row.Bytes);
        EXPECT_EQ(b.ReadString("UI", "Style", ""), row.Style);
        EXPECT_EQ(a.ReadString("UI", "Style", ""), row.Style);
    }
    // This program's own write: the next read sees it, through any object.
    ASSERT_TRUE(ReadUntilKept(watch, a));
    ASSERT_TRUE(TIniFile(name).WriteInteger("UI", "Style", 8));
    EXPECT_EQ(a.ReadInteger("UI", "Style", 0), 8);
}

// A file changed in place within the time step of its times may leave them as they were (kernels
// before fine-grained file times): a file read so soon after a change is read again by every read,
// and a change in place right after a read is seen.
TEST(IniFileReads, AFileJustChangedIsReadAgainByEveryRead)
{
    QTemporaryDir dir;
    const QString name = IniHolding(dir, "[UI]\r\nStyle=0\r\n");
    TFolderWatch watch(dir.path());
    ASSERT_TRUE(watch.Ready());
    const TIniFile ini(name);
    int soonEnough = 0;
    for (int round = 1; round <= 50; ++round) {
        WriteInPlace(name, "[UI]\r\nStyle=" + QByteArray::number(round % 10) + "\r\n");
        QElapsedTimer sinceChange;
        sinceChange.start();
        watch.Clear();
        ASSERT_EQ(ini.ReadInteger("UI", "Style", -1), round % 10);
        ASSERT_EQ(ini.ReadInteger("UI", "Style", -1), round % 10);
        // Both reads within 10 ms of the change, well inside any file system's step.
        if (sinceChange.elapsed() < 10) {
            ++soonEnough;
            EXPECT_EQ(watch.Opens("Config.ini"), 2) << "round " << round;
        }
        WriteInPlace(name, "[UI]\r\nStyle=" + QByteArray::number((round + 5) % 10) + "\r\n");
        ASSERT_EQ(ini.ReadInteger("UI", "Style", -1), (round + 5) % 10) << "round " << round;
    }
    EXPECT_GT(soonEnough, 0) << "no round read the file soon enough after its change";
}

// A batch's writes of a file, from any thread and through any object, reach it in one replace when
// the batch ends, on what the file holds then; reads see them meanwhile. Files it does not hold are
// written at once, and a batch that changes nothing leaves the file alone.
TEST(IniFileWrites, ABatchReplacesEachFileItHoldsOnce)
{
    QTemporaryDir dir;
    const QString name = IniHolding(dir, "[dev]\r\nQuickExit=1\r\n[Old]\r\nGone=1\r\n");
    const QString other = dir.path() + "/update.ini";
    TFolderWatch watch(dir.path());
    ASSERT_TRUE(watch.Ready());
    {
        TIniWriteBatch batch({name});
        {
            TIniWriteBatch inner({name});
            EXPECT_TRUE(TIniFile(name).WriteString("Server", "DBServerIP", "127.0.0.1"));
        }
        TIniFile ini(name);
        EXPECT_TRUE(ini.WriteString("Server", "DbServerName", "127.0.0.1"));
        EXPECT_TRUE(ini.IncrementInteger("web", "c"));
        EXPECT_TRUE(ini.DeleteKey("dev", "QuickExit"));
        EXPECT_TRUE(ini.EraseSection("Old"));
        std::thread([&] { EXPECT_TRUE(TIniFile(name).WriteStrings({{"update", "uid", "2026-12-17"}})); }).join();
        EXPECT_TRUE(TIniFile(other).WriteInteger("web", "c", 3));
        EXPECT_EQ(watch.Replaces("Config.ini"), 0);
        EXPECT_EQ(watch.Replaces("update.ini"), 1);
        std::thread([&] {
            const TIniFile seen(name);
            EXPECT_EQ(seen.ReadString("server", "dbservername", ""), "127.0.0.1");
            EXPECT_EQ(seen.ReadInteger("web", "c", 0), 1);
            EXPECT_FALSE(seen.ValueExists("dev", "QuickExit"));
            EXPECT_FALSE(seen.SectionExists("Old"));
            EXPECT_EQ(seen.ReadString("update", "uid", ""), "2026-12-17");
        }).join();
        // Another program's key, written meanwhile, stays.
        ReplaceAsAnotherProgram(name, "[dev]\r\nQuickExit=1\r\n[Old]\r\nGone=1\r\n[web]\r\nc=5\r\n[Other]\r\nKey=1\r\n");
        watch.Clear();
    }
    EXPECT_EQ(watch.Replaces("Config.ini"), 1);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[dev]\r\n[web]\r\nc=6\r\n[Other]\r\nKey=1\r\n[Server]\r\nDBServerIP=127.0.0.1\r\n"
                              "DbServerName=127.0.0.1\r\n[update]\r\nuid=2026-12-17\r\n");

    watch.Clear();
    {
        TIniWriteBatch batch({name});
        EXPECT_TRUE(TIniFile(name).WriteInteger("web", "c", 6));
    }
    EXPECT_EQ(watch.Replaces("Config.ini"), 0);
}

// A batch ending on a file that cannot be read writes nothing over it and tells the write as failed.
TEST(IniFileWrites, ABatchEndingOnAnUnreadableFileLeavesIt)
{
    QTemporaryDir dir;
    const QByteArray bytes = "[dev]\r\nQuickExit=1\r\n";
    const QString name = IniHolding(dir, bytes);
    SetIniFailureReporter(NoteFailure);
    toldFailures.clear();
    {
        TIniWriteBatch batch({name});
        EXPECT_TRUE(TIniFile(name).WriteInteger("web", "c", 3));
        SetFileReadFault([&](const QString &fileName) { return fileName == name ? EIO : 0; });
    }
    SetFileReadFault(nullptr);
    SetIniFailureReporter(nullptr);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    ASSERT_EQ(toldFailures.size(), 1u);
    EXPECT_EQ(toldFailures[0].Failure, TIniFailure::Write);
}
