#include "RoadProgram.h"

#include "AppFolder.h"
#include "FileLog.h"
#include "IniFile.h"
#include "IBDatabase.h"
#include "Main.h"
#include "MainStartupApplication.h"
#include "MessageSink.h"
#include "ProgramClock.h"
#include "RoadSteps.h"
#include "TextLocale.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QWindow>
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

// The files the build ships to become the user's (build/shipped); the program folder's copies are
// the user's, whatever they hold now.
bool ShippedData(const QString &relative)
{
    return QFileInfo::exists(ShippedFile(relative));
}

// The files under `from` that `take` accepts, the programs themselves left out, writable in `to`.
void CopyFiles(const QString &from, const QString &to, bool (*take)(const QString &relative))
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        const QString relative = QDir(from).relativeFilePath(file.absoluteFilePath());
        if (file.isExecutable() || !take(relative))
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
    // The built program folder without a run's state, and the data files as the build ships them.
    CopyFiles(BuildProgramFolder(), Folder(),
              [](const QString &relative) { return !RunState(relative) && !ShippedData(relative); });
    CopyFiles(ShippedFile(QStringLiteral(".")), Folder(), [](const QString &) { return true; });
    TIniFile(File(QStringLiteral("update.ini"))).WriteInteger(QStringLiteral("web"), QStringLiteral("c"), launchesBefore);
}

TRoadProgram::~TRoadProgram()
{
    Close();
    if (TLog *log = LogWriter())
        log->Flush();
}

bool TRoadProgram::Start()
{
    if (FRun)
        return true;
    WatchModalWindows();
    // main() ends its loop when the last window closes; the roads run the events themselves and
    // start the window again within one process.
    QApplication::setQuitOnLastWindowClosed(false);
    SetProgramFolderForTest(Folder());
    SetProgramNowForTest([this] { return Now; });
    SetProgramTickCountForTest([this] { return Ticks; });
    SetMessageSink(nullptr);
    SetLauncher(&Launcher);
    InstallQtTranslation();
    AttachDatabasesAhead();
    FRun = std::make_unique<TQelvLetterRun>(QStringList());
    if (!FRun->Start()) {
        ExitCode = FRun->ExitCode;
        EndRun();
        return false;
    }
    return WaitFor([this] { return QApplication::activeWindow() == Window(); },
                   QStringLiteral("the main window to become active"));
}

TFrmMain *TRoadProgram::Window() const
{
    return FRun ? FRun->Window() : nullptr;
}

bool TRoadProgram::CloseWindow()
{
    TFrmMain *window = Window();
    if (!window || !window->isVisible() || !window->windowHandle()) {
        ADD_FAILURE() << "no main window to close";
        return false;
    }
    // The close box: the window system asks the window to close, and the window may refuse.
    window->windowHandle()->close();
    QApplication::processEvents();
    return !window->isVisible();
}

void TRoadProgram::Close()
{
    if (!FRun)
        return;
    if (Window() && Window()->isVisible()) {
        auto reminder = AnswerCloseQuestion(QStringLiteral("关闭程序"));
        if (!CloseWindow())
            ADD_FAILURE() << "the main window did not close";
    }
    EndRun();
}

void TRoadProgram::EndRun()
{
    if (Window() && Window()->isVisible())
        Window()->hide();
    QApplication::processEvents();
    FRun.reset();
    QApplication::processEvents();
    DropAheadAttachments();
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

QStringList TRoadProgram::PdfFiles() const
{
    return QDir(File(QStringLiteral("print"))).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}
