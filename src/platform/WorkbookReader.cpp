/*
 * Opens a workbook by looking at its first eight bytes and its extension, then hands it to the
 * reader for that kind. Holds the helpers those readers share: sheet-name cleanup, number and
 * serial-date text, row trimming, sheet lookup, and telling date formats from plain number
 * formats.
 */
#include "WorkbookReader.h"

#include "FormatSettings.h"
#include "WorkbookReaderKinds.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {
enum class TWorkbookKind { Compound, BiffStream, Xlsx, Csv, Unknown };

// Content signatures win over the extension: a compound or zip header decides the kind even for a
// ".csv" name, and any file opening with a zip local header goes to the .xlsx reader.
TWorkbookKind DetectKind(const QString &path, const QByteArray &head)
{
    static const QByteArray compoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head.startsWith(compoundMagic))
        return TWorkbookKind::Compound;
    if (head.startsWith(QByteArray("PK\x03\x04", 4)))
        return TWorkbookKind::Xlsx;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return TWorkbookKind::Csv;
    // A bare BIFF stream starts with a beginning-of-file record: 09 00, 09 02, 09 04 or 09 08.
    if (head.size() >= 4 && head.at(0) == '\x09' && (head.at(1) == '\x00' || head.at(1) == '\x02' ||
                                                     head.at(1) == '\x04' || head.at(1) == '\x08'))
        return TWorkbookKind::BiffStream;
    return TWorkbookKind::Unknown;
}
} // namespace

std::unique_ptr<TWorkbookReader> OpenWorkbook(const QString &path, QString *error)
{
    QString reason;
    std::unique_ptr<TWorkbookReader> reader;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("无法打开文件: %1 (%2)").arg(path, file.errorString());
    } else {
        // A file shorter than eight bytes gives a shorter head; an empty file that is not named
        // .csv ends as Unknown.
        const QByteArray head = file.read(8);
        file.close();
        switch (DetectKind(path, head)) {
        case TWorkbookKind::Compound: reader = OpenXlsCompoundWorkbook(path, &reason); break;
        case TWorkbookKind::BiffStream: reader = OpenBiffStreamWorkbook(path, &reason); break;
        case TWorkbookKind::Xlsx: reader = OpenXlsxWorkbook(path, &reason); break;
        case TWorkbookKind::Csv: reader = OpenCsvWorkbook(path, &reason); break;
        case TWorkbookKind::Unknown:
            reason = QStringLiteral("不是可识别的Excel文件: %1").arg(path);
            break;
        }
    }
    if (error)
        *error = reader ? QString() : reason;
    return reader;
}

QString WorkbookSheetName(const QString &path, const QString &sheetName)
{
    // "sales.q1.csv" gives "sales.q1". Quotes are removed before the "$", so "'Sheet1$'" becomes
    // "Sheet1", while "'Sheet1'$" only loses its "$".
    QString name = QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0
                       ? QFileInfo(path).completeBaseName()
                       : sheetName;
    if (name.size() >= 2 && name.startsWith('\'') && name.endsWith('\''))
        name = name.mid(1, name.size() - 2);
    if (name.endsWith('$'))
        name.chop(1);
    return name;
}

QString WorkbookNumberText(double value)
{
    return FloatToStr(value);
}

QString WorkbookSerialDateText(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466.0)   // past 9999-12-31
        return WorkbookNumberText(serial);
    double days = std::floor(serial);
    // Rounding to whole seconds can reach 86400: a fraction of 0.999999 rolls over to midnight of
    // the next day.
    qint64 seconds = qint64(std::llround((serial - days) * 86400.0));
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(qint64(days));
    } else {
        // The 1900 date system counts a 29 February 1900 that never was: serials 1 to 60 sit one
        // day later than the rest; a time alone (serial below 1) stands on 30 December 1899.
        date = QDate(1899, 12, 30).addDays(qint64(days));
        // Serial 1 is 31 December 1899 plus one day, so 1 January 1900. Serial 60, the day that
        // never was, comes out as 1 March, the same as serial 61.
        if (days >= 1 && days < 61)
            date = date.addDays(1);
    }
    return DateTimeToStr(QDateTime(date, QTime(0, 0).addSecs(int(seconds))));
}

void TrimTrailingEmptyCells(QStringList &cells)
{
    while (!cells.isEmpty() && cells.constLast().isEmpty())
        cells.removeLast();
}

int FindSheetIndex(const QStringList &names, const QString &name)
{
    if (name.isEmpty())
        return names.isEmpty() ? -1 : 0;
    // The first case-insensitive match wins.
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString SheetMissingMessage(const QString &name)
{
    return QStringLiteral("找不到工作表: %1").arg(name);
}

// Built-in number formats that show dates or times.
bool BuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58) ||
           (id >= 71 && id <= 81);
}

// A custom format shows a date or time when a date or time letter stands outside quoted text,
// escaped characters and bracketed sections (colours, conditions, locales).
bool CustomDateFormat(const QString &code)
{
    bool quoted = false;
    bool bracket = false;
    // Inside a bracket only a letter right after "[" counts: "[h]:mm" is a time, while "[Red]" is
    // not, though it holds a "d".
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != '"';
        } else if (bracket) {
            // [h], [m] and [s] are elapsed times.
            if (c == ']')
                bracket = false;
            else if (i > 0 && code.at(i - 1) == '[' && QStringLiteral("hmsHMS").contains(c))
                return true;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            bracket = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            // These take the next character as their argument, so the "d" in "\d" is not a date
            // letter.
            ++i;
        } else if (QStringLiteral("dmyhsDMYHS").contains(c)) {
            return true;
        } else if (c == ';') {
            // "0;yyyy" is not a date, since only its first section is read.
            break;   // the first section decides
        }
    }
    return false;
}
