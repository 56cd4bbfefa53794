/*
 * Writes a grid of captions and rows into a file through a writer the caller picks. ExportGrid
 * drives any TGridFileWriter through Begin, one AddRow per row and Commit, and calls Discard on
 * every early return. The record and text writers both write through TExportFile, which writes
 * under a reserved name beside the target and hands the file over on Commit through
 * PutExportInPlace. Destroying a TExportFile removes whatever was not put in place. The record
 * writer turns each cell to text with GridCellText, encodes it with ToCodePage and frames it as a
 * label record; the text writer quotes each value and ends lines with CR LF.
 */
#include "GridFileWriter.h"

#include "CodePage.h"
#include "FileReplace.h"
#include "FormatSettings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtEndian>

// Null and invalid values both give an empty string. Double and Float go through FloatToStr, dates
// and times through their formatting helpers, and every other type falls back to
// QVariant::toString.
QString GridCellText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return FloatToStr(value.toDouble());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate: return DateToStr(value.toDate());
    case QMetaType::QTime: return TimeToStr(value.toTime());
    case QMetaType::QDateTime: return DateTimeToStr(value.toDateTime());
    default: return value.toString();
    }
}

TGridExportResult ExportGrid(TGridFileWriter &writer, const QString &fileName, const QStringList &captions,
                             qint64 rowCount, const TGridRowSource &nextRow, const TGridExportProgress &progress,
                             QString *error)
{
    // Every early exit goes through here, so the writer drops its unfinished file before the
    // result is returned. A cancel leaves error empty.
    const auto fail = [&](TGridExportResult result, const QString &reason) {
        writer.Discard();
        if (error)
            *error = reason;
        return result;
    };
    // Built once up front because both the check before Begin and the check inside the loop report
    // it.
    const QString tooMany = QStringLiteral("行数超过文件格式的上限 (%1 行)").arg(writer.MaxDataRows());
    // A declared rowCount above the limit is refused before Begin, so no file is opened at all.
    // For example, 70,000 rows for the record writer (limit 65,535) returns TooManyRows at once.
    if (rowCount > writer.MaxDataRows())
        return fail(TGridExportResult::TooManyRows, tooMany);
    if (!writer.Begin(fileName, captions))
        return fail(TGridExportResult::Failed, writer.LastError());
    // Position 0 is reported after Begin, so a cancel here still discards the file that was
    // opened.
    if (progress && !progress(0, rowCount))
        return fail(TGridExportResult::Cancelled, QString());
    QVariantList cells;
    // position counts the rows read so far, starting at 1, and the loop ends when nextRow returns
    // false. rowCount only feeds progress, so a source that yields more rows than it declared is
    // still caught by the check inside the loop.
    for (qint64 position = 1; nextRow(cells); ++position) {
        if (position > writer.MaxDataRows())
            return fail(TGridExportResult::TooManyRows, tooMany);
        if (!writer.AddRow(cells))
            return fail(TGridExportResult::Failed, writer.LastError());
        if (progress && !progress(position, rowCount))
            return fail(TGridExportResult::Cancelled, QString());
        // The same list is reused for the next row, so it must be emptied before nextRow fills it
        // again.
        cells.clear();
    }
    if (!writer.Commit())
        return fail(TGridExportResult::Failed, writer.LastError());
    // On success, any message left in error from an earlier call is cleared.
    if (error)
        error->clear();
    return TGridExportResult::Written;
}

// ---- the bare BIFF record file

namespace {
// Appends a 16-bit value low byte first, the layout of every field in the record stream.
void AppendWord(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

// Longest prefix of GBK bytes that ends on a character boundary and fits in limit bytes.
qsizetype CodePageCut(const QByteArray &bytes, qsizetype limit)
{
    // A byte at or above 0x81 starts a two-byte character unless it is the last byte. For example,
    // two ASCII bytes followed by one two-byte character, with a limit of 3: the walk takes both
    // single bytes, then stops because the pair would end at 4, and returns 2.
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype width = uchar(bytes.at(at)) >= 0x81 && at + 1 < bytes.size() ? 2 : 1;
        if (at + width > limit)
            break;
        at += width;
    }
    return at;
}

QString WriteError(const QString &target, const QString &reason)
{
    return QStringLiteral("无法写入文件: %1 (%2)").arg(target, reason);
}
} // namespace

