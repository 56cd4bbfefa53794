/*
 * Writes a grid of captions and rows to an Excel workbook through libxlsxwriter. Begin creates the
 * workbook under a reserved temporary name beside the target, writes the captions into row 0 and
 * makes three date and time number formats. AddRow then writes each row below by cell type while
 * tracking the widest text per column, and Commit sets column widths, closes the workbook and
 * moves it over the target. All progress lives in TState, which Begin creates and Commit, Discard
 * or a failed Begin drops; without a state, AddRow and Commit return false.
 */
#include "GridFileWriter.h"

#include "DynamicLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <xlsxwriter.h>
#include <cmath>
#include <vector>

namespace {
// Every libxlsxwriter function called below is named in this list and reached through Xlsx().
#define QELV_XLSX_FUNCTIONS(F)                                                                                 \
    F(format_set_num_format) F(lxw_strerror) F(lxw_workbook_free) F(workbook_add_format) F(workbook_add_worksheet) \
    F(workbook_close) F(workbook_new) F(worksheet_set_column) F(worksheet_write_boolean) F(worksheet_write_number) \
    F(worksheet_write_string)
// Begin checks that the library is there; every other call comes after it made a workbook.
QELV_DYNAMIC_LIBRARY(Xlsx, QELV_XLSXWRITER_SONAME, QELV_XLSX_FUNCTIONS)

// Excel keeps at most 32,767 characters in a cell.
constexpr int MaxCellCharacters = 32767;
// Widest column Excel allows, in characters.
constexpr double MaxColumnWidth = 255;

// Width of a text in Excel's column units: a wide (CJK) character counts double.
int DisplayWidth(const QString &text)
{
    // Walks UTF-16 units: a surrogate pair is taken whole and counts 2, a unit in the listed
    // ranges counts 2, and anything else counts 1, so "ab中" measures 4. A high surrogate at the
    // very end has no partner, falls outside every range and counts 1.
    int width = 0;
    for (int i = 0; i < text.size(); ++i) {
        const char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size()) {
            ++i;
            width += 2;   // beyond the BMP: CJK extensions and pictographs
        } else if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                   (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                   (c >= 0xFFE0 && c <= 0xFFE6)) {
            width += 2;
        } else {
            width += 1;
        }
    }
    return width;
}

// A spreadsheet serial date (1900 date system); NaN before 1 March 1900, where Excel's count of a
// 29 February 1900 that never was makes serials ambiguous.
double SerialOf(const QDateTime &stamp)
{
    // Counts days from 30 December 1899, which gives 1 March 1900 the serial 61, and adds the time
    // as a fraction of a day, so 1 March 1900 at 12:00 gives 61.5. AddRow writes a NaN result as
    // text.
    const QDate date = stamp.date();
    if (!date.isValid() || date < QDate(1900, 3, 1) || date > QDate(9999, 12, 31))
        return std::nan("");
    const QTime time = stamp.time();
    return double(QDate(1899, 12, 30).daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
}

// Text of up to 32,767 UTF-16 units is returned whole. Longer text is cut to that length, or to
// 32,766 units when the last kept unit is a high surrogate, so no surrogate pair is split.
QString CutToCellLimit(const QString &text)
{
    if (text.size() <= MaxCellCharacters)
        return text;
    int length = MaxCellCharacters;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}
} // namespace

// Holds one export from Begin to Commit. Widths keeps the widest display width seen in each
// column, and NextRow starts at 1 because row 0 holds the captions.
struct TXlsxGridWriter::TState {
    QString Target;
    QString Temporary;
    lxw_workbook *Workbook = nullptr;
    lxw_worksheet *Sheet = nullptr;
    lxw_format *DateFormat = nullptr;
    lxw_format *DateTimeFormat = nullptr;
    lxw_format *TimeFormat = nullptr;
    std::vector<int> Widths;
    lxw_row_t NextRow = 1;

