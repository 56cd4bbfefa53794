#include "../AutoClose.h"
#include "../TerminationSignals.h"
#include "../UnattendedSink.h"
#include "FileLog.h"
#include "IBDatabase.h"
#include "Main.h"
#include "MainStartupApplication.h"

int main(int argc, char **argv)
{
    EndOnTerminationSignals();
    TQelvApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QelvLetter"));
    InstallUnattendedSinkIfAsked();
    PrepareProgramStart();

    int code = 0;
    {
        TFrmMain mainWindow;
        mainWindow.ProgramArguments = QApplication::arguments().mid(1);
        app.OnException = [&mainWindow](const QString &message) {
            mainWindow.XApplicationEvents1Exception(&mainWindow, message);
        };
        try {
            StartMainWindow(mainWindow);
            ArmAutoClose(&mainWindow);
            if (!TerminationRequested())
                code = app.exec();
        } catch (const EProgramExit &exit) {
            code = exit.Code;
        }
        app.OnException = nullptr;
    }
    EndProgramRun();
    ShutdownFirebird();
    StopLogWriter();
    return code;
}
