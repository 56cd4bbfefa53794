#include "FileReplace.h"
#include "IniFile.h"
#include "SystemCallRecorder.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// A folder where the program replaces Config.ini alone.
const TReplacedFiles ConfigIniOnly{{QStringLiteral("Config.ini")}, {}};

QStringList Names(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The temporary file a replace of the file makes, as the replace names it.
QString TemporaryNameOfAReplace(const QString &fileName)
{
    QString temporary;
    SetFileOperationRecorder([&temporary](const TFileOperation &operation) {
        if (operation.Kind == TFileOperation::Write)
            temporary = operation.Path;
    });
    QString error;
    const TReplaceResult result = ReplaceFile(fileName, "x", error);
    SetFileOperationRecorder(nullptr);
    EXPECT_EQ(result, TReplaceResult::Durable) << error.toStdString();
    return temporary;
}

// True once the process is stopped (state T in /proc), false when it is gone or the wait ran out.
bool WaitUntilStopped(qint64 pid)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        const QByteArray stat = FileBytes(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype state = stat.lastIndexOf(')') + 2;
        if (stat.isEmpty() || state >= stat.size())
            return false;
        if (stat.at(state) == 'T')
            return true;
        QThread::msleep(5);
    }
    return false;
}

} // namespace

// Only what a replace names its temporary file, and only for a file the program replaces there, is
// ever removed: a user's files of like names, another program's temporary files, an export's
// temporary file, a folder and a link of the replaces' form all stay.
TEST(FileReplace, LeftoversAreOnlyTheReplacesOwnNames)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QLatin1Char('/');
    const QString left = TemporaryNameOfAReplace(path + QStringLiteral("Config.ini"));
    ASSERT_TRUE(left.startsWith(path + QStringLiteral("Config.ini.qelv-"))) << left.toStdString();
    ASSERT_FALSE(QFile::exists(left)) << "a replace that ended leaves nothing";
    const TReplacedFiles own{{QStringLiteral("Config.ini"), QStringLiteral("运单 1.pdf")}, QStringLiteral("[0-9]+\\.pdf")};
    struct TName {
        const char *Name;
        bool Removed;
        const char *Rule;
    };
    static const TName names[] = {
        {"Config.ini.qelv-a1B2c3", true, "a replace's temporary file of a name listed"},
        {"运单 1.pdf.qelv-ZZ9zz9", true, "of any name listed"},
        {"2024.pdf.qelv-b4C5d6", true, "of a name of the shape"},
        {"notes.qelv-backup", false, "a user's file: \"notes\" is no file the program replaces"},
        {"Other.ini.qelv-a1B2c3", false, "another program's temporary file"},
        {"config.ini.qelv-a1B2c3", false, "a listed name in other letters"},
        {"x2024.pdf.qelv-b4C5d6", false, "the shape is of the whole name"},
        {"Config.ini.123456", false, "a user's file: the form before the infix"},
        {"Config.ini.qelv-12345", false, "five characters"},
        {"Config.ini.qelv-1234567", false, "seven characters"},
        {"Config.ini.qelv-12_456", false, "not a letter or digit"},
        {"Config.ini.qelv-123456.bak", false, "a name after it"},
        {".qelv-a1B2c3", false, "no file name before: a grid export's temporary file"},
        {".qelv-a1B2c3.xlsx", false, "a grid export's temporary file"},
        {"Config.ini.QELV-123456", false, "the infix in other letters"},
    };
    for (const TName &name : names)
        ASSERT_TRUE(WriteFileBytes(path + QString::fromUtf8(name.Name), "kept?"));
    ASSERT_TRUE(WriteFileBytes(left, "left by a kill"));
    ASSERT_TRUE(QDir(path).mkdir(QStringLiteral("Config.ini.qelv-abcdef")));
    ASSERT_TRUE(QFile::link(path + QStringLiteral("Config.ini.123456"), path + QStringLiteral("2024.pdf.qelv-abcdef")));

    const QStringList removed = RemoveReplaceLeftovers(folder.path(), own);
    const QStringList remaining = Names(folder.path());
    for (const TName &name : names) {
        SCOPED_TRACE(name.Rule);
        EXPECT_EQ(remaining.contains(QString::fromUtf8(name.Name)), !name.Removed) << name.Name;
        EXPECT_EQ(removed.contains(QString::fromUtf8(name.Name)), name.Removed) << name.Name;
    }
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(remaining.contains(QStringLiteral("Config.ini.qelv-abcdef")));
    EXPECT_TRUE(remaining.contains(QStringLiteral("2024.pdf.qelv-abcdef")));
    EXPECT_EQ(FileBytes(path + QStringLiteral("Config.ini.123456")), "kept?");
    EXPECT_EQ(removed.size(), 4);
    EXPECT_TRUE(RemoveReplaceLeftovers(path + QStringLiteral("missing"), own).isEmpty());
}

