#pragma once
#include <QString>
#include <QStringList>
#include <memory>

// Reading worksheets the way the program once read them through Excel: open a workbook, pick a
// sheet by name, walk its rows from row 1, every cell as text. Numbers come in their shortest form
// with "." (15 significant digits), dates as "yyyy-MM-dd" (plus " HH:mm:ss" when they hold a time),
// text as it stands.
//
// Kinds, chosen by the file's content and extension:
//   .xls   a compound document (BIFF5 or BIFF8, as Excel saves) or a bare BIFF record stream as the
//          grid export writes; both read by our own bounds-checked readers;
//   .xlsx  Office Open XML, the sheet streamed row by row;
//   .csv   comma separated, double quotes, GBK (a UTF-8 byte-order mark switches to UTF-8);
//          its one sheet is named after the file name without its extension.
// .xlsx and .csv sheets are streamed (a .xlsx keeps only its shared strings in memory); an .xls is
// held whole, as its format is limited to 65,536 rows.

// The last row a worksheet can have; a row numbered past it is no row of the sheet.
constexpr int LastWorkbookRow = 1048576;

struct TWorkbookRow {
    int Index = 0;       // row number, from 1
    QStringList Cells;   // Cells[0] is column 1 (A); ends at the row's last non-empty cell
};

class TWorkbookReader {
public:
    virtual ~TWorkbookReader() = default;
    virtual QStringList SheetNames() const = 0;
    // Activates the sheet of that name (compared case-insensitively); an empty name takes the first.
    // False with LastError when there is no such sheet or it cannot be read.
    virtual bool SelectSheet(const QString &name) = 0;
    // The next row of the active sheet: row 1 first, then every row in turn; rows the file leaves out
    // come as empty rows. False at the end of the sheet, or on a failure with LastError set.
    virtual bool NextRow(TWorkbookRow &row) = 0;
    QString LastError() const { return FLastError; }

protected:
    QString FLastError;
};

// Opens a workbook; nullptr with the reason in error when it cannot be opened. The workbook is
// closed when the reader is destroyed.
std::unique_ptr<TWorkbookReader> OpenWorkbook(const QString &path, QString *error = nullptr);

// The sheet to open for a given name: a .csv file's one sheet is named after the file; a name in
// single quotes loses them and a trailing "$" (as database drivers list sheets) is removed.
QString WorkbookSheetName(const QString &path, const QString &sheetName);

// Cell texts shared by the readers.
QString WorkbookNumberText(double value);
// A spreadsheet serial date (days since the epoch of the workbook's date system) as text.
QString WorkbookSerialDateText(double serial, bool date1904 = false);
