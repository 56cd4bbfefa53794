#include "CodePage.h"
#include "CompoundFile.h"
#include "WorkbookReaderKinds.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <cstring>
#include <map>
#include <vector>

// Two .xls readers of our own: a workbook in a compound document (what Excel saves, BIFF5 and BIFF8),
// and a bare BIFF record stream (what the grid export writes; Excel opens both). Every record is read
// through bounds-checked accessors, and cells outside the grid a BIFF sheet can have (256 columns,
// 65,536 rows) make the file damaged, so no input can make a row allocate more than the format allows.

namespace {

enum : quint16 {
    BiffBof2 = 0x0009, BiffBof3 = 0x0209, BiffBof4 = 0x0409, BiffBof = 0x0809,
    BiffEof = 0x000A,
    BiffInteger2 = 0x0002, BiffNumber2 = 0x0003, BiffLabel2 = 0x0004, BiffBoolErr2 = 0x0005,
    BiffFormula2 = 0x0006,
    BiffNumber = 0x0203, BiffLabel = 0x0204, BiffBoolErr = 0x0205, BiffString = 0x0207, BiffRk = 0x027E,
    BiffRString = 0x00D6, BiffLabelSst = 0x00FD, BiffMulRk = 0x00BD,
    BiffBoundSheet = 0x0085, BiffSst = 0x00FC, BiffContinue = 0x003C, BiffFormat = 0x041E, BiffFormat4 = 0x001E,
    BiffXf = 0x00E0, BiffDateMode = 0x0022, BiffCodePage = 0x0042,
};

constexpr int MaxColumns = 256;
constexpr int MaxRows = 65536;
constexpr qint64 MaxFileBytes = qint64(512) << 20;

quint16 U16(const uchar *at) { return qFromLittleEndian<quint16>(at); }
quint32 U32(const uchar *at) { return qFromLittleEndian<quint32>(at); }

double RkValue(quint32 rk)
{
    double value;
    if (rk & 2) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100.0 : value;
}

struct TRecord {
    quint16 Id = 0;
    const uchar *Body = nullptr;
    int Length = 0;
};

// Walks the records of a BIFF stream; Next is false at the end or when a record runs past it.
class TRecordWalker {
public:
    TRecordWalker(const QByteArray &data, qsizetype from = 0) : FData(data), FAt(from) {}
    bool Next(TRecord &record)
    {
        if (FAt < 0 || FAt + 4 > FData.size())
            return false;
        const auto *bytes = reinterpret_cast<const uchar *>(FData.constData());
        const int length = U16(bytes + FAt + 2);
        if (FAt + 4 + length > FData.size()) {
            FCut = true;
            return false;
        }
        record = {U16(bytes + FAt), bytes + FAt + 4, length};
        FAt += 4 + length;
        return true;
    }
    // The last Next failed because a record ran past the data, or bytes too few for a header remain.
    bool Cut() const { return FCut || (FAt < FData.size() && FAt + 4 > FData.size()); }
    qsizetype Position() const { return FAt; }

private:
    const QByteArray &FData;
    qsizetype FAt;
    bool FCut = false;
};

// Reads bytes across a record and its CONTINUE records, as the shared string table needs.
class TSegmentReader {
public:
    void Add(const uchar *data, int length) { FSegments.push_back({data, length}); }
    bool AtSegmentEnd() const { return FSegment < FSegments.size() && FAt >= FSegments[FSegment].second; }
    bool NextSegment()
    {
        if (FSegment + 1 >= FSegments.size())
            return false;
        ++FSegment;
        FAt = 0;
        return true;
    }
    bool Byte(quint8 &out)
    {
        while (AtSegmentEnd())
            if (!NextSegment())
                return false;
        if (FSegment >= FSegments.size())
            return false;
        out = FSegments[FSegment].first[FAt++];
        return true;
    }
    bool Word(quint16 &out)
    {
        quint8 a, b;
        if (!Byte(a) || !Byte(b))
            return false;
        out = quint16(a | (b << 8));
        return true;
    }
    bool DWord(quint32 &out)
    {
        quint16 a, b;
        if (!Word(a) || !Word(b))
            return false;
        out = quint32(a) | (quint32(b) << 16);
        return true;
    }
    bool Skip(quint64 count)
    {
        while (count > 0) {
            while (AtSegmentEnd())
                if (!NextSegment())
                    return false;
            if (FSegment >= FSegments.size())
                return false;
            const quint64 step = qMin<quint64>(count, quint64(FSegments[FSegment].second - FAt));
            FAt += int(step);
            count -= step;
        }
        return true;
    }
    // Characters of a string: where a segment ends inside them, the next one starts with a new
    // option byte saying whether the rest is one byte or two bytes a character.
    bool Characters(int count, bool wide, QString &out)
    {
        out.clear();
        while (int(out.size()) < count) {
            if (AtSegmentEnd()) {
                if (!NextSegment())
                    return false;
                quint8 flags;
                if (!Byte(flags))
                    return false;
                wide = flags & 1;
                continue;
            }
            if (FSegment >= FSegments.size())
                return false;
            const int available = (FSegments[FSegment].second - FAt) / (wide ? 2 : 1);
            if (available == 0)
                return false;   // half a wide character before the segment's end
            const int take = qMin(available, count - int(out.size()));
            const uchar *at = FSegments[FSegment].first + FAt;
            for (int i = 0; i < take; ++i)
                out.append(wide ? QChar(U16(at + 2 * i)) : QChar(at[i]));
            FAt += take * (wide ? 2 : 1);
        }
        return true;
    }

private:
    std::vector<std::pair<const uchar *, int>> FSegments;
    size_t FSegment = 0;
    int FAt = 0;
};

// A BIFF8 unicode string inside one record at offset at (count of countBytes bytes, option byte,
// characters); false when it runs past the record. next receives the offset after it.
bool RecordString(const TRecord &record, int at, int countBytes, QString &out, int *next = nullptr)
{
    if (at + countBytes + 1 > record.Length)
        return false;
    const int count = countBytes == 1 ? record.Body[at] : U16(record.Body + at);
    const quint8 flags = record.Body[at + countBytes];
    const bool wide = flags & 1;
    const int start = at + countBytes + 1;
    const qint64 end = start + qint64(count) * (wide ? 2 : 1);
    if (end > record.Length)
        return false;
    out.resize(count);
    for (int i = 0; i < count; ++i)
        out[i] = wide ? QChar(U16(record.Body + start + 2 * i)) : QChar(record.Body[start + i]);
    if (next)
        *next = int(end);
    return true;
}

// A byte string of the older formats (count of countBytes bytes, then the bytes in the code page).
bool RecordByteString(const TRecord &record, int at, int countBytes, bool latin1, QString &out)
{
    if (at + countBytes > record.Length)
        return false;
    const int count = countBytes == 1 ? record.Body[at] : U16(record.Body + at);
    if (at + countBytes + count > record.Length)
        return false;
    const auto *text = reinterpret_cast<const char *>(record.Body + at + countBytes);
    out = latin1 ? QString::fromLatin1(text, count) : FromCodePage(text, count);
    return true;
}

// The cells of one sheet by row; a cell outside the grid of a BIFF sheet is refused.
class TSheetCells {
public:
    bool Set(int row, int column, const QString &text)
    {
        if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
            return false;
        QStringList &cells = FRows[row];
        while (cells.size() <= column)
            cells << QString();
        cells[column] = text;
        return true;
    }
    void Clear() { FRows.clear(); }
    const std::map<int, QStringList> &Rows() const { return FRows; }

private:
    std::map<int, QStringList> FRows;   // by row, from 0
};

// Hands out a sheet's rows from row 1 on, the rows the file left out as empty ones.
class TSheetRows {
public:
    void Rewind() { FNextRow = 0; }
    bool Next(const TSheetCells &cells, TWorkbookRow &row)
    {
        const auto &rows = cells.Rows();
        const int last = rows.empty() ? -1 : rows.rbegin()->first;
        if (FNextRow > last)
            return false;
        row.Index = FNextRow + 1;
        const auto found = rows.find(FNextRow);
        row.Cells = found == rows.end() ? QStringList() : found->second;
        TrimTrailingEmptyCells(row.Cells);
        ++FNextRow;
        return true;
    }

private:
    int FNextRow = 0;
};

// What the cell records of a sheet need from the workbook around them.
struct TWorkbookGlobals {
    bool Biff8 = false;        // unicode strings; else byte strings in the code page
    bool Latin1 = false;       // code page 1252 (byte strings); else GBK
    bool Date1904 = false;
    QStringList SharedStrings;
    std::vector<bool> DateStyles;   // by XF index
    QString NumberText(int xf, double value) const
    {
        const bool date = xf >= 0 && size_t(xf) < DateStyles.size() && DateStyles[size_t(xf)];
        return date ? WorkbookSerialDateText(value, Date1904) : WorkbookNumberText(value);
    }
};

// Reads the cell records of one sheet into cells; false when a record is damaged.
class TCellParser {
public:
    TCellParser(const TWorkbookGlobals &globals, TSheetCells &cells) : FGlobals(globals), FCells(cells) {}

