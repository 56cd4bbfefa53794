#include "PrintRecords.h"

#include "AppFolder.h"
#include "Base64.h"
#include "CodePage.h"
#include "ConfigIni.h"
#include "FileReplace.h"
#include "FileLog.h"
#include "FormatSettings.h"
#include "PrintRender.h"
#include "PrinterDevice.h"
#include "PrinterHelpers.h"
#include "ProcessValues.h"
#include "SecretPrintItems.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QPainter>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>
#include <libdeflate.h>
#include <memory>
#include <zlib.h>

const char LastPrintInfoFileName[] = "LastPrintInfo.dat";

namespace {

const QString LastPrintSection = QStringLiteral("LastPrintInfo");
const QString LastPrintDigestKey = QStringLiteral("LastPrintDigest");
const QString PendingPrintKey = QStringLiteral("PendingPrintInfo");

QString DigestOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

TLastPrintValues CurrentValues(const TIniFile &ini)
{
    TLastPrintValues values;
    values.Left = ini.ReadInteger(LastPrintSection, QStringLiteral("nLeft"), 0);
    values.Top = ini.ReadInteger(LastPrintSection, QStringLiteral("nTop"), 0);
    values.PaperWidth = ini.ReadFloat(LastPrintSection, QStringLiteral("LastPaperWidth"), 0);
    values.PaperHeight = ini.ReadFloat(LastPrintSection, QStringLiteral("LastPaperHeigth"), 0);
    return values;
}

QString LastJobFileName()
{
    return ProgramFolder() + QLatin1String(LastPrintInfoFileName);
}

std::vector<TIniValue> CurrentValueTexts(const TLastPrintValues &values, const QString &digest)
{
    return {
        {LastPrintSection, QStringLiteral("nLeft"), QString::number(values.Left)},
        {LastPrintSection, QStringLiteral("nTop"), QString::number(values.Top)},
        {LastPrintSection, QStringLiteral("LastPaperWidth"), FloatToStr(values.PaperWidth)},
        {LastPrintSection, QStringLiteral("LastPaperHeigth"), FloatToStr(values.PaperHeight)},
        {LastPrintSection, LastPrintDigestKey, digest},
    };
}

std::mutex saveMutex;

} // namespace

TLastPrintValues LastPrintValuesOf(const QByteArray &storedBytes, const TIniFile &ini)
{
    const QString digest = DigestOf(storedBytes);
    // Without a digest the values were written by a version that kept no other: they are the file's.
    if (ini.ReadString(LastPrintSection, LastPrintDigestKey, QString()) == digest)
        return CurrentValues(ini);
    const QStringList pending = ini.ReadString(LastPrintSection, PendingPrintKey, QString()).split(QLatin1Char(';'));
    if (pending.size() == 5 && pending[0] == digest) {
        TLastPrintValues values;
        values.Left = StrToIntDef(pending[1], 0);
        values.Top = StrToIntDef(pending[2], 0);
        values.PaperWidth = StrToFloatDef(pending[3], 0);
        values.PaperHeight = StrToFloatDef(pending[4], 0);
        return values;
    }
    return CurrentValues(ini);
}