    // Runs whenever the state is dropped. A workbook still set was never closed and is freed, and
    // a temporary name still set is deleted; this covers Discard and every failure after the name
    // was reserved.
    ~TState()
    {
        if (Workbook)
            Xlsx().lxw_workbook_free(Workbook);
        if (!Temporary.isEmpty())
            QFile::remove(Temporary);
    }
};

TXlsxGridWriter::TXlsxGridWriter(const QString &sheetName) : FSheetName(sheetName) {}
TXlsxGridWriter::~TXlsxGridWriter() = default;

bool TXlsxGridWriter::Begin(const QString &fileName, const QStringList &captions)
{
    FLastError.clear();
    const auto &xlsx = Xlsx();
    if (!xlsx.Loaded()) {
        FLastError = QStringLiteral("无法创建Excel工作簿: %1 (%2)").arg(fileName, xlsx.Error());
        return false;
    }
    FState = std::make_unique<TState>();
    FState->Target = QFileInfo(fileName).absoluteFilePath();
    // The workbook is written under a name of our own beside the target and moved over it at the end.
    FState->Temporary = ReserveExportName(FState->Target, FLastError);
    // FLastError was handed to ReserveExportName for its message. Dropping the state makes AddRow
    // and Commit refuse to run.
    if (FState->Temporary.isEmpty()) {
        FState.reset();
        return false;
    }
    // The sheet is added only when the workbook exists, so a null Sheet covers both failures.
    // Resetting the state then deletes the reserved file.
    FState->Workbook = xlsx.workbook_new(QFile::encodeName(FState->Temporary).constData());
    if (FState->Workbook)
        FState->Sheet = xlsx.workbook_add_worksheet(FState->Workbook, FSheetName.toUtf8().constData());
    if (!FState->Sheet) {
        FLastError = QStringLiteral("无法创建Excel工作簿: %1").arg(fileName);
        FState.reset();
        return false;
    }
    FState->DateFormat = xlsx.workbook_add_format(FState->Workbook);
    xlsx.format_set_num_format(FState->DateFormat, "yyyy-mm-dd");
    FState->DateTimeFormat = xlsx.workbook_add_format(FState->Workbook);
    xlsx.format_set_num_format(FState->DateTimeFormat, "yyyy-mm-dd hh:mm:ss");
    FState->TimeFormat = xlsx.workbook_add_format(FState->Workbook);
    xlsx.format_set_num_format(FState->TimeFormat, "hh:mm:ss");
    // Widths start from the full caption, even when the written caption was cut to the cell limit.
    FState->Widths.assign(size_t(captions.size()), 0);
    for (int column = 0; column < captions.size(); ++column) {
        xlsx.worksheet_write_string(FState->Sheet, 0, lxw_col_t(column),
                                    CutToCellLimit(captions.at(column)).toUtf8().constData(), nullptr);
        FState->Widths[size_t(column)] = DisplayWidth(captions.at(column));
    }
    return true;
}