    bool Parse(const TRecord &r)
    {
        const bool biff2 = r.Id == BiffInteger2 || r.Id == BiffNumber2 || r.Id == BiffLabel2 || r.Id == BiffBoolErr2;
        if (r.Id == BiffString)
            return PendingString(r);
        FPendingRow = -1;
        switch (r.Id) {
        case BiffInteger2: case BiffNumber2: case BiffLabel2: case BiffBoolErr2:
        case BiffNumber: case BiffLabel: case BiffBoolErr: case BiffRk: case BiffRString: case BiffLabelSst:
        case BiffMulRk: case BiffFormula2:
            break;
        default:
            return true;   // not a cell
        }
        if (r.Length < (biff2 ? 7 : 6))
            return false;
        const int row = U16(r.Body);
        const int column = U16(r.Body + 2);
        const int xf = biff2 ? -1 : U16(r.Body + 4);
        QString text;
        switch (r.Id) {
        case BiffLabel: case BiffRString:
            if (FGlobals.Biff8 ? !RecordString(r, 6, 2, text) : !RecordByteString(r, 6, 2, FGlobals.Latin1, text))
                return false;
            break;
        case BiffLabel2:
            if (!RecordByteString(r, 7, 1, FGlobals.Latin1, text))
                return false;
            break;
        case BiffLabelSst: {
            if (r.Length < 10)
                return false;
            const quint32 index = U32(r.Body + 6);
            if (index >= quint32(FGlobals.SharedStrings.size()))
                return false;
            text = FGlobals.SharedStrings.at(qsizetype(index));
            break;
        }
        case BiffNumber:
            if (r.Length < 14)
                return false;
            text = FGlobals.NumberText(xf, qFromLittleEndian<double>(r.Body + 6));
            break;
        case BiffNumber2:
            if (r.Length < 15)
                return false;
            text = WorkbookNumberText(qFromLittleEndian<double>(r.Body + 7));
            break;
        case BiffInteger2:
            if (r.Length < 9)
                return false;
            text = QString::number(U16(r.Body + 7));
            break;
        case BiffRk:
            if (r.Length < 10)
                return false;
            text = FGlobals.NumberText(xf, RkValue(U32(r.Body + 6)));
            break;
        case BiffBoolErr: case BiffBoolErr2: {
            const int at = biff2 ? 7 : 6;
            if (r.Length < at + 2)
                return false;
            // A boolean shows as 1 or 0; an error value as an empty cell.
            text = r.Body[at + 1] ? QString() : QString::number(r.Body[at] ? 1 : 0);
            break;
        }
        case BiffMulRk: {
            // row, first column, (XF, RK) pairs, last column
            const int pairs = (r.Length - 6) / 6;
            if (pairs < 1 || 4 + pairs * 6 + 2 != r.Length)
                return false;
            for (int i = 0; i < pairs; ++i) {
                const uchar *pair = r.Body + 4 + 6 * i;
                if (!FCells.Set(row, column + i, FGlobals.NumberText(U16(pair), RkValue(U32(pair + 2)))))
                    return false;
            }
            return true;
        }
        case BiffFormula2:
            return Formula(r, row, column, xf);
        }
        return FCells.Set(row, column, text);
    }

private:
    // A formula's cached result: a number, a boolean, an error, an empty text, or a text that the
    // STRING record after it holds.
    bool Formula(const TRecord &r, int row, int column, int xf)
    {
        if (r.Length < 14)
            return false;
        const uchar *result = r.Body + 6;
        if (U16(result + 6) != 0xFFFF)
            return FCells.Set(row, column, FGlobals.NumberText(xf, qFromLittleEndian<double>(result)));
        switch (result[0]) {
        case 0:
            FPendingRow = row;
            FPendingColumn = column;
            return row < MaxRows && column < MaxColumns;
        case 1: return FCells.Set(row, column, QString::number(result[2] ? 1 : 0));
        default: return FCells.Set(row, column, QString());
        }
    }