bool SaveLastPrintInfo(const PrintPackage &package, int xOffset, int yOffset, double paperWidth, double paperHeight)
{
    if (package.IsNull())
        return false;
    std::lock_guard<std::mutex> one(saveMutex);
    const QString fileName = LastJobFileName();
    // A reprint must never find a cheque password here.
    const PrintPackage stored = MaskSecretPrintItems(package);
    const QByteArray bytes = stored.Bytes().left(qsizetype(stored.TotalSize()));
    const QString digest = DigestOf(bytes);
    TIniFile *ini = GetConfigIni();
    TLastPrintValues values;
    values.Left = xOffset;
    values.Top = yOffset;
    values.PaperWidth = paperWidth;
    values.PaperHeight = paperHeight;
    // Three synced steps, each leaving a file and values that belong together: the new values are
    // put aside under the new package's digest, the package replaces the file, and the values
    // become the current ones. The job the file holds keeps its values through the first step:
    // where its own last step never happened (a crash, a failed write), they are made current.
    std::vector<TIniValue> aside;
    QByteArray held;
    if (ReadFileBytes(fileName, held)) {
        TIniReadFailures failures;
        aside = CurrentValueTexts(LastPrintValuesOf(held, *ini), DigestOf(held));
        // Put aside from a read that failed, the held job's values would be replaced by nothing.
        if (failures.Any()) {
            LogError(QStringLiteral("SaveLastPrintInfo: cannot read the last job's values from %1").arg(ini->FileName()));
            return false;
        }
    }
    aside.push_back({LastPrintSection, PendingPrintKey,
                     QStringList({digest, QString::number(xOffset), QString::number(yOffset), FloatToStr(paperWidth),
                                  FloatToStr(paperHeight)})
                         .join(QLatin1Char(';'))});
    if (!ini->WriteStrings(aside)) {
        LogError(QStringLiteral("SaveLastPrintInfo: cannot write the last job's values to %1").arg(ini->FileName()));
        return false;
    }
    QString error;
    switch (ReplaceFile(fileName, bytes, error)) {
    case TReplaceResult::Durable:
        break;
    case TReplaceResult::Unconfirmed:
        LogError(QStringLiteral("SaveLastPrintInfo: %1 is written but not yet confirmed on the disk: %2").arg(fileName, error));
        break;
    case TReplaceResult::Failed:
        LogError(QStringLiteral("SaveLastPrintInfo: cannot write %1: %2").arg(fileName, error));
        return false;
    }
    if (!ini->WriteStrings(CurrentValueTexts(values, digest))) {
        // The file is read with the values put aside for it.
        LogError(QStringLiteral("SaveLastPrintInfo: cannot write the last job's values to %1").arg(ini->FileName()));
        return false;
    }
    return true;
}

namespace {

// The one writer of the last job: the newest job waiting, and whether a write is under way.
struct TLastPrintWriter {
    struct TJob {
        PrintPackage Package;   // shares the printed bytes; a change to them after the call copies them first
        int X = 0, Y = 0;
        double Width = 0, Height = 0;
    };
    std::mutex Mutex;
    std::condition_variable Idle;
    std::optional<TJob> Waiting;
    bool Writing = false;
    QThreadPool Thread;

    TLastPrintWriter() { Thread.setMaxThreadCount(1); }

    void WriteWaiting()
    {
        for (;;) {
            TJob job;
            {
                std::lock_guard<std::mutex> lock(Mutex);
                if (!Waiting) {
                    Writing = false;
                    Idle.notify_all();
                    return;
                }
                job = std::move(*Waiting);
                Waiting.reset();
            }
            try {
                SaveLastPrintInfo(job.Package, job.X, job.Y, job.Width, job.Height);
            } catch (const std::exception &error) {
                LogError(QStringLiteral("SaveLastPrintInfo: ") + QString::fromUtf8(error.what()));
            }
        }
    }
};

TLastPrintWriter &LastPrintWriter()
{
    static TLastPrintWriter writer;
    return writer;
}

} // namespace

void QueueLastPrintInfo(const PrintPackage &package, int xOffset, int yOffset, double paperWidth, double paperHeight)
{
    if (package.IsNull())
        return;
    TLastPrintWriter &writer = LastPrintWriter();
    std::lock_guard<std::mutex> lock(writer.Mutex);
    writer.Waiting = TLastPrintWriter::TJob{package, xOffset, yOffset, paperWidth, paperHeight};
    if (!writer.Writing) {
        writer.Writing = true;
        writer.Thread.start([&writer] { writer.WriteWaiting(); });
    }
}

