#pragma once
#include "PrintPackage.h"
#include "PrintPageHeader.h"

#include <QByteArray>
#include <QString>

class PrinterDevice;
class TIniFile;
class TDpiDevice;

// LastPrintInfo.dat: the last printed package, in the program folder; Config.ini [LastPrintInfo]
// keeps nLeft, nTop (printer pixels), LastPaperWidth and LastPaperHeigth (millimetres) beside it.
// The two files are replaced one after the other, so Config.ini also names the package its values
// belong to (LastPrintDigest, the MD5 of the file's bytes) and puts the next job's values aside
// before its package is written (PendingPrintInfo: digest;nLeft;nTop;width;height): whatever moment
// the writes are cut at, the file found belongs to one of the two sets of values.
extern const char LastPrintInfoFileName[];
struct TLastPrintValues {
    int Left = 0;
    int Top = 0;
    double PaperWidth = 0;
    double PaperHeight = 0;
};
// Puts the values aside in Config.ini, writes the package's bytes (its total size) into
// LastPrintInfo.dat and makes the values the current ones, each in one synced replace. A file that
// cannot be written is logged and answers false; the values stay as they were and the job found
// afterwards is the old one, whole. Nothing happens (false) for a null package.
bool SaveLastPrintInfo(const PrintPackage &package, int xOffset, int yOffset, double paperWidth, double paperHeight);
// SaveLastPrintInfo on a writer thread of its own, so a print does not wait for the disk. A job
// still waiting when a newer one comes is dropped: only the newest is the last job.
void QueueLastPrintInfo(const PrintPackage &package, int xOffset, int yOffset, double paperWidth, double paperHeight);
// Returns once the queued last job is written (at once when none is waiting).
void WaitForLastPrintInfo();
// The values the settings file keeps for the package stored as these bytes.
TLastPrintValues LastPrintValuesOf(const QByteArray &storedBytes, const TIniFile &ini);

// History records (a page header and its package) as PP_PrintHistory stores them: with isGZip 1
// the record compressed as a zlib stream (level 9) written as base64 "_" text, with 0 the record
// as standard base64 text.
inline constexpr qint64 HistoryRecordInflateLimit = qint64(64) * 1024 * 1024;

// The page header followed by the package.
QByteArray BuildHistoryRecord(const TPrintPageHeader &header, const PrintPackage &package);
QString EncodeHistoryRecord(const QByteArray &record, bool isGZip);
// A base64 "_" text decoded; empty when it decodes to nothing.
QByteArray LoadHistoryRecord(const QString &text);
// Inflates a zlib stream; refused (false, with the reason) when it is corrupt, cut short or would
// grow past the limit.
bool InflateZlib(const QByteArray &compressed, QByteArray &inflated, QString *error = nullptr,
                 qint64 limit = HistoryRecordInflateLimit);
// The bytes as one zlib stream (RFC 1950) at the level of zlib's scale (Z_DEFAULT_COMPRESSION
// being 6); empty, and logged, when it cannot be made.
QByteArray DeflateZlib(const QByteArray &bytes, int level = 9);
// Either stored form back to the record; false, with the reason, on text or data that give none.
bool DecodeHistoryRecord(bool isGZip, const QString &text, QByteArray &record, QString *error = nullptr);

// Prints a stored page again: decodes the text into record (replacing what it held; empty when the
// text gives no record), sets the job title, with a 314-byte header and AutoPaperFeed the paper
// size, scales the package from the reference resolution to the printer's times the stored scales,
// moves it by the stored millimetre offsets and draws layers 1, 2, 4, 5 and 6 (never the page
// background). Failures are logged, never shown; a job whose drawing failed is discarded unsent.
// True only when the printer (its spooler) took the page; otherwise failure (when given) says why,
// so a caller can tell the user.
bool ReprintHistoryRecord(bool compressed, const QString &storedText, const QString &title, PrinterDevice *printer,
                          const TDpiDevice *referenceCanvas, QByteArray &record, QString *failure = nullptr);
