#pragma once
#include <QByteArray>
#include <QString>

// The export record: a template's two stored texts in one importable block. A 761-byte
// little-endian header (short texts as a length byte and their characters in the system code
// page), then text 1 and text 2 as UTF-16. An export file holds exactly one record.
struct TExportRecord {
    static constexpr int HeaderSize = 761;
    // The most an import takes in all.
    static constexpr qint64 MaxImportSize = 8388608;
    enum TOffset : int {
        oFormat = 0, oReserved = 4, oHeaderSize = 8, oLength1 = 12, oLength2 = 16, oAppId = 20, oTitle = 24,
        oCategory = 153, oAuthor = 282, oContact = 315, oExportTime = 444, oHasDigest = 454, oDigest = 455,
        oFileTag = 488, oMainVersion = 505, oSubVersion = 506,
    };
};

// The 16-character tag every export record carries; writer and readers share it.
extern const char ExportRecordFileTag[];

// The fields the export dialog fills after NewExportRecord.
struct TExportRecordInfo {
    qint32 AppId = 0;           // 29 for this program
    QString Title;              // at most 128 bytes in the system code page
    QString Category;           // at most 128
    QString Author;             // at most 32
    QString Contact;            // at most 128
    double ExportTime = 0;      // days since 30 December 1899
    bool HasDigest = false;
    quint8 MainVersion = 0;
    quint8 SubVersion = 0;
};

// A zero-filled record of 761 + both byte lengths with format 1, header size 761, the two lengths,
// the MD5 of both texts' bytes (lower-case hexadecimal), the file tag and the two texts.
QByteArray NewExportRecord(const QString &text1, const QString &text2);
// Writes the export dialog's fields into a record's header.
void SetExportRecordInfo(QByteArray &record, const TExportRecordInfo &info);
// Reads them back; false on a record that fails ValidateExportRecord.
bool ReadExportRecordInfo(const QByteArray &record, TExportRecordInfo &info, QString *error = nullptr);

// The record's sizes hold together: at least the header, a header size of 761, and 761 + both
// lengths within the block.
// False with the reason otherwise; every reader below checks this first.
bool ValidateExportRecord(const QByteArray &record, QString *error = nullptr);
bool ExportRecordHasFileTag(const QByteArray &record);
qint32 ExportRecordAppId(const QByteArray &record);
QString ExportRecordDigest(const QByteArray &record);

// Text 1 (2) of a record. Normal reading stops at the first zero character; compatible reading
// gives exactly length / 2 characters, zero characters included. Empty for an invalid record.
QString ExportRecordFirstText(const QByteArray &record, bool compatible);
QString ExportRecordSecondText(const QByteArray &record, bool compatible);

// The stored digest matches both texts' bytes (compared upper-cased and trimmed), and the number
// is 0 or less or the record's application number. False on any failure.
bool CheckExportRecord(const QByteArray &record, int appNumber);

// Reads an export file: refused (false, with the reason) when it is larger than maxSize, shorter
// than the header, or its lengths do not fit it.
bool LoadExportRecordFile(const QString &fileName, QByteArray &record, QString *error = nullptr,
                          qint64 maxSize = TExportRecord::MaxImportSize);
