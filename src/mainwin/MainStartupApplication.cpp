#include "MainStartupApplication.h"

#include "FileLog.h"

bool TQelvApplication::notify(QObject *receiver, QEvent *event)
{
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = QStringLiteral("unknown exception");
    }
    if (OnException)
        OnException(message);
    else
        LogError(QStringLiteral("未处理的异常: ") + message);
    return false;
}