// A cleaner in another program may come between the making of a replace's temporary file and its
// lock, and remove the file as a leftover: the replace makes another, and the file arrives all the
// same. Against a cleaner that always comes the replace gives up, the old file as it was.
TEST(FileReplace, AReplaceMakesAnotherTemporaryFileWhenACleanerTookItsOwn)
{
    static const struct {
        int Cleanings;
        TReplaceResult Result;
        const char *Content;
        int Cleaned;
    } cleaners[] = {
        {1, TReplaceResult::Durable, "[new]\r\n", 1},
        {1000, TReplaceResult::Failed, "[old]\r\n", 100},
    };
    for (const auto &cleaner : cleaners) {
        SCOPED_TRACE(cleaner.Cleanings);
        QTemporaryDir folder;
        const QString config = folder.path() + QStringLiteral("/Config.ini");
        ASSERT_TRUE(WriteFileBytes(config, "[old]\r\n"));
        int cleanings = cleaner.Cleanings;
        QStringList cleaned;
        SetUnlockedTemporaryHook([&](const QString &) {
            if (cleanings-- > 0)
                cleaned << RemoveReplaceLeftovers(folder.path(), ConfigIniOnly);
        });
        QString error;
        const TReplaceResult result = ReplaceFile(config, "[new]\r\n", error);
        SetUnlockedTemporaryHook(nullptr);
        EXPECT_EQ(result, cleaner.Result) << error.toStdString();
        EXPECT_EQ(FileBytes(config).toStdString(), cleaner.Content);
        EXPECT_EQ(cleaned.size(), cleaner.Cleaned) << "the cleaner took the temporary files it came for";
        EXPECT_EQ(Names(folder.path()), QStringList{QStringLiteral("Config.ini")});
    }
}

