#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>

class TPrintServiceLink;

// On a queue driven by a driver file (PPD) the driver's own duplex option decides over a job's
// `sides`: the scheduler maps `sides` onto it only where neither the job nor the queue's defaults name
// it. These are the driver options that print on both sides, in the driver's terms.

// Whether a destination option (the user's, an instance's, the queue's) is one of them, whatever the
// driver: on a form it would back one page with the next.
bool IsDriverSidesOption(const QByteArray &name);

// The one-sided choice of each such option the queue's driver file has, as the driver spells both
// ("Duplex", "None"); asked of the service on the link (CUPS-Get-PPD). None for a queue without a
// driver file, or where the service did not give it whole.
QList<QPair<QByteArray, QByteArray>> DriverOneSidedChoices(TPrintServiceLink &link, const QByteArray &queue);
