#include "../AutoClose.h"
#include "FileLog.h"
#include "FrmUlmoMain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ulmo"));
    int code = 0;
    {
        TFrmUlmoMain mainWindow;
        mainWindow.show();
        ArmAutoClose(&mainWindow);
        code = app.exec();
    }
    StopLogWriter();
    return code;
}
