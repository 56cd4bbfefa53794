#pragma once
#include <QApplication>
#include <functional>

// The program's application object: an exception that escapes an event handler is handed to
// OnException (logged) and dropped, so the program runs on as its message loop would.
class TQelvApplication : public QApplication {
    Q_OBJECT
public:
    TQelvApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
    std::function<void(const QString &message)> OnException;
};
