/*
 * Builds, checks and reads export records. A record is a fixed header followed by two UTF-16 texts
 * stored back to back. The header holds little-endian 32-bit fields, short code-page texts with a
 * length byte, and an MD5 hex digest of the two texts. Creation writes the texts before computing
 * the digest. Every reader calls ValidateExportRecord first, so no offset taken from the header
 * runs past the data. LoadExportRecordFile reads a whole file and keeps it only when it validates.
 */
#include "ExportRecord.h"

#include "CodePage.h"
#include "Md5Digest.h"
#include "PrintItem.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

// Written into the oFileTag field and compared by ExportRecordHasFileTag.
const char ExportRecordFileTag[] = "QelvLetterExport";
// Seventeen bytes, because the string literal includes its terminating zero.
static_assert(sizeof(ExportRecordFileTag) == 17, "the file tag is 16 characters");

namespace {

using T = TExportRecord;

// The caller must make sure offset + 4 lies within the record.
quint32 U32At(const QByteArray &record, int offset)
{
    return qFromLittleEndian<quint32>(record.constData() + offset);
}

void PutU32(QByteArray &record, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, record.data() + offset);
}

// A short text: a length byte and at most maxBytes bytes in the system code page.
void PutShortText(QByteArray &record, int offset, const QString &text, int maxBytes)
{
    const QByteArray bytes = CodePageBytesCut(text, maxBytes);
    record[offset] = char(bytes.size());
    std::memset(record.data() + offset + 1, 0, size_t(maxBytes));
    std::memcpy(record.data() + offset + 1, bytes.constData(), size_t(bytes.size()));
}

// A length byte larger than the field is clamped to it, e.g. 200 in a 32-byte field reads only 32
// bytes.
QString ShortTextAt(const QByteArray &record, int offset, int maxBytes)
{
    const int length = qMin<int>(quint8(record[offset]), maxBytes);
    return FromCodePage(record.constData() + offset + 1, length);
}

// The digest covers only the text bytes after the header, with length1 + length2 summed in 64
// bits.
QString Md5HexOfTexts(const QByteArray &record)
{
    const qint64 bytes = qint64(U32At(record, T::oLength1)) + U32At(record, T::oLength2);
    return Md5DigestToHex(Md5DigestOfBytes(record.mid(T::HeaderSize, bytes)));
}

// Reads length / 2 UTF-16 units, so an odd trailing byte is dropped. Unless compatible is set, the
// first zero unit ends the text; with it set, zeros are kept.
QString TextAt(const QByteArray &record, int offset, quint32 length, bool compatible)
{
    const char *data = record.constData() + offset;
    const qsizetype units = qsizetype(length / 2);
    QString text;
    text.reserve(units);
    for (qsizetype index = 0; index < units; ++index) {
        const quint16 unit = qFromLittleEndian<quint16>(data + 2 * index);
        if (unit == 0 && !compatible)
            break;
        text.append(QChar(unit));
    }
    return text;
}

} // namespace

// Each text takes two bytes per UTF-16 unit, e.g. "ab" becomes 4 bytes. The header fields are zero
// unless set here or by SetExportRecordInfo.
QByteArray NewExportRecord(const QString &text1, const QString &text2)
{
    const qsizetype length1 = text1.size() * 2;
    const qsizetype length2 = text2.size() * 2;
    QByteArray record(T::HeaderSize + length1 + length2, '\0');
    PutU32(record, T::oFormat, 1);
    PutU32(record, T::oReserved, 0);
    PutU32(record, T::oHeaderSize, T::HeaderSize);
    PutU32(record, T::oLength1, quint32(length1));
    PutU32(record, T::oLength2, quint32(length2));
    for (qsizetype index = 0; index < text1.size(); ++index)
        qToLittleEndian<quint16>(text1.at(index).unicode(), record.data() + T::HeaderSize + 2 * index);
    for (qsizetype index = 0; index < text2.size(); ++index)
        qToLittleEndian<quint16>(text2.at(index).unicode(), record.data() + T::HeaderSize + length1 + 2 * index);
    // Must follow both copy loops, because the digest is taken over the text bytes just written.
    PutShortText(record, T::oDigest, Md5HexOfTexts(record), 32);
    PutShortText(record, T::oFileTag, QString::fromLatin1(ExportRecordFileTag), 16);
    return record;
}

void SetExportRecordInfo(QByteArray &record, const TExportRecordInfo &info)
{
    // A record shorter than the header is left untouched.
    if (record.size() < T::HeaderSize)
        return;
    PutU32(record, T::oAppId, quint32(info.AppId));
    PutShortText(record, T::oTitle, info.Title, 128);
    PutShortText(record, T::oCategory, info.Category, 128);
    PutShortText(record, T::oAuthor, info.Author, 32);
    PutShortText(record, T::oContact, info.Contact, 128);
    qToLittleEndian<double>(info.ExportTime, record.data() + T::oExportTime);
    record[T::oHasDigest] = char(info.HasDigest ? 1 : 0);
    record[T::oMainVersion] = char(info.MainVersion);
    record[T::oSubVersion] = char(info.SubVersion);
}