    bool PendingString(const TRecord &r)
    {
        if (FPendingRow < 0)
            return true;   // a STRING record without its formula carries nothing
        QString text;
        if (FGlobals.Biff8 ? !RecordString(r, 0, 2, text) : !RecordByteString(r, 0, 2, FGlobals.Latin1, text))
            return false;
        const int row = FPendingRow;
        FPendingRow = -1;
        return FCells.Set(row, FPendingColumn, text);
    }

    const TWorkbookGlobals &FGlobals;
    TSheetCells &FCells;
    int FPendingRow = -1;
    int FPendingColumn = 0;
};

bool IsBof(quint16 id)
{
    return id == BiffBof || id == BiffBof2 || id == BiffBof3 || id == BiffBof4;
}

bool ReadWholeFile(const QString &path, QByteArray &data, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开文件: %1 (%2)").arg(path, file.errorString());
        return false;
    }
    if (file.size() > MaxFileBytes) {
        *error = QStringLiteral("Excel文件太大: %1").arg(path);
        return false;
    }
    data = file.readAll();
    return true;
}

QString DamagedMessage(const QString &path)
{
    return QStringLiteral("Excel文件已损坏: %1").arg(path);
}

// A workbook saved by Excel: the globals (sheet list, shared strings, formats, styles) are read at
// open, a sheet's cells when it is selected.
class TXlsCompoundReader : public TWorkbookReader {
public:
    bool Open(const QString &path, QString *error)
    {
        QByteArray bytes;
        if (!ReadWholeFile(path, bytes, error))
            return false;
        TCompoundFile compound;
        if (!compound.Open(bytes) ||
            (!compound.ReadStream(QStringLiteral("Workbook"), FStream) && !compound.ReadStream(QStringLiteral("Book"), FStream))) {
            *error = QStringLiteral("无法读取Excel文件: %1 (%2)").arg(path, compound.Error());
            return false;
        }
        if (!ReadGlobals()) {
            *error = DamagedMessage(path);
            return false;
        }
        return true;
    }

