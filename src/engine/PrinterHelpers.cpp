/*
 * Converts paper and screen measures to device units and wraps printer calls for paper size, raw
 * jobs, forms and the properties dialog. The conversions share two helpers: AxisDpi, which gives 0
 * without a device, and RoundToInt, which holds a result at the int range's ends. SetUserPaperSize
 * and WritePrinterPassThrough catch std::exception, log it and return false; the functions taking
 * a PrinterDevice do nothing or return false for a null printer.
 */
#include "PrinterHelpers.h"

#include "FileLog.h"

#include <cmath>

const QByteArray PaperForwardCommand("\x1B\x4A\xFA\x1B\x4A\xFA", 6);
const QByteArray PaperBackCommand("\x1B\x6A\xFA\x1B\x6A\xFA", 6);

namespace {
constexpr int MaxPaperTenths = 32767;

int RoundToInt(double value)
{
    const double rounded = std::nearbyint(value);   // ties to even
    // Negated comparisons make a NaN fail this test and give INT_MIN; any value at or past
    // 2147483647 gives INT_MAX.
    if (!(rounded > -2147483648.0))
        return INT_MIN;
    if (!(rounded < 2147483647.0))
        return INT_MAX;
    return int(rounded);
}

int AxisDpi(const TDpiDevice *device, int axis)
{
    if (!device)
        return 0;
    // For example, axis 0x81 masks to 1 and reads dpiX; any other masked value reads dpiY.
    return (axis & 0x7F) == 1 ? device->dpiX() : device->dpiY();
}

double Ratio(int reference, int target)
{
    // A zero reference falls back to the target, so reference 0 and target 300 give 1.0; both zero
    // give 0 / 1 = 0.
    const int divisor = reference != 0 ? reference : (target != 0 ? target : 1);
    return double(target) / divisor;
}
} // namespace

int PaperUnits(double millimetres, int perMillimetre)
{
    // Cut before rounding: 12.37 mm at 10 per mm is 123.7, then 123. An infinity passes the NaN
    // check and is held by RoundToInt.
    const double units = std::trunc(millimetres * perMillimetre);
    return std::isnan(units) ? 0 : RoundToInt(units);
}

bool SetUserPaperSize(PrinterDevice *printer, int width, int length)
{
    if (!printer)
        return false;
    if (width < 1 || width > MaxPaperTenths || length < 1 || length > MaxPaperTenths) {
        LogError(QStringLiteral("SetUserPaperSize: paper %1 x %2 (0.1 mm) is outside 1 to 32767, paper unchanged")
                     .arg(width).arg(length));
        return false;
    }
    // The selection is read first and set back after the call, even after a caught exception, so
    // the caller's printer stays chosen.
    const int index = printer->PrinterIndex();
    bool set = false;
    try {
        set = printer->SetUserPaperSize(width, length);
    } catch (const std::exception &error) {
        LogErrorWithException(&error, QStringLiteral("SetUserPaperSize"));
    }
    printer->SetPrinterIndex(index);
    return set;
}

bool WritePrinterPassThrough(PrinterDevice *printer, const char *data, qint64 size, const QString &documentName)
{
    if (!printer || !data || size <= 0 || size > std::numeric_limits<int>::max())
        return false;
    // The size check above keeps this int cast exact.
    const QByteArray copy(data, int(size));
    const QString name = documentName.trimmed().isEmpty() ? QString() : documentName;
    bool written = false;
    try {
        if (!printer->OpenRawJob(name))
            return false;
        // A printer without pass-through still has its job opened and closed, and the call returns
        // false.
        if (printer->SupportsPassThrough())
            written = printer->WriteRaw(copy);
    } catch (const std::exception &error) {
        LogErrorWithException(&error, QStringLiteral("WritePrinterPassThrough"));
        written = false;
    }
    printer->CloseRawJob();
    return written;
}

bool WritePrinterPassThrough(PrinterDevice *printer, const QByteArray &data, const QString &documentName)
{
    return WritePrinterPassThrough(printer, data.constData(), data.size(), documentName);
}

bool EnsurePrinterForm(const QString &formName, const QSize &size, const TRect &area, PrinterDevice *printer)
{
    if (!printer || printer->Printers().isEmpty() || !printer->HasDevice()) {
        // The caller tells the user; the log keeps why there was no printer to hold the form.
        if (printer && !printer->ListError().isEmpty())
            LogError(QStringLiteral("EnsurePrinterForm %1: %2").arg(formName, printer->ListError()));
        return false;
    }
    const TPrinterForm wanted{formName, size.width(), size.height(), area.Left, area.Top, area.Right, area.Bottom};
    TPrinterForm existing;
    if (printer->GetForm(formName, existing))
        return existing == wanted ? true : printer->SetForm(wanted);
    return printer->AddForm(wanted);
}

void ShowPrinterProperties(QWidget *parent, PrinterDevice *printer)
{
    if (printer && printer->HasDevice())
        printer->ShowProperties(parent);
}

double CanvasDpiRatioX(const TDpiDevice *reference, const TDpiDevice *target)
{
    if (!reference || !target)
        return 1.0;
    return Ratio(reference->dpiX(), target->dpiX());
}

double CanvasDpiRatioY(const TDpiDevice *reference, const TDpiDevice *target)
{
    if (!reference || !target)
        return 1.0;
    return Ratio(reference->dpiY(), target->dpiY());
}

int CmToPixelsX(const TDpiDevice *device, double centimetres)
{
    return CmToPixels(device, 1, centimetres);
}

int CmToPixelsY(const TDpiDevice *device, double centimetres)
{
    return CmToPixels(device, 0, centimetres);
}

int CmToPixels(const TDpiDevice *device, int axis, double centimetres)
{
    // For example, 300 dpi and 2.54 cm give 300 pixels; no device gives 0.
    return RoundToInt(AxisDpi(device, axis) * centimetres / 2.54);
}

double PixelsToCm(const TDpiDevice *device, int axis, double pixels)
{
    // Without a device the divisor is 1, so the result is pixels * 2.54.
    return pixels / qMax(AxisDpi(device, axis), 1) * 2.54;
}
