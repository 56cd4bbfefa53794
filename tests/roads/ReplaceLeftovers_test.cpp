#include "RoadProgram.h"
#include "SystemCallRecorder.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

// The road of a kill inside a replace: QelvLetter starts on a program folder whose Config.ini holds a
// user's setting and is killed by SIGKILL inside its first replace of Config.ini, the new text synced
// under its temporary name and not yet renamed. The start runs in a child process (this binary again,
// asked by QELV_LEFTOVER_CHILD), which leaves its program folder's path for the parent. The next start
// of QelvLetter on that folder removes the temporary file, and only it: Config.ini is whole, and the
// user's files whose names look alike stay.

namespace {

const QByteArray UsersConfig = "[dev]\r\nQuickExit=1\r\n";

QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The names under the folder, print/ included, that a replace gives its temporary file.
QStringList TemporaryNames(const QString &folder)
{
    QStringList names;
    for (const QString &sub : {QString(), QStringLiteral("print/")})
        for (const QString &name : QDir(folder + sub).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (name.contains(QLatin1String(".qelv-")))
                names << sub + name;
    return names;
}

// The child: the program folder with the user's Config.ini, then the start until the kill.
void RunKilledStart(const QString &out)
{
    auto *program = new TRoadProgram;   // left to the parent, with its folder
    ASSERT_TRUE(WriteAll(program->File(QStringLiteral("Config.ini")), UsersConfig));
    QFile folder(out + QStringLiteral("/folder"));
    ASSERT_TRUE(folder.open(QIODevice::WriteOnly) && folder.write(program->Folder().toUtf8()) > 0);
    folder.close();
    ASSERT_TRUE(SystemCallsInterposed());
    SetSystemCallRecorder([](const TFileOperation &operation) {
        if (operation.Kind == TFileOperation::Sync && operation.Path.contains(QLatin1String("/Config.ini.qelv-")))
            std::raise(SIGKILL);
    });
    program->Start();
    ADD_FAILURE() << "the start ended without the kill";
}

} // namespace

TEST(ReplaceLeftovers, TheNextStartRemovesWhatAKillInsideAReplaceLeft)
{
    if (const QString out = qEnvironmentVariable("QELV_LEFTOVER_CHILD"); !out.isEmpty()) {
        RunKilledStart(out);
        return;
    }
    QTemporaryDir out;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QELV_LEFTOVER_CHILD"), out.path());
    // What the killed child leaves in its temporary folders, its program folder too, goes with ours.
    QDir(out.path()).mkdir(QStringLiteral("tmp"));
    environment.insert(QStringLiteral("TMPDIR"), out.path() + QStringLiteral("/tmp"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardOutputFile(out.path() + QStringLiteral("/output"));
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ReplaceLeftovers.*")});
    ASSERT_TRUE(child.waitForStarted());
    // Qt may have noticed the end already.
    if (child.state() != QProcess::NotRunning && !child.waitForFinished(240000)) {
        child.kill();
        child.waitForFinished();
        FAIL() << "the child did not end";
    }
    const QByteArray said = ReadAll(out.path() + QStringLiteral("/output"));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << said.toStdString();
    ASSERT_FALSE(said.contains("Failure")) << said.toStdString();
    const QString folder = QString::fromUtf8(ReadAll(out.path() + QStringLiteral("/folder")));
    ASSERT_FALSE(folder.isEmpty()) << said.toStdString();

    // The kill came inside the replace: the new text under its temporary name, Config.ini as it was.
    const QStringList left = TemporaryNames(folder);
    ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
    EXPECT_TRUE(left[0].startsWith(QLatin1String("Config.ini.qelv-"))) << left[0].toStdString();
    EXPECT_EQ(ReadAll(folder + QStringLiteral("Config.ini")), UsersConfig);
    // The user's own files of like names.
    QDir(folder).mkpath(QStringLiteral("print"));
    const QStringList users = {QStringLiteral("Config.ini.123456"), QStringLiteral("print/运单.pdf.123456"),
                               QStringLiteral("print/运单.pdf.qelv-1234")};
    for (const QString &name : users)
        ASSERT_TRUE(WriteAll(folder + name, name.toUtf8()));

    QByteArray output;
    const int code = RunProgram(BuildProgramFolder() + QStringLiteral("QelvLetter"), {}, {}, &output, 60000,
                                {QStringLiteral("QELV_HOME=") + folder, QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                 QStringLiteral("QELV_MESSAGE_LOG=") + out.path() + QStringLiteral("/messages.txt"),
                                 QStringLiteral("QELV_REGISTRY=") + out.path() + QStringLiteral("/registry.ini"),
                                 QStringLiteral("XDG_DATA_HOME=") + out.path() + QStringLiteral("/data"),
                                 QStringLiteral("QELV_AUTOCLOSE_MS=300")});
    EXPECT_EQ(code, 0) << output.toStdString() << ReadAll(out.path() + QStringLiteral("/messages.txt")).toStdString();
    EXPECT_EQ(TemporaryNames(folder), QStringList{QStringLiteral("print/运单.pdf.qelv-1234")});
    for (const QString &name : users)
        EXPECT_EQ(ReadAll(folder + name), name.toUtf8()) << name.toStdString();
    // Config.ini whole: the user's setting, and what the start wrote after it.
    EXPECT_EQ(IniSectionLines(folder + QStringLiteral("Config.ini"), QStringLiteral("dev")),
              QStringList{QStringLiteral("QuickExit=1")});
    EXPECT_FALSE(IniSectionLines(folder + QStringLiteral("Config.ini"), QStringLiteral("update")).isEmpty());
}
