#pragma once
#include <QMainWindow>
#include <QTimer>
#include <QtGlobal>

// QELV_AUTOCLOSE_MS closes the main window that long after start: the start/stop test of the
// programs runs them offscreen with nobody to close them.
inline void ArmAutoClose(QMainWindow *window)
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QELV_AUTOCLOSE_MS", &ok);
    if (ok && ms >= 0)
        QTimer::singleShot(ms, window, [window] { window->close(); });
}