void WaitForLastPrintInfo()
{
    TLastPrintWriter &writer = LastPrintWriter();
    std::unique_lock<std::mutex> lock(writer.Mutex);
    writer.Idle.wait(lock, [&writer] { return !writer.Writing; });
}

QByteArray BuildHistoryRecord(const TPrintPageHeader &header, const PrintPackage &package)
{
    const PrintPackage stored = MaskSecretPrintItems(package);
    return WritePrintPageHeader(header) + stored.Bytes().left(qsizetype(stored.TotalSize()));
}

QByteArray DeflateZlib(const QByteArray &bytes, int level)
{
    // libdeflate writes the zlib stream compress2 writes (the level's header class, one deflate
    // stream, the Adler-32 of the whole) in about a sixth of zlib's time at level 9 on a waybill's
    // record, so a record is ready on one thread before its page has printed.
    const int chosen = level == Z_DEFAULT_COMPRESSION ? 6 : level;
    const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)> compressor(
        libdeflate_alloc_compressor(chosen), libdeflate_free_compressor);
    if (!compressor) {
        LogError(QStringLiteral("DeflateZlib: no compressor at level %1 for %2 bytes").arg(level).arg(bytes.size()));
        return QByteArray();
    }
    QByteArray compressed(qsizetype(libdeflate_zlib_compress_bound(compressor.get(), size_t(bytes.size()))),
                          Qt::Uninitialized);
    const size_t size = libdeflate_zlib_compress(compressor.get(), bytes.constData(), size_t(bytes.size()),
                                                 compressed.data(), size_t(compressed.size()));
    if (size == 0) {
        LogError(QStringLiteral("DeflateZlib: deflate failed on %1 bytes").arg(bytes.size()));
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

// Discards a begun job that did not reach its end, whatever happens while drawing.
class TJobGuard {
public:
    explicit TJobGuard(PrinterDevice *printer) : FPrinter(printer) {}
    ~TJobGuard()
    {
        if (FPrinter->Printing())
            FPrinter->AbortDoc();
    }
private:
    PrinterDevice *FPrinter;
};

} // namespace

bool ReprintHistoryRecord(bool compressed, const QString &storedText, const QString &title, PrinterDevice *printer,
                          const TDpiDevice *referenceCanvas, QByteArray &record, QString *failure)
{
    const auto fail = [&](const QString &reason) {
        LogError(QStringLiteral("ReprintHistoryRecord %1: %2").arg(title, reason));
        if (failure)
            *failure = reason;
        return false;
    };
    // The last job a print queued reaches the disk before another job goes to a printer.
    WaitForLastPrintInfo();
    try {
        QString error;
        if (!DecodeHistoryRecord(compressed, storedText, record, &error))
            return fail(error);
        if (!printer)
            return fail(QStringLiteral("请选择打印机"));
        TPrintPageHeader header;
        int packageOffset = 0;
        if (!ReadPrintPageHeader(record, header, &packageOffset, &error))
            return fail(error);
        PrintPackage package = PrintPackage::FromBytes(record.mid(packageOffset), &error);
        if (package.IsNull())
            return fail(error);
        printer->SetTitle(title);
        const bool full = header.HeaderSize() == TPrintPageHeader::Size;
        if (full && AutoPaperFeed)
            SetUserPaperSize(printer, PaperTenthsOfMm(header.PaperWidthMm), PaperTenthsOfMm(header.PaperHeightMm));
        TJobGuard guard(printer);
        QPainter *canvas = printer->BeginDoc();
        if (!canvas)
            return fail(printer->LastErrorOr(JobNotBegunText));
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
        // Sent whole once drawn; the spooler's answer says whether it printed.
        if (!printer->EndDoc())
            return fail(printer->LastErrorOr(JobNotEndedText));
        TellPrinterNotice(printer);   // a reprint commits no row
        return true;
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    } catch (...) {
        return fail(QStringLiteral("打印失败"));
    }
}