    QStringList SheetNames() const override { return FSheetNames; }

    bool SelectSheet(const QString &name) override
    {
        FLastError.clear();
        FCells.Clear();
        FRows.Rewind();
        const int index = FindSheetIndex(FSheetNames, name);
        if (index < 0) {
            FLastError = SheetMissingMessage(name);
            return false;
        }
        if (!ReadSheet(FSheetOffsets[size_t(index)])) {
            FCells.Clear();
            FLastError = QStringLiteral("无法读取工作表: %1").arg(FSheetNames.at(index));
            return false;
        }
        return true;
    }

    bool NextRow(TWorkbookRow &row) override { return FRows.Next(FCells, row); }

private:
    bool ReadGlobals()
    {
        TRecordWalker walker(FStream);
        TRecord r;
        if (!walker.Next(r) || r.Id != BiffBof || r.Length < 4)
            return false;
        const quint16 version = U16(r.Body);
        if (version != 0x0600 && version != 0x0500)
            return false;
        FGlobals.Biff8 = version == 0x0600;
        QHash<int, bool> customDates;
        std::vector<int> styleFormats;
        while (walker.Next(r)) {
            switch (r.Id) {
            case BiffEof:
                for (int format : styleFormats)
                    FGlobals.DateStyles.push_back(customDates.contains(format) ? customDates.value(format)
                                                                                : BuiltInDateFormat(format));
                return true;
            case BiffBoundSheet: {
                if (r.Length < 7)
                    return false;
                QString name;
                if (FGlobals.Biff8 ? !RecordString(r, 6, 1, name) : !RecordByteString(r, 6, 1, FGlobals.Latin1, name))
                    return false;
                if (r.Body[5] != 0)
                    break;   // a chart or macro sheet holds no cells
                FSheetNames << name;
                FSheetOffsets.push_back(U32(r.Body));
                break;
            }
            case BiffCodePage:
                if (r.Length >= 2)
                    FGlobals.Latin1 = U16(r.Body) == 1252;
                break;
            case BiffDateMode:
                if (r.Length >= 2)
                    FGlobals.Date1904 = U16(r.Body) == 1;
                break;
            case BiffFormat: case BiffFormat4: {
                if (r.Length < 3)
                    return false;
                QString code;
                if (FGlobals.Biff8 ? !RecordString(r, 2, 2, code) : !RecordByteString(r, 2, 1, FGlobals.Latin1, code))
                    return false;
                customDates.insert(U16(r.Body), CustomDateFormat(code));
                break;
            }
            case BiffXf:
                if (r.Length < 4)
                    return false;
                styleFormats.push_back(U16(r.Body + 2));
                break;
            case BiffSst:
                if (!ReadSharedStrings(walker, r))
                    return false;
                break;
            default:
                break;
            }
        }
        return false;   // no end-of-file record: the stream was cut
    }

