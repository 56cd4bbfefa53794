/*
 * Reads xlsx workbooks for TWorkbookReader callers. Open lists the worksheets in workbook order
 * and loads the per-style date flags, the 1904 setting and the shared strings, all of which are
 * filled once. SelectSheet then opens one sheet part as a stream, and NextRow hands out its rows
 * as text, numbered from 1 with no gaps. CellText turns each raw value into text from that loaded
 * data.
 */
#include "FormatSettings.h"
#include "WorkbookReaderKinds.h"
#include "ZipArchive.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>
#include <vector>

// Office Open XML workbooks: the package's relationships lead to the workbook, its sheets, the shared
// strings and the styles; a sheet's XML is streamed row by row, so a big sheet is never held whole.

namespace {
// Matches a relationship type by its last segment, so the namespace URI in front of it does not
// matter.
bool EndsWithType(QStringView type, const char *kind)
{
    return type.endsWith(QLatin1String(kind));
}

// Resolves a relationship target against the folder of the part that holds the relationship.
QString ResolvePart(const QString &sourcePart, const QString &target)
{
    // A leading '/' means the package root, and zip entries have no leading slash. Otherwise
    // pieces apply to the source's folder: from "xl/worksheets/sheet1.xml", "../media/a.png" gives
    // "xl/media/a.png". A ".." above the root is ignored, and an empty source resolves from the
    // root.
    if (target.startsWith('/'))
        return target.mid(1);
    QStringList parts = sourcePart.split('/');
    parts.removeLast();
    for (const QString &piece : target.split('/')) {
        if (piece == QLatin1String(".."))
            if (!parts.isEmpty())
                parts.removeLast();
            else
                continue;
        else if (piece != QLatin1String(".") && !piece.isEmpty())
            parts << piece;
    }
    return parts.join('/');
}

// Example: "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the empty package name gives
// "_rels/.rels".
QString RelationshipsPartOf(const QString &part)
{
    const int slash = int(part.lastIndexOf('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

struct TRelationship {
    QString Type;
    QString Target;   // resolved part name
};

// Maps each Id to its type and resolved target. A missing relationships part gives an empty map,
// external targets are left out, and a repeated Id keeps the last entry.
QHash<QString, TRelationship> ReadRelationships(const TZipArchive &zip, const QString &part)
{
    QHash<QString, TRelationship> result;
    QByteArray data;
    if (!zip.ReadEntry(RelationshipsPartOf(part), data))
        return result;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = xml.attributes();
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            result.insert(a.value(QLatin1String("Id")).toString(),
                          {a.value(QLatin1String("Type")).toString(),
                           ResolvePart(part, a.value(QLatin1String("Target")).toString())});
        }
    }
    return result;
}

// The text of a string item (<si> or <is>): its <t> runs, without phonetic readings (<rPh>).
QString ReadStringItem(QXmlStreamReader &xml)
{
    // Called just after the item's start tag, it tracks depth until the matching end tag.
    // readElementText consumes the end tag of a <t> itself, which is why depth is decremented by
    // hand there. A <t> inside <rPh> is skipped while the phonetic count is above zero.
    QString text;
    int phonetic = 0;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                text += xml.readElementText();
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            break;
        default: break;
        }
    }
    return text;
}