QString ReserveExportName(const QString &target, QString &error)
{
    const QFileInfo info(target);
    QTemporaryFile reserve(info.absolutePath() + QStringLiteral("/.qelv-XXXXXX")
                           + (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix()));
    // The file is removed by hand just below, right after close, rather than by the QTemporaryFile
    // destructor.
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        error = WriteError(target, reserve.errorString());
        return QString();
    }
    // The writer creates the file anew, so that it gets the usual permissions rather than 0600.
    const QString name = reserve.fileName();
    reserve.close();
    // The writer's NewOnly open then creates the file again under this name.
    QFile::remove(name);
    return name;
}

bool PutExportInPlace(const QString &target, const QString &temporary, QString &error)
{
    QString reason;
    // Unconfirmed also returns false, but with its own message saying the file was written. Failed
    // falls through to the generic write error.
    switch (ReplaceFileWithWritten(target, temporary, reason)) {
    case TReplaceResult::Durable:
        return true;
    case TReplaceResult::Unconfirmed:
        error = QStringLiteral("文件已写入，但未能确认已保存到磁盘(断电后可能丢失): %1: %2").arg(target, reason);
        return false;
    case TReplaceResult::Failed:
        break;
    }
    error = WriteError(target, reason);
    return false;
}

// The file the record and text writers write into, under a reserved name beside the target; the
// target gets it whole on Commit, and nothing of it stays otherwise.
class TExportFile {
public:
    bool Open(const QString &target, QString &error)
    {
        // The target is made absolute first, so the reserved name lands beside the real target and
        // every message names the full path.
        FTarget = QFileInfo(target).absoluteFilePath();
        const QString name = ReserveExportName(FTarget, error);
        if (name.isEmpty())
            return false;
        FFile.setFileName(name);
        // NewOnly makes the open fail rather than reuse a file that has appeared under the
        // reserved name.
        if (!FFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            error = WriteError(FTarget, FFile.errorString());
            return false;
        }
        return true;
    }
    bool Write(const QByteArray &bytes, QString &error)
    {
        // A short write counts as a failure, reported with whatever error QFile recorded.
        if (FFile.write(bytes) == bytes.size())
            return true;
        error = WriteError(FTarget, FFile.errorString());
        return false;
    }
    bool Commit(QString &error)
    {
        // Closing flushes buffered data, so a failed flush shows in error() only after this call.
        FFile.close();
        if (FFile.error() != QFileDevice::NoError) {
            error = WriteError(FTarget, FFile.errorString());
            return false;
        }
        return PutExportInPlace(FTarget, FFile.fileName(), error);
    }
    // What was not put in place goes; once in place, the temporary name is gone already.
    ~TExportFile()
    {
        FFile.close();
        // An Open that failed before setFileName leaves the name empty, and nothing is removed.
        if (!FFile.fileName().isEmpty())
            QFile::remove(FFile.fileName());
    }

private:
    QString FTarget;
    QFile FFile;
};

TXlsRecordWriter::TXlsRecordWriter() = default;
TXlsRecordWriter::~TXlsRecordWriter() = default;

// Each Begin starts a fresh file and row counter, so one writer can run several exports in turn. A
// failed Open drops the file, so AddRow and Commit then return false.
bool TXlsRecordWriter::Begin(const QString &fileName, const QStringList &captions)
{
    FLastError.clear();
    FNextRow = 1;
    FFile = std::make_unique<TExportFile>();
    if (!FFile->Open(fileName, FLastError)) {
        FFile.reset();
        return false;
    }
    static const char bof[] = {'\x09', '\x08', '\x08', '\x00', '\x00', '\x00', '\x10', '\x00', '\x00', '\x00', '\x00', '\x00'};
    if (!FFile->Write(QByteArray::fromRawData(bof, sizeof bof), FLastError))
        return false;
    // Captions fill row 0. With no captions, data still starts at row 1 and row 0 stays empty.
    return captions.isEmpty() || WriteRow(0, captions);
}

