#pragma once
#include "PrinterDevice.h"
#include "QelvTypes.h"

#include <QByteArray>
#include <QSize>
#include <QString>

class QWidget;

// ESC J 250 twice and ESC j 250 twice: feed a dot-matrix printer's paper forward, and back.
extern const QByteArray PaperForwardCommand;
extern const QByteArray PaperBackCommand;

// Sets a user paper size in tenths of a millimetre, keeping orientation and the printer selection.
// A size outside 1 to 32767 (the 16-bit range of the paper fields) is refused and logged.
bool SetUserPaperSize(PrinterDevice *printer, int width, int length);
// Millimetres in whole units of 1/perMillimetre mm, cut toward zero as the paper fields take them. A
// damaged size (not a number, an infinity, past the int range) is held at 0 or the range's end, so
// the range checks that follow refuse it.
int PaperUnits(double millimetres, int perMillimetre);
// Sends the bytes unchanged to the chosen printer as a raw job. True only when they were written;
// the job is ended in every case.
bool WritePrinterPassThrough(PrinterDevice *printer, const char *data, qint64 size, const QString &documentName);
bool WritePrinterPassThrough(PrinterDevice *printer, const QByteArray &data, const QString &documentName);
// Makes sure the chosen printer has a form of that name, size and imageable area (left, top,
// right, bottom), all in thousandths of a millimetre; changes it only when it differs.
bool EnsurePrinterForm(const QString &formName, const QSize &size, const TRect &area, PrinterDevice *printer = Printer());
// The driver's properties of the chosen printer, owned by the parent window.
void ShowPrinterProperties(QWidget *parent, PrinterDevice *printer);

// Target resolution divided by the reference's (screen to printer); 1.0 without a device.
double CanvasDpiRatioX(const TDpiDevice *reference, const TDpiDevice *target);
double CanvasDpiRatioY(const TDpiDevice *reference, const TDpiDevice *target);
// Centimetres to device pixels, rounded half to even; 2.54 cm to the inch.
int CmToPixelsX(const TDpiDevice *device, double centimetres);
int CmToPixelsY(const TDpiDevice *device, double centimetres);
// Axis 1 is across (dpiX), 0 down (dpiY); only the low 7 bits of the axis count.
int CmToPixels(const TDpiDevice *device, int axis, double centimetres);
// Pixels to centimetres with a divisor of at least 1.
double PixelsToCm(const TDpiDevice *device, int axis, double pixels);