// Column number (from 0) of a cell reference such as "AB12"; -1 without letters.
int ColumnOf(QStringView reference)
{
    // Letters are read in base 26, case-blind, with A as 1: "AB12" gives 1*26+2 = 28, returned as
    // 27. A reference with more than three letters, or one that starts with a digit, gives -1.
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z')
            break;
        column = column * 26 + (u - 'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters ? column - 1 : -1;
}

// Reads one sheet at a time. FPending holds at most one row read ahead, and NextRow compares it
// with FNextIndex to put empty rows in place of numbers the file skips.
class TXlsxReader : public TWorkbookReader {
public:
    bool Open(const QString &path, QString *error)
    {
        QString reason;
        if (!FZip.Open(path, &reason)) {
            *error = QStringLiteral("无法读取Excel文件: %1 (%2)").arg(path, reason);
            return false;
        }
        // Used when the package relationships name no officeDocument part.
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        for (const TRelationship &r : ReadRelationships(FZip, QString()))
            if (EndsWithType(r.Type, "/officeDocument"))
                workbookPart = r.Target;
        QByteArray workbook;
        QString entryError;
        if (!FZip.ReadEntry(workbookPart, workbook, &entryError)) {
            *error = QStringLiteral("Excel文件已损坏: %1 (%2)").arg(path, entryError);
            return false;
        }
        const QHash<QString, TRelationship> rels = ReadRelationships(FZip, workbookPart);
        QXmlStreamReader xml(workbook);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("workbookPr")) {
                const auto value = a.value(QLatin1String("date1904"));
                FDate1904 = value == QLatin1String("1") || value == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                QString id;
                for (const QXmlStreamAttribute &attribute : a)
                    if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
                        id = attribute.value().toString();
                const auto found = rels.constFind(id);
                // Other relationship types are skipped, which keeps FSheetNames and FSheetParts
                // parallel.
                if (found != rels.constEnd() && EndsWithType(found->Type, "/worksheet")) {
                    FSheetNames << a.value(QLatin1String("name")).toString();
                    FSheetParts << found->Target;
                }
            }
        }
        if (xml.hasError()) {
            *error = QStringLiteral("Excel文件已损坏: %1 (%2)").arg(path, xml.errorString());
            return false;
        }
        // These parts are read only after the workbook XML. A styles part that cannot be read just
        // leaves no date styles. A shared-strings failure fails Open, with its own message when
        // the size limit was passed.
        for (const TRelationship &r : rels) {
            if (EndsWithType(r.Type, "/styles"))
                ReadStyles(r.Target);
            else if (EndsWithType(r.Type, "/sharedStrings") && !ReadSharedStrings(r.Target)) {
                *error = QStringLiteral("Excel文件已损坏: %1 (%2)").arg(path, FStringPool.size() > MaxSharedStringChars
                                                                                   ? QStringLiteral("共享字符串太多: ") + r.Target
                                                                                   : r.Target);
                return false;
            }
        }
        return true;
    }

    QStringList SheetNames() const override { return FSheetNames; }

    // All reading state is reset first, so after a failed selection NextRow returns false. The XML
    // reader is dropped before the device it reads from.
    bool SelectSheet(const QString &name) override
    {
        FLastError.clear();
        FXml.reset();
        FSheet.reset();
        FNextIndex = 1;
        FLastRead = 0;
        FPending = {};
        FEnd = true;
        const int index = FindSheetIndex(FSheetNames, name);
        if (index < 0) {
            FLastError = SheetMissingMessage(name);
            return false;
        }
        FSheet = FZip.OpenEntry(FSheetParts.at(index));
        if (!FSheet) {
            FLastError = QStringLiteral("无法读取工作表: %1").arg(name);
            return false;
        }
        FXml = std::make_unique<QXmlStreamReader>(FSheet.get());
        FEnd = false;
        return true;
    }

    bool NextRow(TWorkbookRow &row) override
    {
        // Example: a sheet with rows 1 and 4 yields 1, then 2 and 3 with no cells, then 4. The row
        // read ahead waits in FPending until FNextIndex reaches it.
        if (FPending.Index == 0 && !FEnd && !ReadRow(FPending))
            FEnd = true;
        if (FPending.Index == 0)
            return false;
        row.Index = FNextIndex++;
        if (FPending.Index == row.Index) {
            row.Cells = std::move(FPending.Cells);
            FPending = {};
        } else {
            row.Cells.clear();   // a row the file leaves out
        }
        return true;
    }

