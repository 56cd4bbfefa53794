#pragma once
#include <QMainWindow>
#include <QTimer>
#include <QtGlobal>
#include <cstdio>

// QELV_AUTOCLOSE_MS closes the main window that long after start: the start/stop test of the
// programs runs them offscreen with nobody to close them. Closing, it writes one line, "autoclose",
// to standard output, so whoever times the start sees when the shown window began taking events.
inline void ArmAutoClose(QMainWindow *window)
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QELV_AUTOCLOSE_MS", &ok);
    if (ok && ms >= 0)
        QTimer::singleShot(ms, window, [window] {
            std::fputs("autoclose\n", stdout);
            std::fflush(stdout);
            window->close();
        });
}
