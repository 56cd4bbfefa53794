#include "../AutoClose.h"
#include "../UnattendedSink.h"
#include "AppFolder.h"
#include "ExcelStandIn.h"
#include "ConfigIni.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "FirebirdLocalDb.h"
#include "Main.h"
#include "MainDbProvider.h"
#include "MainSettings.h"
#include "PrintControls.h"
#include "ProgramCursors.h"
#include "SystemFunctions.h"

#include <QApplication>

namespace {

// Opens the main and then the area database; a failure is told to the user and ends the start.
bool OpenDatabases()
{
    static const struct {
        const char *Name;
        void (*Open)(const QString &);
    } databases[] = {{"db\\QELV_DATA3.FDB", OpenMainDatabase}, {"db\\QELV_AREA.FDB", OpenLocalDatabase}};
    for (const auto &database : databases) {
        const QString name = QString::fromLatin1(database.Name);
        try {
            database.Open(name);
        } catch (const std::exception &error) {
            const QString text = QStringLiteral("连接数据库失败! \r\n程序无法启动...\r\n错误信息:") + ExceptionMessage(error);
            LogError(text);
            MessageSink()->MessageBox(text, QStringLiteral("错误"), MB_OK | MB_ICONERROR);
            return false;
        }
    }
    return true;
}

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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QelvLetter"));
    InstallUnattendedSinkIfAsked();
    RegisterProgramCursors();
    RegisterExcelStandIn();
    RegisterPrintControls();
    WriteBackServerKeys();
    OpenPdfRegistryKey();

    int code = 0;
    if (OpenDatabases()) {
        // The memory datasets get their rows through the program's own provider.
        InstallMainDbProvider();
        // Until the main window owns it: the options and the schema steps, once per start.
        TMainSettings settings;
        settings.LoadSettings();
        TFrmMain mainWindow;
        mainWindow.showMaximized();
        ArmAutoClose(&mainWindow);
        code = app.exec();
    }
    CloseDatabases();
    UnregisterProgramCursors();
    StopLogWriter();
    return code;
}