private:
    // Reads the next <row> of the sheet; false at the end or on a failure (LastError set).
    bool ReadRow(TWorkbookRow &row)
    {
        QXmlStreamReader &xml = *FXml;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("row")) {
                bool ok = false;
                const int index = xml.attributes().value(QLatin1String("r")).toInt(&ok);
                // Rows come in order; one without a number follows the one before.
                row.Index = ok && index >= FNextIndex ? index : std::max(FNextIndex, FLastRead + 1);
                FLastRead = row.Index;
                row.Cells.clear();
                ReadCells(row.Cells);
                TrimTrailingEmptyCells(row.Cells);
                if (!xml.hasError())
                    return true;
            } else if (xml.isEndElement() && xml.name() == QLatin1String("sheetData")) {
                return false;
            }
        }
        if (xml.hasError())
            FLastError = QStringLiteral("工作表已损坏: %1").arg(xml.errorString());
        row.Index = 0;
        return false;
    }

    void ReadCells(QStringList &cells)
    {
        QXmlStreamReader &xml = *FXml;
        int next = 0;
        // Each pass reads one child of <row>, up to the row's end tag. A cell without a reference
        // goes just after the previous cell, and a cell with neither <v> nor <is> adds nothing.
        // The list is padded with empty strings, so cells B3 and D3 give ["", b, "", d].
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("c")) {
                xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes a = xml.attributes();
            int column = ColumnOf(a.value(QLatin1String("r")));
            if (column < 0)
                column = next;
            next = column + 1;
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            QString value;
            bool hasValue = false;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    value = ReadStringItem(xml);
                    hasValue = true;
                } else {
                    xml.skipCurrentElement();
                }
            }
            if (!hasValue)
                continue;
            while (cells.size() <= column)
                cells << QString();
            cells[column] = CellText(type, style, value);
        }
    }

    QString CellText(const QString &type, int style, const QString &value) const
    {
        // A number whose style is flagged as a date is shown as a date, counted from the 1900 or
        // the 1904 base. Text that does not parse as a number comes back unchanged.
        if (type.isEmpty() || type == QLatin1String("n")) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok)
                return value;
            const bool isDate = style >= 0 && style < int(FDateStyles.size()) && FDateStyles[size_t(style)];
            return isDate ? WorkbookSerialDateText(number, FDate1904) : WorkbookNumberText(number);
        }
        if (type == QLatin1String("s")) {
            bool ok = false;
            const qsizetype index = value.toLongLong(&ok);
            return ok ? SharedString(index) : QString();
        }
        if (type == QLatin1String("b"))
            return value.trimmed() == QLatin1String("1") ? QStringLiteral("True") : QStringLiteral("False");
        if (type == QLatin1String("d")) {
            const QDateTime stamp = QDateTime::fromString(value, Qt::ISODate);
            return stamp.isValid() ? DateTimeToStr(stamp) : value;
        }
        return value;   // str, inlineStr, e
    }

    QString SharedString(qsizetype index) const
    {
        // FStringEnds has one more entry than there are strings: "ab" and "c" give the pool "abc"
        // and the ends [0, 2, 3], so index 1 returns mid(2, 1), which is "c". An index out of
        // range returns an empty string.
        if (index < 0 || size_t(index) + 1 >= FStringEnds.size())
            return QString();
        const qsizetype start = FStringEnds[size_t(index)];
        return FStringPool.mid(start, FStringEnds[size_t(index) + 1] - start);
    }

    // The shared strings are held in memory, so their total is bounded (64 million characters, 128 MB).
    static constexpr qsizetype MaxSharedStringChars = qsizetype(64) << 20;

    // All shared strings in one pool with their end offsets: a million short strings stay compact.
    bool ReadSharedStrings(const QString &part)
    {
        std::unique_ptr<QIODevice> device = FZip.OpenEntry(part);
        if (!device)
            return false;
        // The leading 0 is where string 0 starts. The size check runs after each item, so the pool
        // can go past the limit by one item before reading stops.
        FStringEnds.assign(1, 0);
        QXmlStreamReader xml(device.get());
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
                FStringPool += ReadStringItem(xml);
                FStringEnds.push_back(FStringPool.size());
                if (FStringPool.size() > MaxSharedStringChars)
                    return false;   // far beyond any real workbook: a package built to fill memory
            }
        }
        FStringPool.squeeze();
        return !xml.hasError();
    }

    void ReadStyles(const QString &part)
    {
        QByteArray data;
        if (!FZip.ReadEntry(part, data))
            return;
        // Custom numFmt codes are gathered by id. Each <xf> inside <cellXfs> then adds one flag,
        // in order, so a flag's index matches a cell's s attribute. A custom id takes precedence
        // over the built-in meaning of the same id.
        QHash<int, bool> customDate;
        bool inCellXfs = false;
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("numFmt")) {
                customDate.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                  CustomDateFormat(a.value(QLatin1String("formatCode")).toString()));
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                FDateStyles.push_back(customDate.contains(id) ? customDate.value(id) : BuiltInDateFormat(id));
                xml.skipCurrentElement();
            }
        }
    }

    TZipArchive FZip;
    QStringList FSheetNames;
    QStringList FSheetParts;
    bool FDate1904 = false;
    std::vector<bool> FDateStyles;   // by cell format index
    QString FStringPool;
    std::vector<qsizetype> FStringEnds;
    std::unique_ptr<QIODevice> FSheet;
    std::unique_ptr<QXmlStreamReader> FXml;
    TWorkbookRow FPending;   // the next row read from the file, not yet handed out
    // The number the next row handed out will get.
    int FNextIndex = 1;
    // The last row number taken from the file, used for rows without one.
    int FLastRead = 0;
    // Set when no sheet is selected, and once the sheet has ended or failed.
    bool FEnd = true;
};
} // namespace

// Returns null with error filled when Open fails. A returned reader has no sheet selected, so
// NextRow returns false until SelectSheet succeeds.
std::unique_ptr<TWorkbookReader> OpenXlsxWorkbook(const QString &path, QString *error)
{
    auto reader = std::make_unique<TXlsxReader>();
    if (!reader->Open(path, error))
        return nullptr;
    return reader;
}