// A second process replaces the file and stops inside the replace, its temporary file synced and not
// yet renamed: while it lives the temporary file is its own and stays; once it is killed the file is
// left over and goes, and the file itself is whole as it was.
TEST(FileReplace, AReplaceUnderWayInAnotherProcessKeepsItsFile)
{
    if (const QString folder = qEnvironmentVariable("QELV_REPLACE_CHILD"); !folder.isEmpty()) {
        ASSERT_TRUE(SystemCallsInterposed());
        SetSystemCallRecorder([](const TFileOperation &operation) {
            if (operation.Kind == TFileOperation::Sync && operation.Path.contains(QLatin1String(".qelv-")))
                std::raise(SIGSTOP);
        });
        QString error;
        ReplaceFile(folder + QStringLiteral("/Config.ini"), "[new]\r\n", error);
        ADD_FAILURE() << "the replace ended without the stop";
        return;
    }
    QTemporaryDir folder, out;
    const QString config = folder.path() + QStringLiteral("/Config.ini");
    ASSERT_TRUE(WriteFileBytes(config, "[old]\r\nkey=1\r\n"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QELV_REPLACE_CHILD"), folder.path());
    // What the killed child leaves in its temporary folders goes with ours.
    QDir(out.path()).mkdir(QStringLiteral("tmp"));
    environment.insert(QStringLiteral("TMPDIR"), out.path() + QStringLiteral("/tmp"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardOutputFile(out.path() + QStringLiteral("/output"));
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FileReplace.AReplaceUnderWay*")});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    const bool stopped = WaitUntilStopped(pid);
    const QStringList inFlight = Names(folder.path()).filter(QStringLiteral("Config.ini.qelv-"));

    const QStringList removedWhileItRuns = RemoveReplaceLeftovers(folder.path(), ConfigIniOnly);
    const QStringList whileItRuns = Names(folder.path());
    ::kill(pid, SIGKILL);
    // Qt may have noticed the end already.
    if (child.state() != QProcess::NotRunning)
        child.waitForFinished(60000);
    const QByteArray said = FileBytes(out.path() + QStringLiteral("/output"));
    ASSERT_TRUE(stopped) << said.toStdString();
    ASSERT_EQ(inFlight.size(), 1) << Names(folder.path()).join(' ').toStdString();
    EXPECT_TRUE(removedWhileItRuns.isEmpty()) << "the running replace's file was taken for a leftover";
    EXPECT_TRUE(whileItRuns.contains(inFlight[0]));
    EXPECT_EQ(FileBytes(folder.path() + QLatin1Char('/') + inFlight[0]), "[new]\r\n");

    EXPECT_EQ(RemoveReplaceLeftovers(folder.path(), ConfigIniOnly), inFlight);
    EXPECT_EQ(Names(folder.path()), QStringList{QStringLiteral("Config.ini")});
    EXPECT_EQ(FileBytes(config), "[old]\r\nkey=1\r\n");
}

// A file written for the first time gets the mode the user's umask gives, as any file a program of
// theirs makes; a file replaced keeps its own mode, whatever the umask. Each way the program writes
// whole files, under a private umask and the usual ones.
TEST(FileReplace, ANewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto modeOf = [](const QString &name) {
        struct stat info {};
        return ::stat(QFile::encodeName(name).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    // Each writer makes or replaces the file of that name; false when it failed.
    using TWriter = std::function<bool(const QString &name)>;
    const struct {
        const char *Name;
        TWriter Write;
    } Writers[] = {
        {"ReplaceFile", [](const QString &name) {
             QString error;
             return ReplaceFile(name, "bytes", error) == TReplaceResult::Durable;
         }},
        {"ReplaceFileWithoutSync", [](const QString &name) {
             QString error;
             return ReplaceFileWithoutSync(name, "bytes", error);
         }},
        {"Config.ini", [](const QString &name) { return TIniFile(name).IncrementInteger("UI", "Width"); }},
        // An export: the writer of the workbook makes its file anew beside the target.
        {"ReplaceFileWithWritten", [](const QString &name) {
             const QString written = name + QStringLiteral(".written");
             const int fd = ::open(QFile::encodeName(written).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
             if (fd < 0 || ::write(fd, "bytes", 5) != 5 || ::close(fd) != 0)
                 return false;
             QString error;
             return ReplaceFileWithWritten(name, written, error) == TReplaceResult::Durable;
         }},
    };
    const mode_t before = ::umask(022);
    for (const mode_t mask : {mode_t(077), mode_t(022), mode_t(027), mode_t(002)}) {
        ::umask(mask);
        for (const auto &writer : Writers) {
            SCOPED_TRACE(testing::Message() << writer.Name << ", umask 0" << std::oct << mask);
            const QString name = folder.filePath(QStringLiteral("%1-%2.ini").arg(writer.Name).arg(mask, 0, 8));
            ASSERT_TRUE(writer.Write(name));
            EXPECT_EQ(modeOf(name), int(0666 & ~mask)) << "a new file, mode 0" << std::oct << modeOf(name);
            for (const int kept : {0600, 0640, 0664}) {
                ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), mode_t(kept)), 0);
                ASSERT_TRUE(writer.Write(name));
                EXPECT_EQ(modeOf(name), kept) << "a replaced file, mode 0" << std::oct << modeOf(name);
            }
        }
    }
    ::umask(before);
    QThreadPool::globalInstance()->waitForDone();
}