    // The table's strings run on into the CONTINUE records that follow it.
    bool ReadSharedStrings(TRecordWalker &walker, const TRecord &sst)
    {
        if (sst.Length < 8)
            return false;
        const quint32 unique = U32(sst.Body + 4);
        TSegmentReader reader;
        reader.Add(sst.Body + 8, sst.Length - 8);
        // Look ahead for the CONTINUE records without losing the record after them.
        qsizetype resume = walker.Position();
        TRecordWalker ahead(FStream, resume);
        TRecord r;
        while (ahead.Next(r) && r.Id == BiffContinue) {
            reader.Add(r.Body, r.Length);
            resume = ahead.Position();
        }
        while (walker.Position() < resume && walker.Next(r)) {
        }
        // The count comes from the file: strings are added as they are read, never reserved by it.
        for (quint32 i = 0; i < unique; ++i) {
            quint16 count;
            quint8 flags;
            if (!reader.Word(count) || !reader.Byte(flags))
                return false;
            quint16 runs = 0;
            quint32 extended = 0;
            if ((flags & 8) && !reader.Word(runs))
                return false;
            if ((flags & 4) && !reader.DWord(extended))
                return false;
            QString text;
            if (!reader.Characters(count, flags & 1, text) || !reader.Skip(quint64(runs) * 4 + extended))
                return false;
            FGlobals.SharedStrings << text;
        }
        return true;
    }

    bool ReadSheet(quint32 offset)
    {
        if (qint64(offset) >= FStream.size())
            return false;
        TRecordWalker walker(FStream, qsizetype(offset));
        TRecord r;
        if (!walker.Next(r) || !IsBof(r.Id))
            return false;
        TCellParser parser(FGlobals, FCells);
        while (walker.Next(r)) {
            if (r.Id == BiffEof)
                return true;
            if (!parser.Parse(r))
                return false;
        }
        return false;
    }

    QByteArray FStream;
    TWorkbookGlobals FGlobals;
    QStringList FSheetNames;
    std::vector<quint32> FSheetOffsets;
    TSheetCells FCells;
    TSheetRows FRows;
};

// A bare stream holds one sheet; it is read whole at open, its records need not come in row order.
class TBiffStreamReader : public TWorkbookReader {
public:
    bool Open(const QString &path, QString *error)
    {
        QByteArray data;
        if (!ReadWholeFile(path, data, error))
            return false;
        FSheetName = QFileInfo(path).completeBaseName();
        if (!Parse(data)) {
            *error = DamagedMessage(path);
            return false;
        }
        return true;
    }

    QStringList SheetNames() const override { return {FSheetName}; }

    bool SelectSheet(const QString &name) override
    {
        FLastError.clear();
        FRows.Rewind();
        if (FindSheetIndex({FSheetName}, name) < 0) {
            FLastError = SheetMissingMessage(name);
            return false;
        }
        return true;
    }

    bool NextRow(TWorkbookRow &row) override { return FRows.Next(FCells, row); }

private:
    bool Parse(const QByteArray &data)
    {
        TRecordWalker walker(data);
        TRecord r;
        if (!walker.Next(r) || !IsBof(r.Id))
            return false;
        TWorkbookGlobals globals;
        globals.Biff8 = r.Id == BiffBof && r.Length >= 2 && U16(r.Body) == 0x0600;
        TCellParser parser(globals, FCells);
        while (walker.Next(r)) {
            if (r.Id == BiffEof)
                return true;   // whatever follows the end-of-file record is not read
            if (!parser.Parse(r))
                return false;
        }
        // Bytes left that cannot hold a whole record mean the stream was cut.
        return !walker.Cut();
    }

    QString FSheetName;
    TSheetCells FCells;
    TSheetRows FRows;
};

} // namespace

std::unique_ptr<TWorkbookReader> OpenXlsCompoundWorkbook(const QString &path, QString *error)
{
    auto reader = std::make_unique<TXlsCompoundReader>();
    if (!reader->Open(path, error))
        return nullptr;
    return reader;
}

std::unique_ptr<TWorkbookReader> OpenBiffStreamWorkbook(const QString &path, QString *error)
{
    auto reader = std::make_unique<TBiffStreamReader>();
    if (!reader->Open(path, error))
        return nullptr;
    return reader;
}
