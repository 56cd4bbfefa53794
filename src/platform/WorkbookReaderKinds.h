#pragma once
#include "WorkbookReader.h"

// The readers behind OpenWorkbook; each returns nullptr with the reason in error.
std::unique_ptr<TWorkbookReader> OpenXlsCompoundWorkbook(const QString &path, QString *error);
std::unique_ptr<TWorkbookReader> OpenBiffStreamWorkbook(const QString &path, QString *error);
std::unique_ptr<TWorkbookReader> OpenXlsxWorkbook(const QString &path, QString *error);
std::unique_ptr<TWorkbookReader> OpenCsvWorkbook(const QString &path, QString *error);

// Drops the empty cells after a row's last non-empty one.
void TrimTrailingEmptyCells(QStringList &cells);
// Index of the sheet of that name in names (case-insensitive); 0 for an empty name; -1 when missing.
int FindSheetIndex(const QStringList &names, const QString &name);
QString SheetMissingMessage(const QString &name);
// Number formats that show a date or time: the built-in ones by number, a custom one by its code.
bool BuiltInDateFormat(int id);
bool CustomDateFormat(const QString &code);
