#include "../AutoClose.h"
#include "../TerminationSignals.h"
#include "../UnattendedSink.h"
#include "FileLog.h"
#include "InterfaceFont.h"
#include "IBDatabase.h"
#include "Main.h"
#include "MainStartupApplication.h"
#include "PrintService.h"
#include "TextLocale.h"

#include <cstdio>
#include <cstdlib>

namespace {

int RunQelvLetter(int &argc, char **argv)
{
    UseUtf8WhenLocaleIsC();
    NameSystemTimeZoneWhenUnset();
    // A wait for the print service ends at once with the program, and none starts after.
    EndOnTerminationSignals(EndPrintServiceWaits);
    AttachDatabasesAhead();
    TQelvApplication app(argc, argv);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { EndPrintServiceWaits(); });
    QApplication::setApplicationName(QStringLiteral("QelvLetter"));
    InstallQtTranslation();
    UseChineseInterfaceFont();
    InstallUnattendedSinkIfAsked();

    int code = 0;
    {
        TQelvLetterRun run(QApplication::arguments().mid(1));
        if (!run.Start()) {
            code = run.ExitCode;
        } else {
            ArmAutoClose(run.Window());
            if (!TerminationRequested())
                code = app.exec();
        }
    }
    ShutdownFirebird();
    StopLogWriter();
    // An exchange the print service never answered may still run inside Qt's print support: the program
    // ends here, with everything written and closed, before the application object goes from under it.
    if (RunningPrintServiceExchanges() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    const int code = RunQelvLetter(argc, argv);
    // Everything is written and closed by now; the libraries' own teardown at exit (the engine's
    // unloading among it) would only make the end slower.
    std::fflush(nullptr);
    std::_Exit(code);
}
