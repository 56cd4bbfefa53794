#include "PrintRecords.h"

#include "AppFolder.h"
#include "Base64.h"
#include "CodePage.h"
#include "ConfigIni.h"
#include "FileReplace.h"
#include "FileLog.h"
#include "PrintRender.h"
#include "PrinterHelpers.h"
#include "ProcessValues.h"
#include "SecretPrintItems.h"

#include <QBuffer>
#include <QPainter>
#include <cmath>
#include <zlib.h>

const char LastPrintInfoFileName[] = "LastPrintInfo.dat";

bool SaveLastPrintInfo(const PrintPackage &package, int xOffset, int yOffset, double paperWidth, double paperHeight)
{
    if (package.IsNull())
        return false;
    const QString fileName = ProgramFolder() + QLatin1String(LastPrintInfoFileName);
    // A reprint must never find a cheque password here.
    const PrintPackage stored = MaskSecretPrintItems(package);
    const QByteArray bytes = stored.Bytes().left(qsizetype(stored.TotalSize()));
    // No sync per print: the print's history row, which the database commits, keeps the job over
    // a power cut.
    QString error;
    if (!ReplaceFileWithoutSync(fileName, bytes, error)) {
        LogError(QStringLiteral("SaveLastPrintInfo: cannot write %1: %2").arg(fileName, error));
        return false;
    }
    TIniFile *ini = GetConfigIni();
    const QString section = QStringLiteral("LastPrintInfo");
    ini->WriteInteger(section, QStringLiteral("nLeft"), xOffset);
    ini->WriteInteger(section, QStringLiteral("nTop"), yOffset);
    ini->WriteFloat(section, QStringLiteral("LastPaperWidth"), paperWidth);
    ini->WriteFloat(section, QStringLiteral("LastPaperHeigth"), paperHeight);
    return true;
}

QByteArray BuildHistoryRecord(const TPrintPageHeader &header, const PrintPackage &package)
{
    const PrintPackage stored = MaskSecretPrintItems(package);
    return WritePrintPageHeader(header) + stored.Bytes().left(qsizetype(stored.TotalSize()));
}

QByteArray DeflateZlib(const QByteArray &bytes, int level)
{
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray compressed(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(compressed.data()), &size, reinterpret_cast<const Bytef *>(bytes.constData()),
                  uLong(bytes.size()), level) != Z_OK) {
        LogError(QStringLiteral("DeflateZlib: compress2 failed on %1 bytes").arg(bytes.size()));
        return QByteArray();
    }
    compressed.truncate(qsizetype(size));
    return compressed;
}

QString EncodeHistoryRecord(const QByteArray &record, bool isGZip)
{
    if (!isGZip)
        return QString::fromLatin1(Base64EncodeBuffer(record.constData(), record.size()));
    QByteArray compressed = DeflateZlib(record, 9);
    QBuffer input(&compressed);
    input.open(QIODevice::ReadOnly);
    return EncodeStreamEx(&input);
}

namespace {

// The code-page bytes of a stored base64 text, "_" read as "/" when asked. Stored texts are ASCII:
// they skip the code-page conversion, which would cost more than the decoding itself.
QByteArray StoredTextBytes(const QString &text, bool underscoreIsSlash)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t unit = units[index];
        if (unit >= 0x80) {
            QString standard = text;
            if (underscoreIsSlash)
                standard.replace(QLatin1Char('_'), QLatin1Char('/'));
            return ToCodePage(standard);
        }
        bytes[index] = underscoreIsSlash && unit == u'_' ? '/' : char(unit);
    }
    return bytes;
}

} // namespace

QByteArray LoadHistoryRecord(const QString &text)
{
    return Base64DecodeToBytes(StoredTextBytes(text, true));
}

