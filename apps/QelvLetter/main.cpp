#include "../AutoClose.h"
#include "ConfigIni.h"
#include "FileLog.h"
#include "Main.h"
#include "SystemFunctions.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QelvLetter"));
    WriteBackServerKeys();
    OpenPdfRegistryKey();

    int code = 0;
    {
        TFrmMain mainWindow;
        mainWindow.showMaximized();
        ArmAutoClose(&mainWindow);
        code = app.exec();
    }
    StopLogWriter();
    return code;
}