bool ReadExportRecordInfo(const QByteArray &record, TExportRecordInfo &info, QString *error)
{
    // Validation runs first, so a rejected record leaves info unchanged.
    if (!ValidateExportRecord(record, error))
        return false;
    info.AppId = qint32(U32At(record, T::oAppId));
    info.Title = ShortTextAt(record, T::oTitle, 128);
    info.Category = ShortTextAt(record, T::oCategory, 128);
    info.Author = ShortTextAt(record, T::oAuthor, 32);
    info.Contact = ShortTextAt(record, T::oContact, 128);
    info.ExportTime = qFromLittleEndian<double>(record.constData() + T::oExportTime);
    info.HasDigest = record[T::oHasDigest] != 0;
    info.MainVersion = quint8(record[T::oMainVersion]);
    info.SubVersion = quint8(record[T::oSubVersion]);
    return true;
}

bool ValidateExportRecord(const QByteArray &record, QString *error)
{
    QString reason;
    // The checks run in order and only the first failure is reported. The header size must match
    // exactly, and the header plus both lengths must fit in the record.
    if (record.size() < T::HeaderSize) {
        reason = QStringLiteral("export record of %1 bytes is shorter than its 761-byte header").arg(record.size());
    } else if (U32At(record, T::oHeaderSize) != quint32(T::HeaderSize)) {
        reason = QStringLiteral("export record header size %1 is not %2").arg(U32At(record, T::oHeaderSize)).arg(T::HeaderSize);
    } else {
        // Summed in 64 bits so two large 32-bit lengths cannot wrap round.
        const qint64 needed = qint64(T::HeaderSize) + U32At(record, T::oLength1) + U32At(record, T::oLength2);
        if (needed > record.size())
            reason = QStringLiteral("export record texts need %1 bytes, the record has %2").arg(needed).arg(record.size());
    }
    if (error)
        *error = reason;
    // An empty reason means the record is valid, and error then receives an empty text.
    return reason.isEmpty();
}

bool ExportRecordHasFileTag(const QByteArray &record)
{
    return record.size() >= T::HeaderSize
        && ShortTextAt(record, T::oFileTag, 16) == QLatin1String(ExportRecordFileTag);
}

qint32 ExportRecordAppId(const QByteArray &record)
{
    return record.size() >= T::HeaderSize ? qint32(U32At(record, T::oAppId)) : 0;
}

QString ExportRecordDigest(const QByteArray &record)
{
    return record.size() >= T::HeaderSize ? ShortTextAt(record, T::oDigest, 32) : QString();
}

QString ExportRecordFirstText(const QByteArray &record, bool compatible)
{
    if (!ValidateExportRecord(record))
        return QString();
    return TextAt(record, T::HeaderSize, U32At(record, T::oLength1), compatible);
}

QString ExportRecordSecondText(const QByteArray &record, bool compatible)
{
    if (!ValidateExportRecord(record))
        return QString();
    return TextAt(record, T::HeaderSize + int(U32At(record, T::oLength1)), U32At(record, T::oLength2), compatible);
}

bool CheckExportRecord(const QByteArray &record, int appNumber)
{
    if (!ValidateExportRecord(record))
        return false;
    // Digests are compared upper-cased and trimmed, so hex case and padding do not matter.
    if (Md5HexOfTexts(record).toUpper().trimmed() != ExportRecordDigest(record).toUpper().trimmed())
        return false;
    // An appNumber of 0 or below accepts any application id.
    return appNumber <= 0 || appNumber == ExportRecordAppId(record);
}

bool LoadExportRecordFile(const QString &fileName, QByteArray &record, QString *error, qint64 maxSize)
{
    // The record is cleared first, so every failure returns with it empty.
    record.clear();
    QFile file(fileName);
    QString reason;
    if (!file.open(QIODevice::ReadOnly))
        reason = QStringLiteral("cannot open %1: %2").arg(fileName, file.errorString());
    else if (file.size() > maxSize)
        reason = QStringLiteral("%1 has %2 bytes, more than %3").arg(fileName).arg(file.size()).arg(maxSize);
    // The size is checked before reading; only validation failures get the file name prefixed,
    // because the open and size reasons already contain it.
    if (reason.isEmpty()) {
        QByteArray bytes = file.readAll();
        if (ValidateExportRecord(bytes, &reason))
            record = std::move(bytes);
        else
            reason = fileName + QStringLiteral(": ") + reason;
    }
    if (error)
        *error = reason;
    return reason.isEmpty();
}