bool InflateZlib(const QByteArray &compressed, QByteArray &inflated, QString *error, qint64 limit)
{
    inflated.clear();
    auto refuse = [&](const QString &reason) {
        inflated.clear();
        if (error)
            *error = reason;
        return false;
    };
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return refuse(QStringLiteral("zlib could not start inflating"));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    QByteArray out;
    out.resize(qMin<qint64>(limit, qMax<qint64>(64 * 1024, qint64(compressed.size()) * 4)));
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (qint64(stream.total_out) == out.size()) {
            if (out.size() >= limit) {
                inflateEnd(&stream);
                return refuse(QStringLiteral("inflated record passes the limit of %1 bytes").arg(limit));
            }
            out.resize(qMin<qint64>(limit, qint64(out.size()) * 2));
        }
        stream.next_out = reinterpret_cast<Bytef *>(out.data()) + stream.total_out;
        stream.avail_out = uInt(out.size() - qsizetype(stream.total_out));
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR
            || (result == Z_BUF_ERROR && stream.avail_out > 0)) {
            const QString message = stream.msg ? QString::fromLatin1(stream.msg) : QStringLiteral("truncated stream");
            inflateEnd(&stream);
            return refuse(QStringLiteral("corrupt zlib stream: %1").arg(message));
        }
    }
    out.truncate(qsizetype(stream.total_out));
    inflateEnd(&stream);
    inflated = std::move(out);
    if (error)
        error->clear();
    return true;
}

bool DecodeHistoryRecord(bool isGZip, const QString &text, QByteArray &record, QString *error)
{
    record.clear();
    if (!isGZip) {
        record = Base64DecodeToBytes(StoredTextBytes(text, false));
    } else {
        const QByteArray compressed = LoadHistoryRecord(text);
        if (!compressed.isEmpty() && !InflateZlib(compressed, record, error))
            return false;
    }
    if (record.isEmpty()) {
        if (error)
            *error = QStringLiteral("history record text gives no bytes");
        return false;
    }
    return true;
}

namespace {

// A stored paper size in tenths of a millimetre. A damaged header can hold any double: what no paper
// can measure becomes 0, which the paper setter refuses, leaving the paper as it was.
int PaperTenthsOfMm(double millimetres)
{
    const double tenths = std::nearbyint(millimetres * 10);
    return tenths >= 1 && tenths <= 1e9 ? int(tenths) : 0;
}

// Ends a begun job whatever happens while drawing.
class TJobGuard {
public:
    explicit TJobGuard(PrinterDevice *printer) : FPrinter(printer) {}
    ~TJobGuard()
    {
        if (FPrinter->Printing())
            FPrinter->EndDoc();
    }
private:
    PrinterDevice *FPrinter;
};

} // namespace

bool ReprintHistoryRecord(bool compressed, const QString &storedText, const QString &title, PrinterDevice *printer,
                          const TDpiDevice *referenceCanvas, QByteArray &record)
{
    try {
        QString error;
        if (!DecodeHistoryRecord(compressed, storedText, record, &error)) {
            LogError(QStringLiteral("ReprintHistoryRecord %1: %2").arg(title, error));
            return false;
        }
        if (!printer)
            return false;
        TPrintPageHeader header;
        int packageOffset = 0;
        if (!ReadPrintPageHeader(record, header, &packageOffset, &error)) {
            LogError(QStringLiteral("ReprintHistoryRecord %1: %2").arg(title, error));
            return false;
        }
        PrintPackage package = PrintPackage::FromBytes(record.mid(packageOffset), &error);
        if (package.IsNull()) {
            LogError(QStringLiteral("ReprintHistoryRecord %1: %2").arg(title, error));
            return false;
        }
        printer->SetTitle(title);
        const bool full = header.HeaderSize() == TPrintPageHeader::Size;
        if (full && AutoPaperFeed)
            SetUserPaperSize(printer, PaperTenthsOfMm(header.PaperWidthMm), PaperTenthsOfMm(header.PaperHeightMm));
        TJobGuard guard(printer);
        QPainter *canvas = printer->BeginDoc();
        if (!canvas) {
            LogError(QStringLiteral("ReprintHistoryRecord %1: the print job did not start").arg(title));
            return false;
        }
        const double rx = CanvasDpiRatioX(referenceCanvas, printer);
        const double ry = CanvasDpiRatioY(referenceCanvas, printer);
        int xOffset = 0;
        int yOffset = 0;
        if (full) {
            xOffset = CmToPixels(printer, 1, header.OffsetXMm / 10);
            yOffset = CmToPixels(printer, 0, header.OffsetYMm / 10);
        }
        ScalePrintPackage(package, rx * header.ScaleX, ry * header.ScaleY);
        for (int layer : {rlText, rlPictures, rlCodes, rlLines, rlShapes})
            RenderPrintPackage(package, canvas, xOffset, yOffset, layer);
        return true;
    } catch (const std::exception &error) {
        LogErrorWithException(&error, QStringLiteral("ReprintHistoryRecord %1").arg(title));
    } catch (...) {
        LogError(QStringLiteral("ReprintHistoryRecord %1 failed").arg(title));
    }
    return false;
}
