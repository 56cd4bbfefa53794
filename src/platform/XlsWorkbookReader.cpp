#include "CodePage.h"
#include "FormatSettings.h"
#include "WorkbookReaderKinds.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <freexl.h>
#include <cstring>
#include <map>

// Two .xls readers: freexl for workbooks in a compound document (what Excel saves), and a small
// reader of our own for a bare BIFF record stream (what the grid export writes; Excel opens both).

namespace {
// freexl hands out dates as text; they are reparsed so every reader shows them alike.
QString FreexlDateText(const char *text, int type)
{
    const QString value = QString::fromUtf8(text);
    QDateTime stamp;
    if (type == FREEXL_CELL_DATE)
        stamp = QDateTime(QDate::fromString(value, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    else if (type == FREEXL_CELL_DATETIME)
        stamp = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    else   // a time alone stands on day 0 of the date system, 30 December 1899
        stamp = QDateTime(QDate(1899, 12, 30), QTime::fromString(value, QStringLiteral("HH:mm:ss")));
    return stamp.isValid() ? DateTimeToStr(stamp) : value;
}

class TXlsCompoundReader : public TWorkbookReader {
public:
    ~TXlsCompoundReader() override
    {
        if (FHandle)
            freexl_close(FHandle);
    }

    bool Open(const QString &path, QString *error)
    {
        const int rc = freexl_open(QFile::encodeName(path).constData(), &FHandle);
        unsigned int count = 0;
        if (rc != FREEXL_OK || freexl_get_info(FHandle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
            *error = QStringLiteral("无法读取Excel文件: %1 (freexl %2)").arg(path).arg(rc);
            return false;
        }
        for (unsigned int i = 0; i < count; ++i) {
            const char *name = nullptr;
            freexl_get_worksheet_name(FHandle, quint16(i), &name);
            FSheetNames << (name ? QString::fromUtf8(name) : QString());
        }
        return true;
    }

    QStringList SheetNames() const override { return FSheetNames; }

    bool SelectSheet(const QString &name) override
    {
        FLastError.clear();
        FRowCount = FNextRow = 0;
        FColumnCount = 0;
        const int index = FindSheetIndex(FSheetNames, name);
        if (index < 0) {
            FLastError = SheetMissingMessage(name);
            return false;
        }
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(FHandle, quint16(index)) != FREEXL_OK ||
            freexl_worksheet_dimensions(FHandle, &rows, &columns) != FREEXL_OK) {
            FLastError = QStringLiteral("无法读取工作表: %1").arg(name);
            return false;
        }
        FRowCount = rows;
        FColumnCount = columns;
        return true;
    }

    bool NextRow(TWorkbookRow &row) override
    {
        if (FNextRow >= FRowCount)
            return false;
        row.Index = int(FNextRow) + 1;
        row.Cells.clear();
        for (unsigned int column = 0; column < FColumnCount; ++column) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(FHandle, FNextRow, quint16(column), &cell) != FREEXL_OK) {
                FLastError = QStringLiteral("无法读取单元格: 行 %1 列 %2").arg(row.Index).arg(column + 1);
                return false;
            }
            row.Cells << CellText(cell);
        }
        TrimTrailingEmptyCells(row.Cells);
        ++FNextRow;
        return true;
    }

private:
    static QString CellText(const FreeXL_CellValue &cell)
    {
        switch (cell.type) {
        case FREEXL_CELL_INT: return QString::number(cell.value.int_value);
        case FREEXL_CELL_DOUBLE: return WorkbookNumberText(cell.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: return QString::fromUtf8(cell.value.text_value);
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: return FreexlDateText(cell.value.text_value, cell.type);
        default: return QString();
        }
    }

    const void *FHandle = nullptr;
    QStringList FSheetNames;
    unsigned int FRowCount = 0;
    unsigned int FColumnCount = 0;
    unsigned int FNextRow = 0;
};

// Record numbers of the bare stream that carry cells.
enum : quint16 {
    BiffBof2 = 0x0009, BiffBof3 = 0x0209, BiffBof4 = 0x0409, BiffBof = 0x0809,
    BiffEof = 0x000A,
    BiffInteger2 = 0x0002, BiffNumber2 = 0x0003, BiffLabel2 = 0x0004,
    BiffNumber = 0x0203, BiffLabel = 0x0204, BiffRk = 0x027E,
};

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

// The whole stream is read at open: it holds one sheet, and its records need not come in row order.
class TBiffStreamReader : public TWorkbookReader {
public:
    bool Open(const QString &path, QString *error)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("无法打开文件: %1 (%2)").arg(path, file.errorString());
            return false;
        }
        const QByteArray data = file.readAll();
        FSheetName = QFileInfo(path).completeBaseName();
        if (!Parse(data)) {
            *error = QStringLiteral("Excel文件已损坏: %1").arg(path);
            return false;
        }
        return true;
    }

