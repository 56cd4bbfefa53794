#include "GridFileWriter.h"

#include "CodePage.h"
#include "FormatSettings.h"

#include <QDateTime>
#include <QSaveFile>
#include <QtEndian>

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
    const auto fail = [&](TGridExportResult result, const QString &reason) {
        writer.Discard();
        if (error)
            *error = reason;
        return result;
    };
    const QString tooMany = QStringLiteral("行数超过文件格式的上限 (%1 行)").arg(writer.MaxDataRows());
    if (rowCount > writer.MaxDataRows())
        return fail(TGridExportResult::TooManyRows, tooMany);
    if (!writer.Begin(fileName, captions))
        return fail(TGridExportResult::Failed, writer.LastError());
    if (progress && !progress(0, rowCount))
        return fail(TGridExportResult::Cancelled, QString());
    QVariantList cells;
    for (qint64 position = 1; nextRow(cells); ++position) {
        if (position > writer.MaxDataRows())
            return fail(TGridExportResult::TooManyRows, tooMany);
        if (!writer.AddRow(cells))
            return fail(TGridExportResult::Failed, writer.LastError());
        if (progress && !progress(position, rowCount))
            return fail(TGridExportResult::Cancelled, QString());
        cells.clear();
    }
    if (!writer.Commit())
        return fail(TGridExportResult::Failed, writer.LastError());
    if (error)
        error->clear();
    return TGridExportResult::Written;
}

// ---- the bare BIFF record file

namespace {
void AppendWord(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

// Longest prefix of GBK bytes that ends on a character boundary and fits in limit bytes.
qsizetype CodePageCut(const QByteArray &bytes, qsizetype limit)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype width = uchar(bytes.at(at)) >= 0x81 && at + 1 < bytes.size() ? 2 : 1;
        if (at + width > limit)
            break;
        at += width;
    }
    return at;
}

QString SaveError(const QSaveFile &file)
{
    return QStringLiteral("无法写入文件: %1 (%2)").arg(file.fileName(), file.errorString());
}
} // namespace

TXlsRecordWriter::TXlsRecordWriter() = default;
TXlsRecordWriter::~TXlsRecordWriter() = default;

bool TXlsRecordWriter::Begin(const QString &fileName, const QStringList &captions)
{
    FLastError.clear();
    FNextRow = 1;
    FFile = std::make_unique<QSaveFile>(fileName);
    if (!FFile->open(QIODevice::WriteOnly)) {
        FLastError = SaveError(*FFile);
        FFile.reset();
        return false;
    }
    static const char bof[] = {'\x09', '\x08', '\x08', '\x00', '\x00', '\x00', '\x10', '\x00', '\x00', '\x00', '\x00', '\x00'};
    FFile->write(bof, sizeof bof);
    return captions.isEmpty() || WriteRow(0, captions);
}

bool TXlsRecordWriter::AddRow(const QVariantList &cells)
{
    if (!FFile)
        return false;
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
    if (texts.size() > 0x10000) {
        FLastError = QStringLiteral("列数超过文件格式的上限");
        return false;
    }
    QByteArray out;
    for (int column = 0; column < texts.size(); ++column) {
        QByteArray text = ToCodePage(texts.at(column));
        if (text.size() > MaxTextBytes)
            text.truncate(CodePageCut(text, MaxTextBytes));
        AppendWord(out, 0x0204);
        AppendWord(out, quint16(8 + text.size()));
        AppendWord(out, quint16(row));
        AppendWord(out, quint16(column));
        AppendWord(out, 0);
        AppendWord(out, quint16(text.size()));
        out += text;
    }
    if (FFile->write(out) != out.size()) {
        FLastError = SaveError(*FFile);
        return false;
    }
    return true;
}

bool TXlsRecordWriter::Commit()
{
    if (!FFile)
        return false;
    static const char eof[] = {'\x0A', '\x00', '\x00', '\x00'};
    FFile->write(eof, sizeof eof);
    const bool ok = FFile->commit();
    if (!ok)
        FLastError = SaveError(*FFile);
    FFile.reset();
    return ok;
}

void TXlsRecordWriter::Discard()
{
    if (FFile)
        FFile->cancelWriting();
    FFile.reset();
}

// ---- the tab-separated text

TTabCsvWriter::TTabCsvWriter() = default;
TTabCsvWriter::~TTabCsvWriter() = default;

bool TTabCsvWriter::Begin(const QString &fileName, const QStringList &captions)
{
    FLastError.clear();
    FFile = std::make_unique<QSaveFile>(fileName);
    if (!FFile->open(QIODevice::WriteOnly)) {
        FLastError = SaveError(*FFile);
        FFile.reset();
        return false;
    }
    const QByteArray line = ToCodePage(captions.join('\t') + QStringLiteral("\r\n"));
    if (FFile->write(line) != line.size()) {
        FLastError = SaveError(*FFile);
        return false;
    }
    return true;
}

bool TTabCsvWriter::AddRow(const QVariantList &cells)
{
    if (!FFile)
        return false;
    QString line;
    for (const QVariant &cell : cells) {
        if (cell.isValid() && !cell.isNull()) {
            QString text = GridCellText(cell);
            text.replace('"', QLatin1String("\"\""));
            line += '"' + text + '"';
        }
        line += '\t';
    }
    line += QLatin1String("\r\n");
    const QByteArray bytes = ToCodePage(line);
    if (FFile->write(bytes) != bytes.size()) {
        FLastError = SaveError(*FFile);
        return false;
    }
    return true;
}

bool TTabCsvWriter::Commit()
{
    if (!FFile)
        return false;
    const bool ok = FFile->commit();
    if (!ok)
        FLastError = SaveError(*FFile);
    FFile.reset();
    return ok;
}

void TTabCsvWriter::Discard()
{
    if (FFile)
        FFile->cancelWriting();
    FFile.reset();
}