bool TXlsxGridWriter::AddRow(const QVariantList &cells)
{
    if (!FState)
        return false;
    TState &s = *FState;
    const auto &xlsx = Xlsx();
    // The check runs before NextRow advances, so a refused row uses up no row number.
    if (s.NextRow > lxw_row_t(MaxDataRows())) {
        FLastError = QStringLiteral("行数超过文件格式的上限 (%1 行)").arg(MaxDataRows());
        return false;
    }
    if (cells.size() > 16384) {
        FLastError = QStringLiteral("列数超过文件格式的上限");
        return false;
    }
    if (s.Widths.size() < size_t(cells.size()))
        s.Widths.resize(size_t(cells.size()), 0);
    const lxw_row_t row = s.NextRow++;
    for (int i = 0; i < cells.size(); ++i) {
        const QVariant &cell = cells.at(i);
        const lxw_col_t column = lxw_col_t(i);
        lxw_error rc = LXW_NO_ERROR;
        QString shown;
        // An invalid QVariant is sent to UnknownType. Both it and a null pointer leave the cell
        // empty and its width unchanged.
        switch (cell.isValid() ? cell.typeId() : QMetaType::UnknownType) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            continue;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float: {
            // Every integer or float type is written as a double. NaN and infinity cannot be
            // number cells, so their shown text is written as a string instead.
            const double value = cell.toDouble();
            shown = GridCellText(cell);
            rc = std::isfinite(value)
                ? xlsx.worksheet_write_number(s.Sheet, row, column, value, nullptr)
                : xlsx.worksheet_write_string(s.Sheet, row, column, shown.toUtf8().constData(), nullptr);
            break;
        }
        case QMetaType::Bool:
            shown = GridCellText(cell);
            rc = xlsx.worksheet_write_boolean(s.Sheet, row, column, cell.toBool(), nullptr);
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
        case QMetaType::QTime: {
            const bool timeOnly = cell.typeId() == QMetaType::QTime;
            // A bare time is placed on serial day 0, so only its fraction of a day counts: 06:00
            // gives 0.25 in hh:mm:ss. A date-time at exactly midnight, which is what a QDate
            // converts to, takes the date-only format.
            const QDateTime stamp = timeOnly ? QDateTime(QDate(1899, 12, 30), cell.toTime()) : cell.toDateTime();
            const bool hasTime = timeOnly || stamp.time() != QTime(0, 0);
            const double serial = timeOnly ? stamp.time().msecsSinceStartOfDay() / 86400000.0 : SerialOf(stamp);
            shown = GridCellText(cell);
            lxw_format *format = timeOnly ? s.TimeFormat : hasTime ? s.DateTimeFormat : s.DateFormat;
            rc = std::isnan(serial)
                ? xlsx.worksheet_write_string(s.Sheet, row, column, shown.toUtf8().constData(), nullptr)
                : xlsx.worksheet_write_number(s.Sheet, row, column, serial, format);
            break;
        }
        default:
            shown = CutToCellLimit(GridCellText(cell));
            if (!shown.isEmpty())
                rc = xlsx.worksheet_write_string(s.Sheet, row, column, shown.toUtf8().constData(), nullptr);
            break;
        }
        // A failed write stops at that cell and reports the row and column counted from 1. NextRow
        // has already advanced, so that row number is not reused.
        if (rc != LXW_NO_ERROR) {
            FLastError = QStringLiteral("写入单元格失败: 行 %1 列 %2 (%3)").arg(row + 1).arg(i + 1).arg(xlsx.lxw_strerror(rc));
            return false;
        }
        int &width = s.Widths[size_t(i)];
        // Example: with a width of 20 and an 8-unit text, 8 is not above 10, and 8 units measure
        // at most 16, so DisplayWidth is skipped.
        if (shown.size() > width / 2)   // a text of n units is at most 2n wide
            width = std::max(width, DisplayWidth(shown));
    }
    return true;
}

bool TXlsxGridWriter::Commit()
{
    if (!FState)
        return false;
    TState &s = *FState;
    // A column with width 0 keeps its default width. Any other column gets one unit of padding,
    // capped at 255, so a widest text of 30 gives a width of 31.
    for (size_t column = 0; column < s.Widths.size(); ++column)
        if (s.Widths[column] > 0)
            Xlsx().worksheet_set_column(s.Sheet, lxw_col_t(column), lxw_col_t(column),
                                 std::min(MaxColumnWidth, double(s.Widths[column]) + 1.0), nullptr);
    // workbook_close releases the workbook, so the pointer is cleared to keep the destructor from
    // freeing it a second time.
    const lxw_error rc = Xlsx().workbook_close(s.Workbook);
    s.Workbook = nullptr;
    bool ok = rc == LXW_NO_ERROR;
    if (!ok) {
        FLastError = QStringLiteral("无法写入文件: %1 (%2)").arg(s.Target, Xlsx().lxw_strerror(rc));
    } else {
        // Once in place the temporary name is gone; a failure leaves it to be removed with the state.
        ok = PutExportInPlace(s.Target, s.Temporary, FLastError);
    }
    FState.reset();
    return ok;
}

void TXlsxGridWriter::Discard()
{
    // Drops the state, whose destructor frees the unclosed workbook and deletes the temporary
    // file. The target is never touched.
    FState.reset();
}
