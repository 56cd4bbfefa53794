/*
 * Runs the Ulmo program: the application is set up, its main window shown and the event loop run
 * until the window closes or a signal asks for the end; then the database engine and the log
 * writer are stopped.
 */
#include "../AutoClose.h"
#include "../TerminationSignals.h"
#include "../UnattendedSink.h"
#include "FileLog.h"
#include "InterfaceFont.h"
#include "FrmUlmoMain.h"
#include "IBDatabase.h"
#include "TextLocale.h"

#include <QApplication>

int main(int argc, char **argv)
{
    UseUtf8WhenLocaleIsC();
    // Called before QApplication starts any thread, so every thread inherits the blocked signals.
    EndOnTerminationSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ulmo"));
    InstallQtTranslation();
    UseChineseInterfaceFont();
    QApplication::setApplicationDisplayName(QString::fromUtf8(UlmoApplicationTitle));
    InstallUnattendedSinkIfAsked();
    int code = 0;
    {
        TFrmUlmoMain mainWindow;
        mainWindow.show();
        ArmAutoClose(&mainWindow);
        if (!TerminationRequested())
            code = app.exec();
    }
    ShutdownFirebird();
    StopLogWriter();
    return code;
}
