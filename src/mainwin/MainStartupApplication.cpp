#include "MainStartupApplication.h"

#include "ConfigIni.h"
#include "ExcelStandIn.h"
#include "FileLog.h"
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

void PrepareProgramStart()
{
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
