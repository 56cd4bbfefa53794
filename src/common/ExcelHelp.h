#pragma once
#include "DataSet.h"
#include "GridFileWriter.h"

#include <QString>
#include <vector>

class QAbstractItemView;
class QProgressDialog;
struct TWorkbookRow;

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

// ---- grid export (ExcelExport.cpp) and worksheet import (ExcelImport.cpp)

// A grid here is a view over a TDataSetModel (a TWenkDbGrid or any QTableView bound to one).

// Writes the grid's visible columns (numbered from 0) and every row of its dataset as the bare BIFF
// record file: captions in row 0, each field's text from row 1. With a blank file name a save
// dialog asks for one; without one "请确定要导出的文件名" is shown and nothing is written. The
// dataset is walked from its first row to its end with controls disabled and returns to its row.
// A grid without an open dataset gives the two framing records only. Nothing partial is left on a
// failure; more than 65,535 rows are refused (TooManyRows) and nothing is written.
TGridExportResult DBGridToXls(QAbstractItemView *grid, const QString &fileName, QString *error = nullptr);

// Exports a grid after asking how: choice 0 the BIFF record file (".xls"), 1 an Office Open XML
// workbook (".xlsx"), 2 the tab-separated text (".csv"). Works on a copy of the dataset shown with
// the grid's visible columns in the dataset's field order. Does nothing without an open dataset.
void ExportDBGridToExcel(QAbstractItemView *grid, const QString &defaultFileName);

// The search bar's "导出到Excel": save dialog, replace question, the .xlsx export of the grid's
// visible columns with its progress in the dialog (cancellable), and the messages. The dataset's
// AfterScroll is off while it runs. Returns the writer's result (Cancelled when nothing was done).
TGridExportResult ExportGridToExcelWithProgress(QAbstractItemView *grid, QProgressDialog *progress);

// Reads a worksheet into a closed memory dataset without field definitions: one string field of 512
// per header caption of row 1 (at most 64, up to the first blank cell, a repeated caption once),
// then the extra fields (integer fields of size 0, others 256); rows from row 2 until 10 empty rows
// in a row, the end of the sheet or row 1,048,576. A missing file does nothing; failures go to
// ShowError with the file and the sheet. An empty sheet name takes the first sheet.
void ExcelSheetToDataSet(const QString &workbookPath, const QString &sheetName, TDataSet *dataSet,
                         const std::vector<TFieldType> &extraFieldTypes, const QStringList &extraFieldNames);
// The same with at most one extra integer field (none when the name is empty).
void ExcelSheetToDataSet(const QString &workbookPath, const QString &sheetName, TDataSet *dataSet,
                         const QString &extraIntegerFieldName);
// True when the row's cells in the first headerColumns columns are all empty after trimming.
bool ExcelRowIsEmpty(const TWorkbookRow &row, int headerColumns);
