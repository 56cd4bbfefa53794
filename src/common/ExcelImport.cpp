/*
 * Reads one worksheet through the workbook reader into a memory dataset. Row 1 gives the header
 * columns, and DefineFields turns them and the extra names into field definitions before the
 * dataset is opened. Each later row is then appended until one of these stops the loop: a run of
 * blank rows, the end of the sheet, LastWorkbookRow, or the cell limit. HeaderColumns records the
 * cell of each kept caption, so AppendSheetRow can fill field i from that cell. Open, select and
 * read failures go to ShowError with the file and sheet; a bad row or cell is only logged and
 * skipped.
 */
#include "ExcelHelp.h"

#include "CsvDataSet.h"
#include "FileLog.h"
#include "MessageBoxes.h"
#include "WorkbookReader.h"

#include <QFileInfo>
#include <algorithm>

namespace {
constexpr int MaxHeaderColumns = 64;
constexpr int MaxEmptyRowsInARow = 10;

struct TSheetColumn {
    QString Name;
    int Cell = 0;       // the cell (from 0) of the caption's first occurrence
};

// Stops at the first blank caption or after 64 cells. A caption that repeats one already seen
// (ignoring case) is dropped, but its cell still counts in headerCells. Example: captions "A",
// "B", "a", "" give columns A at 0 and B at 1, with headerCells 3.
QList<TSheetColumn> HeaderColumns(const TWorkbookRow &header, int *headerCells)
{
    QList<TSheetColumn> columns;
    QStringList seen;
    int cell = 0;
    for (; cell < MaxHeaderColumns && cell < header.Cells.size(); ++cell) {
        const QString name = header.Cells[cell].trimmed();
        if (name.isEmpty())
            break;
        if (!seen.contains(name, Qt::CaseInsensitive)) {
            seen << name;
            columns.append({name, cell});
        }
    }
    *headerCells = cell;
    return columns;
}

// Header fields come first, so Fields(i) for i below columns.size() is header column i. An extra
// name without a type becomes a string: names {"X","Y"} with types {ftInteger} give X integer of
// size 0 and Y string of 256.
void DefineFields(TDataSet *dataSet, const QList<TSheetColumn> &columns, const std::vector<TFieldType> &extraTypes,
                  const QStringList &extraNames)
{
    for (const TSheetColumn &column : columns)
        dataSet->FieldDefs().Add(column.Name, ftString, 512);
    for (int i = 0; i < extraNames.size(); ++i) {
        const TFieldType type = i < int(extraTypes.size()) ? extraTypes[size_t(i)] : ftString;
        dataSet->FieldDefs().Add(extraNames[i], type, type == ftInteger ? 0 : 256);
    }
}

// A failing cell skips only that cell. A failing Append or Post cancels the whole row, and
// Cancel's own exceptions are swallowed so the import goes on. Empty or missing cells are left
// unset.
void AppendSheetRow(TDataSet *dataSet, const QList<TSheetColumn> &columns, const TWorkbookRow &row)
{
    try {
        dataSet->Append();
        for (int i = 0; i < columns.size(); ++i) {
            const int cell = columns[i].Cell;
            if (cell >= row.Cells.size() || row.Cells[cell].isEmpty())
                continue;
            try {
                dataSet->Fields(i)->SetAsString(ExcelCellCodePageText(row.Cells[cell]));
            } catch (const std::exception &e) {
                LogError(QStringLiteral("工作表第 %1 行的单元格被跳过: %2").arg(row.Index).arg(QString::fromUtf8(e.what())));
            }
        }
        dataSet->Post();
    } catch (const std::exception &e) {
        LogError(QStringLiteral("工作表第 %1 行被跳过: %2").arg(row.Index).arg(QString::fromUtf8(e.what())));
        try {
            dataSet->Cancel();
        } catch (...) {
        }
    }
}
} // namespace

