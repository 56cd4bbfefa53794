#include "MainStartupApplication.h"

#include "AppFolder.h"
#include "ConfigIni.h"
#include "ExcelStandIn.h"
#include "FileLog.h"
#include "FileReplace.h"
#include "FireBirdDb.h"
#include "FirebirdLocalDb.h"
#include "Main.h"
#include "MainDesktop.h"
#include "MainDbProvider.h"
#include "PrintControls.h"
#include "PImage.h"
#include "PrintRecords.h"
#include "PrinterDevice.h"
#include "ProgramStyle.h"
#include "ProgramCursors.h"
#include "SystemFunctions.h"
#include "SystemInfo.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <memory>
#include <thread>
#include <vector>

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

namespace {
// A folder the start cleans, and the files in it the program replaces.
struct TLeftoverFolder {
    QString Folder;
    TReplacedFiles Own;
};
// The folder of a file that is the only one the program replaces there.
TLeftoverFolder FolderOfOneFile(const QString &fileName)
{
    const QFileInfo file(fileName);
    return {file.absolutePath(), {{file.fileName()}, {}}};
}
} // namespace

// A replace killed part-way leaves its temporary file beside the file; the start removes those of
// the files the program replaces, each in its own folder (one still being written by another running
// copy stays). The folders are shared with the user and, for the desktop's, with other programs:
// a temporary file of any other name stays. Exports are not searched for them: they go to folders
// the user picks, where the program writes only the file the user named.
void RemoveReplaceLeftoversOfTheProgram()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    std::vector<TLeftoverFolder> folders = {
        {ProgramFolder(),
         {{QStringLiteral("Config.ini"), QStringLiteral("update.ini"), QStringLiteral("addr.ini"),
           QStringLiteral("GoodsListPrn.ini"), QStringLiteral("LastPrintInfo.dat")},
          {}}},
        {ProgramPath(QStringLiteral("print")), {{}, QtPrinterDevice::PdfJobNameShape()}},
        {ProgramPath(QStringLiteral("update")), {{QStringLiteral("DocList.txt")}, {}}},
        {ImageCacheFolder(), {{}, ImageCacheNameShape()}},
        FolderOfOneFile(Registry::FileName()),
    };
    if (!dataHome.isEmpty())
        for (const QString &file : {DesktopEntryFile, MimePackageFile})
            folders.push_back(FolderOfOneFile(dataHome + QLatin1Char('/') + file));
    for (const TLeftoverFolder &folder : folders)
        RemoveReplaceLeftovers(folder.Folder, folder.Own);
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

void StartMainWindow(TFrmMain &window, const std::function<void()> &created)
{
    window.FormCreate(&window);
    if (created)
        created();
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

namespace {
// The start writes keys back, records the launch and registers the importer and the file type: each
// of Config.ini and the registry stand-in gets them in one replace once the window's content is made.
struct TStartWrites {
    Registry::TWriteBatch Registry;
    TIniWriteBatch Config{{GetConfigIni()->FileName()}};
};
} // namespace

bool TQelvLetterRun::Start()
{
    auto writes = std::make_unique<TStartWrites>();
    PrepareProgramStart();
    FWindow = std::make_unique<TFrmMain>();
    FWindow->ProgramArguments = FArguments;
    if (auto *app = qobject_cast<TQelvApplication *>(QCoreApplication::instance())) {
        TFrmMain *window = FWindow.get();
        app->OnException = [window](const QString &message) { window->XApplicationEvents1Exception(window, message); };
    }
    try {
        StartMainWindow(*FWindow, [&writes] { writes.reset(); });
    } catch (const EProgramExit &exit) {
        ExitCode = exit.Code;
        return false;
    }
    return true;
}