    QStringList SheetNames() const override { return {FSheetName}; }

    bool SelectSheet(const QString &name) override
    {
        FLastError.clear();
        FNextRow = 0;
        if (FindSheetIndex({FSheetName}, name) < 0) {
            FLastError = SheetMissingMessage(name);
            return false;
        }
        return true;
    }

    bool NextRow(TWorkbookRow &row) override
    {
        const int last = FRows.empty() ? -1 : FRows.rbegin()->first;
        if (FNextRow > last)
            return false;
        row.Index = FNextRow + 1;
        const auto found = FRows.find(FNextRow);
        row.Cells = found == FRows.end() ? QStringList() : found->second;
        TrimTrailingEmptyCells(row.Cells);
        ++FNextRow;
        return true;
    }

private:
    bool Parse(const QByteArray &data)
    {
        const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
        const qsizetype size = data.size();
        qsizetype at = 0;
        bool unicodeLabels = false;
        bool first = true;
        while (at + 4 <= size) {
            const quint16 id = qFromLittleEndian<quint16>(bytes + at);
            const quint16 length = qFromLittleEndian<quint16>(bytes + at + 2);
            if (at + 4 + length > size)
                return false;
            const uchar *body = bytes + at + 4;
            at += 4 + length;
            if (first) {
                if (id != BiffBof && id != BiffBof2 && id != BiffBof3 && id != BiffBof4)
                    return false;
                unicodeLabels = id == BiffBof && length >= 2 && qFromLittleEndian<quint16>(body) == 0x0600;
                first = false;
                continue;
            }
            if (id == BiffEof)
                return true;   // whatever follows the end-of-file record is not read
            if (!ParseCell(id, body, length, unicodeLabels))
                return false;
        }
        // Bytes left that cannot hold a record header mean the stream was cut.
        return !first && at == size;
    }

    bool ParseCell(quint16 id, const uchar *body, quint16 length, bool unicodeLabels)
    {
        if (id != BiffLabel && id != BiffLabel2 && id != BiffNumber && id != BiffNumber2 && id != BiffRk &&
            id != BiffInteger2)
            return true;
        if (length < 4)
            return false;
        const int row = qFromLittleEndian<quint16>(body);
        const int column = qFromLittleEndian<quint16>(body + 2);
        QString text;
        switch (id) {
        case BiffLabel: {
            if (length < 8)
                return false;
            const int count = qFromLittleEndian<quint16>(body + 6);
            if (!unicodeLabels) {
                if (8 + count > length)
                    return false;
                text = FromCodePage(reinterpret_cast<const char *>(body + 8), count);
                break;
            }
            if (length < 9)
                return false;
            const bool wide = body[8] & 1;
            if (9 + qsizetype(count) * (wide ? 2 : 1) > length)
                return false;
            if (wide) {
                text.resize(count);
                for (int i = 0; i < count; ++i)
                    text[i] = QChar(qFromLittleEndian<quint16>(body + 9 + 2 * i));
            } else {
                text = QString::fromLatin1(reinterpret_cast<const char *>(body + 9), count);
            }
            break;
        }
        case BiffLabel2: {
            if (length < 8 || 8 + body[7] > length)
                return false;
            text = FromCodePage(reinterpret_cast<const char *>(body + 8), body[7]);
            break;
        }
        case BiffNumber:
            if (length < 14)
                return false;
            text = WorkbookNumberText(qFromLittleEndian<double>(body + 6));
            break;
        case BiffNumber2:
            if (length < 15)
                return false;
            text = WorkbookNumberText(qFromLittleEndian<double>(body + 7));
            break;
        case BiffRk:
            if (length < 10)
                return false;
            text = WorkbookNumberText(RkValue(qFromLittleEndian<quint32>(body + 6)));
            break;
        case BiffInteger2:
            if (length < 9)
                return false;
            text = QString::number(qFromLittleEndian<quint16>(body + 7));
            break;
        }
        QStringList &cells = FRows[row];
        while (cells.size() <= column)
            cells << QString();
        cells[column] = text;
        return true;
    }

    QString FSheetName;
    std::map<int, QStringList> FRows;   // by row, from 0
    int FNextRow = 0;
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