bool ExcelRowIsEmpty(const TWorkbookRow &row, int headerColumns)
{
    // Cells past the row's end count as empty, so with headerColumns 0 every row is empty and the
    // import ends after 10 rows.
    const int end = qMin(headerColumns, int(row.Cells.size()));
    for (int cell = 0; cell < end; ++cell)
        if (!row.Cells[cell].trimmed().isEmpty())
            return false;
    return true;
}

void ExcelSheetToDataSet(const QString &workbookPath, const QString &sheetName, TDataSet *dataSet,
                         const std::vector<TFieldType> &extraFieldTypes, const QStringList &extraFieldNames)
{
    const QString sheet = WorkbookSheetName(workbookPath, sheetName);
    if (!dataSet || !QFileInfo(workbookPath).isFile())
        return;
    const auto fail = [&](const QString &reason) {
        ShowError(reason + QStringLiteral("\r\n文件:") + workbookPath + QStringLiteral("\r\n工作区:") + sheet, true, true);
    };
    QString error;
    // The reader closes the workbook when it goes, on every path out of here.
    std::unique_ptr<TWorkbookReader> reader = OpenWorkbook(workbookPath, &error);
    if (!reader)
        return fail(error);
    if (!reader->SelectSheet(sheet))
        return fail(reader->LastError());

    TWorkbookRow row;
    int headerCells = 0;
    QList<TSheetColumn> columns;
    if (reader->NextRow(row))
        columns = HeaderColumns(row, &headerCells);
    else if (!reader->LastError().isEmpty())
        return fail(reader->LastError());

    DefineFields(dataSet, columns, extraFieldTypes, extraFieldNames);
    try {
        dataSet->Open();
    } catch (const std::exception &e) {
        LogError(QStringLiteral("无法打开工作表的数据集: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!dataSet->Active())
        return;

    // A scattered blank row is part of the data; a run of them is taken as the end of the sheet. Each
    // row takes a value for every column of the header: a sheet past the cells the table readers
    // take (the 64 columns by the 65,536 rows of an .xls sheet) is refused whole, as they refuse it,
    // before its rows fill the memory.
    dataSet->DisableControls();
    // At least 1 per row, so a sheet without header columns still counts towards
    // TCsvDataSet::MaxCells; with 64 columns each kept row adds 64.
    const qsizetype rowCells = std::max<qsizetype>(1, columns.size());
    qsizetype cells = 0;
    int emptyRows = 0;
    bool pastLimit = false;
    while (reader->NextRow(row) && row.Index <= LastWorkbookRow) {
        // Blank rows are neither counted in cells nor appended; emptyRows resets on the next row
        // with data.
        if (ExcelRowIsEmpty(row, headerCells)) {
            if (++emptyRows >= MaxEmptyRowsInARow)
                break;
            continue;
        }
        emptyRows = 0;
        cells += rowCells;
        if (cells > TCsvDataSet::MaxCells) {
            pastLimit = true;
            break;
        }
        AppendSheetRow(dataSet, columns, row);
    }
    // Controls are enabled again before the limit check, so every path after DisableControls
    // restores them.
    dataSet->EnableControls();
    if (pastLimit) {
        // Closing drops the rows already appended, so nothing partial remains.
        dataSet->Close();
        return fail(TCsvDataSet::SheetPastLimitText());
    }
    // A read error after some rows keeps those rows in the open dataset and still reports the
    // error.
    if (!reader->LastError().isEmpty())
        fail(reader->LastError());
}

void ExcelSheetToDataSet(const QString &workbookPath, const QString &sheetName, TDataSet *dataSet,
                         const QString &extraIntegerFieldName)
{
    // An empty name means no extra field at all, not a field with an empty name.
    if (extraIntegerFieldName.isEmpty())
        ExcelSheetToDataSet(workbookPath, sheetName, dataSet, {}, {});
    else
        ExcelSheetToDataSet(workbookPath, sheetName, dataSet, {ftInteger}, {extraIntegerFieldName});
}
