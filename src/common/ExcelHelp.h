#pragma once
#include <QString>

// Connection strings and ODBC file DSNs for Excel workbooks. The drivers they name belong to
// Windows; the texts stay as the program has always written them.

// Writes the ODBC file DSN of a workbook to folder/<workbook file name>.dsn (GBK, CR LF) and returns
// its path; the folder is made when missing. Throws std::runtime_error when the file cannot be
// written.
QString WriteExcelDsnFile(const QString &workbookPath, const QString &folder);

// The connection string for a workbook: kind 2 Jet with Excel 8.0, kind 3 the ODBC data source
// "Excel Files", any other kind Jet with Excel 5.0. With withDsnFile, a file DSN is written into
// the folder "dsn" of the program folder and the string names it, whatever the kind.
QString GetExcelConnectionString(int kind, const QString &workbookPath, bool withDsnFile);

// A cell's text as the worksheet import keeps it: converted to the system code page and back; when
// the cell holds no "?" of its own, the "?" that stand for characters outside the code page go.
QString ExcelCellCodePageText(const QString &text);
