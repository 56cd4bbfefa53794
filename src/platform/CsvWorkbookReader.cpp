/*
 * Reads a .csv file as a workbook with one sheet, streaming the file in 64 KB pieces.
 * OpenCsvWorkbook opens it, and SelectSheet rewinds it and detects the encoding. NextRow then
 * parses one record per call and numbers rows from 1. FEnd starts true, so NextRow yields nothing
 * until a sheet has been selected.
 */
#include "CodePage.h"
#include "WorkbookReaderKinds.h"

#include <QFile>
#include <QFileInfo>

// A .csv file read as Excel opens it: fields split at commas, double quotes around a field keep
// commas and line breaks in it ("" stands for one quote), a line ends at CR LF, LF or CR. The text
// is in the system code page unless a UTF-8 byte-order mark says otherwise. Values are taken as
// written: no guessing of numbers or dates.

namespace {
class TCsvReader : public TWorkbookReader {
public:
    bool Open(const QString &path, QString *error)
    {
        FFile.setFileName(path);
        if (!FFile.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("无法打开文件: %1 (%2)").arg(path, FFile.errorString());
            return false;
        }
        // For example, "report.old.csv" gives the sheet name "report.old".
        FSheetName = QFileInfo(path).completeBaseName();
        return true;
    }

    QStringList SheetNames() const override { return {FSheetName}; }

    bool SelectSheet(const QString &name) override
    {
        FLastError.clear();
        if (FindSheetIndex({FSheetName}, name) < 0) {
            FLastError = SheetMissingMessage(name);
            return false;
        }
        // Rewinding and clearing the buffer lets a second SelectSheet read again from the start.
        FFile.seek(0);
        FBuffer.clear();
        FAt = 0;
        FRowIndex = 0;
        FEnd = false;
        // peek does not consume the bytes, so the mark is skipped explicitly only when present.
        FUtf8 = FFile.peek(3) == QByteArray("\xEF\xBB\xBF");
        if (FUtf8)
            FFile.read(3);
        return true;
    }

    bool NextRow(TWorkbookRow &row) override
    {
        if (FEnd)
            return false;
        // Reading one byte first separates end of file from an empty line, so a file ending in a
        // line break gives no extra empty row.
        int c = Get();
        if (c < 0) {
            FEnd = true;
            return false;
        }
        row.Index = ++FRowIndex;
        row.Cells.clear();
        QByteArray field;
        bool quoted = false;
        bool fieldStart = true;
        for (;; c = Get()) {
            // Inside quotes, commas and line breaks join the field, two quotes give one literal
            // quote, and a lone quote ends the quoting. End of file ends the row with the field as
            // read.
            if (quoted) {
                if (c < 0) {
                    break;
                } else if (c == '"') {
                    if (Peek() == '"') {
                        Get();
                        field += '"';
                    } else {
                        quoted = false;
                    }
                } else {
                    field += char(c);
                }
                continue;
            }
            if (c < 0 || c == '\n' || c == '\r') {
                // CR LF is taken as a single break.
                if (c == '\r' && Peek() == '\n')
                    Get();
                break;
            }
            if (c == ',') {
                // Fields are decoded only once complete, so a multibyte character is never split
                // at a buffer boundary.
                row.Cells << Decode(field);
                field.clear();
                fieldStart = true;
                continue;
            }
            // A quote counts only at the start of a field: in ab"c it is kept as a character. Text
            // after a closing quote is appended, so "ab"c gives abc.
            if (c == '"' && fieldStart)
                quoted = true;
            else
                field += char(c);
            fieldStart = false;
        }
        row.Cells << Decode(field);
        TrimTrailingEmptyCells(row.Cells);
        return true;
    }

private:
    QString Decode(const QByteArray &bytes) const
    {
        return FUtf8 ? QString::fromUtf8(bytes) : FromCodePage(bytes);
    }

    // Reads a new piece only once the buffer is used up; false at end of file or on a read error.
    bool Fill()
    {
        if (FAt < FBuffer.size())
            return true;
        FBuffer = FFile.read(1 << 16);
        FAt = 0;
        return !FBuffer.isEmpty();
    }
    int Get()
    {
        if (!Fill())
            return -1;
        // The cast to uchar keeps bytes 0x80 to 0xFF non-negative, so only -1 means end.
        return uchar(FBuffer.at(FAt++));
    }
    int Peek()
    {
        if (!Fill())
            return -1;
        return uchar(FBuffer.at(FAt));
    }

    QFile FFile;
    QString FSheetName;
    QByteArray FBuffer;
    qsizetype FAt = 0;
    int FRowIndex = 0;
    bool FUtf8 = false;
    bool FEnd = true;
};
} // namespace

std::unique_ptr<TWorkbookReader> OpenCsvWorkbook(const QString &path, QString *error)
{
    auto reader = std::make_unique<TCsvReader>();
    if (!reader->Open(path, error))
        return nullptr;
    return reader;
}
