#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real driverless printer on this machine: CUPS' ippeveprinter on a loopback port of its own, its
// DNS-SD announcement off, with a private message bus (a dbus-daemon of its own, named to it as the
// system bus) since it will not start without one. `formats` are the document formats it takes
// ("image/jpeg" makes a printer that takes only JPEG pictures). Its spool and the bus's socket are in
// a temporary folder; both processes end with the object, and with the test process if it dies first.
class TIppEvePrinter {
public:
    explicit TIppEvePrinter(const QString &formats);
    ~TIppEvePrinter();
    TIppEvePrinter(const TIppEvePrinter &) = delete;
    TIppEvePrinter &operator=(const TIppEvePrinter &) = delete;

    // The printer answers on its port; otherwise Error() says what went wrong.
    bool Running() const { return FRunning; }
    QString Error() const { return FError; }
    // Its address for a queue's device: "ipp://localhost:<port>/ipp/print".
    QString Uri() const;

private:
    bool Start(const QString &formats);

    QTemporaryDir FFolder;
    QProcess FBus;
    QProcess FPrinter;
    int FPort = 0;
    bool FRunning = false;
    QString FError;
};
