#include "../AutoClose.h"
#include "../TerminationSignals.h"
#include "../UnattendedSink.h"
#include "AppFolder.h"
#include "ExcelStandIn.h"
#include "ConfigIni.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "FirebirdLocalDb.h"
#include "Main.h"
#include "MainDbProvider.h"
#include "MainStartupApplication.h"
#include "PrintControls.h"
#include "ProgramCursors.h"
#include "SystemFunctions.h"
#include "TextLocale.h"

namespace {

void CloseDatabases()
{
    UninstallMainDbProvider();
    CloseLocalDatabase();
    CloseMainDatabase();
    ShutdownFirebird();
}

} // namespace

int main(int argc, char **argv)
{
    UseUtf8WhenLocaleIsC();
    EndOnTerminationSignals();
    TQelvApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QelvLetter"));
    InstallUnattendedSinkIfAsked();
    RegisterProgramCursors();
    RegisterExcelStandIn();
    RegisterPrintControls();
    WriteBackServerKeys();
    OpenPdfRegistryKey();

    int code = 0;
    CountProgramLaunch();
    {
        TFrmMain mainWindow;
        mainWindow.ProgramArguments = QApplication::arguments().mid(1);
        app.OnException = [&mainWindow](const QString &message) {
            mainWindow.XApplicationEvents1Exception(&mainWindow, message);
        };
        try {
            mainWindow.FormCreate(&mainWindow);
            LoadAreaFileStep(mainWindow);
            mainWindow.showMaximized();
            mainWindow.BuildTemplateTree();
            ArmAutoClose(&mainWindow);
            if (!TerminationRequested())
                code = app.exec();
        } catch (const EProgramExit &exit) {
            code = exit.Code;
        }
        app.OnException = nullptr;
    }
    CloseDatabases();
    UnregisterProgramCursors();
    StopLogWriter();
    return code;
}
