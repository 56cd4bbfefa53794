#include "RoadProgram.h"

#include "AppFolder.h"
#include "FileLog.h"
#include "IniFile.h"
#include "Main.h"
#include "MainStartupApplication.h"
#include "MessageSink.h"
#include "ProgramClock.h"
#include "TextLocale.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

const QTemporaryDir &UserFolders()
{
    static QTemporaryDir folder;
    static const bool set = [] {
        qputenv("QELV_REGISTRY", (folder.path() + "/registry.ini").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (folder.path() + "/data").toLocal8Bit());
        SetProgramFolderForTest(folder.path());
        StartLogWriter();
        SetProgramFolderForTest(QString());
        static QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                if (!message.startsWith(QLatin1String("This plugin does not support")))
                    previous(type, context, message);
            });
        return true;
    }();
    (void)set;
    return folder;
}

namespace {

// What a run leaves in a program folder; a fresh copy starts without it.
bool RunState(const QString &relative)
{
    static const QStringList names = {QStringLiteral("log"), QStringLiteral("print"), QStringLiteral("Config.ini"),
                                      QStringLiteral("update.ini")};
    return names.contains(relative.section(QLatin1Char('/'), 0, 0), Qt::CaseInsensitive) ||
           relative.endsWith(QLatin1String(".lock"));
}

// The built program folder without the programs themselves.
void CopyProgramFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        const QString relative = QDir(from).relativeFilePath(file.absoluteFilePath());
        if (file.isExecutable() || RunState(relative))
            continue;
        QDir().mkpath(QFileInfo(to + relative).absolutePath());
        if (!QFile::copy(file.absoluteFilePath(), to + relative))
            ADD_FAILURE() << "could not copy " << relative.toStdString();
        QFile(to + relative).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

} // namespace

TRoadProgram::TRoadProgram(int launchesBefore)
{
    CopyProgramFolder(BuildProgramFolder(), Folder());
    TIniFile(File(QStringLiteral("update.ini"))).WriteInteger(QStringLiteral("web"), QStringLiteral("c"), launchesBefore);
    // No backup question on closing: the roads close the program often.
    TIniFile(File(QStringLiteral("Config.ini"))).WriteBool(QStringLiteral("dev"), QStringLiteral("QuickExit"), true);
}

TRoadProgram::~TRoadProgram()
{
    Close();
    if (TLog *log = LogWriter())
        log->Flush();
}

bool TRoadProgram::Start()
{
    if (FRunning)
        return true;
    WatchModalWindows();
    // The roads close and start the window again within one process.
    QApplication::setQuitOnLastWindowClosed(false);
    SetProgramFolderForTest(Folder());
    SetProgramNowForTest([this] { return Now; });
    SetProgramTickCountForTest([this] { return Ticks; });
    SetMessageSink(nullptr);
    SetLauncher(&Launcher);
    FRunning = true;
    InstallQtTranslation();
    PrepareProgramStart();
    FWindow = std::make_unique<TFrmMain>();
    try {
        StartMainWindow(*FWindow);
    } catch (const EProgramExit &exit) {
        ExitCode = exit.Code;
        Close();
        return false;
    }
    Settle(50);
    return true;
}

void TRoadProgram::Close()
{
    if (!FRunning)
        return;
    if (FWindow && FWindow->isVisible())
        FWindow->close();
    Settle();
    FWindow.reset();
    Settle();
    EndProgramRun();
    FRunning = false;
    SetLauncher(nullptr);
    SetProgramNowForTest(nullptr);
    SetProgramTickCountForTest(nullptr);
    SetProgramFolderForTest(QString());
}

QString TRoadProgram::Folder() const
{
    return FFolder.path() + QLatin1Char('/');
}

QString TRoadProgram::File(const QString &relative) const
{
    return Folder() + relative;
}

QString TRoadProgram::NewestPdf() const
{
    return NewestFile(File(QStringLiteral("print")), QStringLiteral(".pdf"));
}
