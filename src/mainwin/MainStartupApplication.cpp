#include "MainStartupApplication.h"

#include "AppFolder.h"
#include "ConfigIni.h"
#include "ExcelStandIn.h"
#include "FileLog.h"
#include "FileReplace.h"
#include "FireBirdDb.h"
#include "FirebirdLocalDb.h"
#include "Main.h"
#include "MainDbProvider.h"
#include "PrintControls.h"
#include "PrintRecords.h"
#include "ProgramStyle.h"
#include "ProgramCursors.h"
#include "SystemFunctions.h"
#include "SystemInfo.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <thread>

bool TQelvApplication::notify(QObject *receiver, QEvent *event)
{
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = QStringLiteral("unknown exception");
    }
    if (OnException)
        OnException(message);
    else
        LogError(QStringLiteral("未处理的异常: ") + message);
    return false;
}

// A replace killed part-way leaves its temporary file beside the file; the start removes those of
// the folders the program replaces its own files in (one still being written by another running
// copy stays). Exports are not searched for them: they go to folders the user picks, where the
// program writes only the file the user named.
void RemoveReplaceLeftoversOfTheProgram()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folders[] = {
        ProgramFolder(),                                  // Config.ini and the other INI files, LastPrintInfo.dat
        ProgramPath(QStringLiteral("print")),             // the PDF jobs
        ProgramPath(QStringLiteral("update")),            // DocList.txt
        ProgramPath(QStringLiteral("Cache\\Image")),     // the pictures' cache
        QFileInfo(Registry::FileName()).absolutePath(),   // the registry stand-in
        dataHome.isEmpty() ? QString() : dataHome + QStringLiteral("/applications"),   // the desktop entries
        dataHome.isEmpty() ? QString() : dataHome + QStringLiteral("/mime/packages"),
    };
    for (const QString &folder : folders)
        if (!folder.isEmpty())
            RemoveReplaceLeftovers(folder);
}

void PrepareProgramStart()
{
    RemoveReplaceLeftoversOfTheProgram();
    InstallProgramStyle();
    RegisterProgramCursors();
    {
        // The registry stand-in's keys of the start go to its file in one write.
        Registry::TWriteBatch registry;
        RegisterExcelStandIn();
        RegisterPrintControls();
        WriteBackServerKeys();
        OpenPdfRegistryKey();
    }
    CountProgramLaunch();
}

void StartMainWindow(TFrmMain &window)
{
    window.FormCreate(&window);
    LoadAreaFileStep(window);
    window.showMaximized();
    window.BuildTemplateTree();
}

void EndProgramRun()
{
    WaitForLastPrintInfo();   // the last job of the run is on the disk before the program goes
    UninstallMainDbProvider();
    // Each detach waits for the engine to finish with its file; the two files wait side by side.
    std::thread area(CloseLocalDatabase);
    CloseMainDatabase();
    area.join();
    UnregisterProgramCursors();
}

TQelvLetterRun::TQelvLetterRun(const QStringList &arguments) : FArguments(arguments) {}

TQelvLetterRun::~TQelvLetterRun()
{
    if (auto *app = qobject_cast<TQelvApplication *>(QCoreApplication::instance()))
        app->OnException = nullptr;
    FWindow.reset();
    EndProgramRun();
}

bool TQelvLetterRun::Start()
{
    PrepareProgramStart();
    FWindow = std::make_unique<TFrmMain>();
    FWindow->ProgramArguments = FArguments;
    if (auto *app = qobject_cast<TQelvApplication *>(QCoreApplication::instance())) {
        TFrmMain *window = FWindow.get();
        app->OnException = [window](const QString &message) { window->XApplicationEvents1Exception(window, message); };
    }
    try {
        StartMainWindow(*FWindow);
    } catch (const EProgramExit &exit) {
        ExitCode = exit.Code;
        return false;
    }
    return true;
}
