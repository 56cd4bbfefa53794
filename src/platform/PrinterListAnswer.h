#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class TPrintServiceLink;

// The system's printers as the print service lists them, with the user's own options (lpoptions) made
// of them as libcups makes them: each destination ("queue", or "queue/instance" for an instance of the
// user's options) in libcups' order, its options (the user's for its queue, an instance's on top), and
// the default one (the user's own choice, else the service's).
struct TListedPrinters {
    QList<QByteArray> Names;
    QHash<QByteArray, QList<QPair<QByteArray, QByteArray>>> Options;
    QByteArray Default;
    // The service answered as a scheduler that it has no printer.
    bool NoPrinter = false;
    // Why there is no list: the service's answer in its own words, or none came. Empty for a list.
    QString Error;
};

// Asks the print service on `link` for its printers and its default printer (unless the user named one),
// each question sent once and each answer read here: a question the service answered with anything but
// a scheduler's list ends the list, told in its own words, and nothing more is asked.
TListedPrinters AskListedPrinters(TPrintServiceLink &link);
