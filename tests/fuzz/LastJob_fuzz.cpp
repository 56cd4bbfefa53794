// The last job as "重打上一次" finds it: the package file "LastPrintInfo.dat" and the [LastPrintInfo]
// values of Config.ini, read and printed once on a coarse image printer.
// Input: a little-endian u16 length, that many bytes of Config.ini, then the package file.
#include "FuzzSupport.h"

#include "MainPrint.h"
#include "PrintControls.h"
#include "PrintRecords.h"
#include "PrinterDevice.h"

#include <QFile>
#include <QtEndian>
#include <stdexcept>

namespace {
void WriteProgramFile(const QString &name, const QByteArray &bytes)
{
    QFile file(FuzzFolder() + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    // Twelve dots to the inch keep even the largest paper the settings may ask for small.
    static ImagePrinterDevice *printer = [] {
        RegisterPrintControls();
        return new ImagePrinterDevice({QStringLiteral("Image Printer")}, 12, 12);
    }();
    if (size < 2)
        return 0;
    const size_t iniSize = qMin<size_t>(qFromLittleEndian<quint16>(data), size - 2);
    WriteProgramFile(QStringLiteral("Config.ini"), FuzzBytes(data + 2, iniSize));
    WriteProgramFile(QLatin1String(LastPrintInfoFileName), FuzzBytes(data + 2 + iniSize, size - 2 - iniSize));
    TLastJob job;
    if (ReadLastJob(job)) {
        try {
            PrintLastJobOnce(printer, job);
        } catch (const std::runtime_error &) {
            // Reported to the log by the callers.
        }
    }
    printer->Pages.clear();
    printer->Titles.clear();
    return 0;
}
