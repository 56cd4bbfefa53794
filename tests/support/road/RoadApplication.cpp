#include "../../../apps/TerminationSignals.h"
#include "MainStartupApplication.h"
#include "TextLocale.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The roads' process starts as main() starts QelvLetter: the time zone named, Ctrl+C and SIGTERM
// taken by the program's own watcher, and the program's application class, whose handlers' exceptions
// reach the user's error box. Linked into each road on its own (it replaces the test main's plain
// application object).
QApplication *NewTestApplication(int &argc, char **argv)
{
    NameSystemTimeZoneWhenUnset();
    EndOnTerminationSignals();
    // The offscreen platform's screen is 800 pixels square unless told otherwise; the roads run on
    // the smallest common desktop, 1366 x 768 at 96 dots per inch, where every row of the main
    // window fits.
    static QTemporaryDir screen;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QFile config(screen.filePath(QStringLiteral("screen.json")));
        if (config.open(QIODevice::WriteOnly) &&
            config.write(R"({"screens": [{"name": "road", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96}]})") > 0) {
            config.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
        }
    }
    auto *app = new TQelvApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QelvLetter"));
    return app;
}