bool TXlsRecordWriter::AddRow(const QVariantList &cells)
{
    if (!FFile)
        return false;
    // Checked before the row number is used, so row numbers stay within 16 bits and the 65,536th
    // data row is refused.
    if (FNextRow > MaxRows) {
        FLastError = QStringLiteral("行数超过文件格式的上限 (%1 行)").arg(MaxRows);
        return false;
    }
    QStringList texts;
    texts.reserve(cells.size());
    for (const QVariant &cell : cells)
        texts << GridCellText(cell);
    return WriteRow(FNextRow++, texts);
}

bool TXlsRecordWriter::WriteRow(int row, const QStringList &texts)
{
    // Column numbers are written as 16 bits, so indexes run from 0 to 65,535.
    if (texts.size() > 0x10000) {
        FLastError = QStringLiteral("列数超过文件格式的上限");
        return false;
    }
    // One buffer per row, so each row costs a single write.
    QByteArray out;
    for (int column = 0; column < texts.size(); ++column) {
        QByteArray text = ToCodePage(texts.at(column));
        // Texts are cut so that the record length, 8 + size, fits its 16-bit field. For example,
        // 70,000 bytes are cut to 65,527, or to 65,526 if that would split a two-byte character.
        if (text.size() > MaxTextBytes)
            text.truncate(CodePageCut(text, MaxTextBytes));
        AppendWord(out, 0x0204);
        // The 8 covers the row, column, format and text-length words that precede the text.
        AppendWord(out, quint16(8 + text.size()));
        AppendWord(out, quint16(row));
        AppendWord(out, quint16(column));
        AppendWord(out, 0);
        AppendWord(out, quint16(text.size()));
        out += text;
    }
    return FFile->Write(out, FLastError);
}

bool TXlsRecordWriter::Commit()
{
    if (!FFile)
        return false;
    static const char eof[] = {'\x0A', '\x00', '\x00', '\x00'};
    // The end record is written, then Commit closes the file and puts it in place. The file is
    // dropped either way, so a second Commit returns false.
    const bool ok = FFile->Write(QByteArray::fromRawData(eof, sizeof eof), FLastError) && FFile->Commit(FLastError);
    FFile.reset();
    return ok;
}

void TXlsRecordWriter::Discard()
{
    FFile.reset();
}

// ---- the tab-separated text

TTabCsvWriter::TTabCsvWriter() = default;
TTabCsvWriter::~TTabCsvWriter() = default;

bool TTabCsvWriter::Begin(const QString &fileName, const QStringList &captions)
{
    FLastError.clear();
    FFile = std::make_unique<TExportFile>();
    if (!FFile->Open(fileName, FLastError)) {
        FFile.reset();
        return false;
    }
    // Captions are written unquoted and joined by tabs. An empty caption list still produces a
    // bare CR LF line.
    return FFile->Write(ToCodePage(captions.join('\t') + QStringLiteral("\r\n")), FLastError);
}

bool TTabCsvWriter::AddRow(const QVariantList &cells)
{
    if (!FFile)
        return false;
    QString line;
    for (const QVariant &cell : cells) {
        // Only valid, non-null cells get quotes. For example, the cells a"b, null and 3 give
        // "a""b", tab, tab, "3", tab.
        if (cell.isValid() && !cell.isNull()) {
            QString text = GridCellText(cell);
            text.replace('"', QLatin1String("\"\""));
            line += '"' + text + '"';
        }
        line += '\t';
    }
    line += QLatin1String("\r\n");
    // Each line is encoded and written on its own, so a failure stops at the first row that could
    // not be written.
    return FFile->Write(ToCodePage(line), FLastError);
}

bool TTabCsvWriter::Commit()
{
    if (!FFile)
        return false;
    const bool ok = FFile->Commit(FLastError);
    FFile.reset();
    return ok;
}

void TTabCsvWriter::Discard()
{
    FFile.reset();
}
