/*
 * Exports the rows of a dataset-backed grid to an .xls, .xlsx or tab-separated .csv file. The
 * entry points pick a file name and format. ExportGridRows then walks the dataset from its first
 * row, feeding ExportGrid one list of cells per row for the visible columns through a writer, and
 * returns the dataset to its earlier row. ExportDBGridToExcel first copies the data into an
 * in-memory grid, so the walk leaves the user's dataset alone. ExportGridToExcelWithProgress walks
 * the live dataset with AfterScroll off and reports to a progress dialog.
 */
#include "ExcelHelp.h"

#include "DataSetModel.h"
#include "FileLog.h"
#include "MemoryDataSet.h"
#include "MessageBoxes.h"
#include "SelFrmUtils.h"
#include "SystemFunctions.h"
#include "WenkSqlDb.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QTableView>
#include <climits>

namespace {
const QString XlsSuffixMessage = QStringLiteral("文件后缀会被替换成 .xls 或.xlsx");
const QString CsvSuffixMessage = QStringLiteral("文件后缀会被替换成 .csv");
const QString ExcelMissingMessage = QStringLiteral("操作失败: 未安装Excel！");
const QString DoneMessage = QStringLiteral("执行完成!");

// How a field's value goes to the writer: as its text, or with its kind for a typed format.
enum class TCellMode { Text, Typed };

struct TExportColumn {
    QString Caption;
    TField *Field = nullptr;    // nullptr: the column's field is missing, its cells stay empty
};

QList<TExportColumn> VisibleColumns(const QAbstractItemView *grid, const TDataSetModel *model)
{
    QList<TExportColumn> columns;
    const auto *table = qobject_cast<const QTableView *>(grid);
    for (int i = 0; i < model->Columns().size(); ++i) {
        // A column is exported only when the model marks it visible and a table view has not
        // hidden it. The model column index doubles as the view's column index.
        if (!model->Columns()[i].Visible || (table && table->isColumnHidden(i)))
            continue;
        columns.append({model->headerData(i, Qt::Horizontal).toString(), model->ColumnField(i)});
    }
    return columns;
}

QVariant CellOf(const TField *field, TCellMode mode)
{
    // A missing field and a null value both give an empty cell, in either mode.
    if (!field || field->IsNull())
        return QVariant();
    return mode == TCellMode::Text ? QVariant(field->AsString()) : field->Value();
}

// Writes the grid's visible columns and every row of its dataset, from the first row to the end,
// with the dataset's controls disabled; the dataset returns to its row afterwards.
TGridExportResult ExportGridRows(QAbstractItemView *grid, TGridFileWriter &writer, const QString &fileName,
                                 TCellMode mode, const TGridExportProgress &progress, QString *error)
{
    const TDataSetModel *model = grid ? DataSetModelOf(grid) : nullptr;
    TDataSet *data = model ? model->DataSet() : nullptr;
    if (!data || !data->Active())
        return ExportGrid(writer, fileName, {}, 0, [](QVariantList &) { return false; }, progress, error);

    const QList<TExportColumn> columns = VisibleColumns(grid, model);
    QStringList captions;
    for (const TExportColumn &column : columns)
        captions << column.Caption;
    // The bookmark is taken before First(), so the current row can be restored after the walk,
    // whether it succeeded or threw.
    const TBookmark bookmark = data->GetBookmark();
    data->DisableControls();
    TGridExportResult result = TGridExportResult::Failed;
    try {
        data->First();
        // Each call adds one cell per exported column and advances. At Eof it returns false and
        // adds nothing.
        const auto nextRow = [&](QVariantList &cells) {
            if (data->Eof())
                return false;
            for (const TExportColumn &column : columns)
                cells.append(CellOf(column.Field, mode));
            data->Next();
            return true;
        };
        result = ExportGrid(writer, fileName, captions, data->RecordCount(), nextRow, progress, error);
    } catch (const std::exception &e) {
        // On an exception the writer's partial output is discarded and the result stays Failed.
        writer.Discard();
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    try {
        // Restoring the row is best effort: an invalid bookmark is skipped and a failure is only
        // logged, so EnableControls below is still reached.
        if (!bookmark.isEmpty() && data->BookmarkValid(bookmark))
            data->GotoBookmark(bookmark);
    } catch (const std::exception &e) {
        LogError(QStringLiteral("导出后无法回到原来的行: %1").arg(QString::fromUtf8(e.what())));
    }
    data->EnableControls();
    // Written and Cancelled are not logged. Any other result is logged only when the caller passed
    // an error string.
    if (result != TGridExportResult::Written && result != TGridExportResult::Cancelled && error)
        LogError(QStringLiteral("导出失败: %1 (%2)").arg(fileName, *error));
    return result;
}

// The extension of a file name with its dot; empty when the name has none.
QString FileExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf('.');
    const qsizetype folderEnd = qMax(fileName.lastIndexOf('/'), fileName.lastIndexOf('\\'));
    // Only a dot after the last separator counts: "C:/a.b/file" gives an empty extension, and
    // "out/report.XLS" gives ".XLS". With no dot or separator both indexes are -1, so the result
    // is empty.
    return dot > folderEnd ? fileName.mid(dot) : QString();
}

QString ChangeFileExtension(const QString &fileName, const QString &extension)
{
    // "a/report.txt" with ".csv" gives "a/report.csv". A name without an extension just gets it
    // appended.
    return fileName.left(fileName.size() - FileExtension(fileName).size()) + extension;
}

// Keeps a name with the wanted extension (any letter case); otherwise says so and changes it.
QString FixSuffix(const QString &fileName, const QString &extension, const QString &message)
{
    if (FileExtension(fileName).compare(extension, Qt::CaseInsensitive) == 0)
        return fileName;
    ShowMessageBoxEx(nullptr, message, QStringLiteral("提示"), MB_ICONINFORMATION, true);
    return ChangeFileExtension(fileName, extension);
}

// The completion check: judged by what the writer did, not by a file an earlier run may have left.
void ShowCompletion(TGridExportResult result, const QString &fileName)
{
    if (result == TGridExportResult::Written)
        ShowMessageBoxEx(nullptr, DoneMessage, QStringLiteral("提示"), MB_ICONINFORMATION, false);
    else
        ShowMessageBoxEx(nullptr, QStringLiteral("导出Excel失败!\r\n") + fileName, QStringLiteral("错误"), MB_ICONERROR,
                         false);
}

// The copy of a grid for the export: every field of the dataset, in field order, showing those
// that are visible columns of the grid under their titles.
struct TTemporaryGrid {
    // Members are built in this order and destroyed in reverse, so the view goes before the model
    // and the model before its data.
    TMemoryDataSet DataSet;
    TDataSetModel Model;
    QTableView View;

    TTemporaryGrid(const QAbstractItemView *grid, const TDataSetModel *source)
    {
        // The export walks this copy, so the grid's own dataset, its current row and its controls
        // stay untouched.
        CopyDataSetToMemData(source->DataSet(), &DataSet);
        Model.SetDataSet(&DataSet);
        const auto *table = qobject_cast<const QTableView *>(grid);
        QList<TDbGridColumn> columns;
        for (int f = 0; f < DataSet.FieldCount(); ++f) {
            TDbGridColumn column;
            column.FieldName = DataSet.Fields(f)->FieldName();
            column.Visible = false;
            for (int i = 0; i < source->Columns().size(); ++i) {
                const TDbGridColumn &shown = source->Columns()[i];
                // Names match after trimming, in any letter case. The first visible, unhidden grid
                // column with the field's name gives its title. Fields with no such column stay in
                // the copy as hidden columns.
                if (!shown.Visible || (table && table->isColumnHidden(i)) ||
                    shown.FieldName.trimmed().compare(column.FieldName.trimmed(), Qt::CaseInsensitive) != 0)
                    continue;
                column.Visible = true;
                column.Title = source->headerData(i, Qt::Horizontal).toString();
                break;
            }
            columns.append(column);
        }
        Model.SetColumns(columns);
        View.setModel(&Model);
    }
};
} // namespace

TGridExportResult DBGridToXls(QAbstractItemView *grid, const QString &fileName, QString *error)
{
    QString name = fileName.trimmed();
    if (name.isEmpty()) {
        name = MessageSink()->SaveFileName(QStringLiteral("导出为Excel文件"), QString(), QStringLiteral("Excel文件|*.xls"));
        // A chosen name with no extension gets ".xls"; a name with any other extension is kept as
        // it is.
        if (!name.isEmpty() && FileExtension(name).isEmpty())
            name += QStringLiteral(".xls");
    }
    if (name.isEmpty()) {
        ShowMessageBoxEx(nullptr, QStringLiteral("请确定要导出的文件名"), QStringLiteral("Excel导出"), MB_OK, false);
        return TGridExportResult::Cancelled;
    }
    TXlsRecordWriter writer;
    return ExportGridRows(grid, writer, name, TCellMode::Text, {}, error);
}

void ExportDBGridToExcel(QAbstractItemView *grid, const QString &defaultFileName)
{
    const TDataSetModel *model = grid ? DataSetModelOf(grid) : nullptr;
    if (!model || !model->DataSet() || !model->DataSet()->Active())
        return;
    TTemporaryGrid copy(grid, model);

    // Choice 0 writes .xls directly with every value as text. Choice 1 checks that Excel is
    // installed and writes a typed .xlsx. Choice 2 writes a tab-separated .csv.
    const int choice = SelectFromList(QStringLiteral("选择"), QStringLiteral("选择生成Excel文件的方式"), 0,
                                      {QStringLiteral("直接生成Excel文件(数值将被当作文本处理)"),
                                       QStringLiteral("通过调用Excel程序生成"), QStringLiteral("导出CSV格式")});
    QString name = MessageSink()->SaveFileName(QString(), defaultFileName, QString());
    if (name.isEmpty())
        return;
    QString error;
    if (choice == 2) {
        name = FixSuffix(name, QStringLiteral(".csv"), CsvSuffixMessage);
        TTabCsvWriter writer;
        // The text export has no completion message; only a failure is told.
        if (ExportGridRows(&copy.View, writer, name, TCellMode::Text, {}, &error) != TGridExportResult::Written)
            ShowCompletion(TGridExportResult::Failed, name);
        return;
    }
    if (choice == 1) {
        // The workbook is Office Open XML, which readers refuse under a .xls name.
        name = FixSuffix(name, QStringLiteral(".xlsx"), XlsSuffixMessage);
        if (!IsExcelInstalled()) {
            ShowMessageBoxEx(nullptr, ExcelMissingMessage, QStringLiteral("提示"), MB_ICONWARNING, false);
            return;
        }
        TXlsxGridWriter writer;
        const TGridExportResult result = ExportGridRows(&copy.View, writer, name, TCellMode::Typed, {}, &error);
        // A failure shows this box with the writer's error, followed by the failure box from
        // ShowCompletion.
        if (result == TGridExportResult::Failed)
            ShowMessageBoxEx(nullptr, QStringLiteral("可能未安装Excel\r\n") + error, QStringLiteral("操作失败"),
                             MB_ICONERROR, false);
        ShowCompletion(result, name);
        return;
    }
    name = FixSuffix(name, QStringLiteral(".xls"), XlsSuffixMessage);
    // The name is non-empty here, so DBGridToXls does not ask for one again.
    ShowCompletion(DBGridToXls(&copy.View, name, &error), name);
}

TGridExportResult ExportGridToExcelWithProgress(QAbstractItemView *grid, QProgressDialog *progress)
{
    if (!IsExcelInstalled()) {
        ShowMessageBoxEx(nullptr, ExcelMissingMessage, QStringLiteral("提示"), MB_ICONWARNING, true);
        return TGridExportResult::Cancelled;
    }
    // Scroll handlers would run for every row of the walk; they are off until the export ends.
    const TDataSetModel *model = grid ? DataSetModelOf(grid) : nullptr;
    TDataSet *data = model ? model->DataSet() : nullptr;
    // The guard puts the saved handler back on every return below, including a cancelled file
    // dialog or replace question.
    struct TAfterScrollGuard {
        TDataSet *DataSet;
        TDataSetNotifyEvent Saved;
        ~TAfterScrollGuard()
        {
            if (DataSet)
                DataSet->AfterScroll = Saved;
        }
    } afterScroll{data, data ? data->AfterScroll : TDataSetNotifyEvent()};
    if (data)
        data->AfterScroll = nullptr;

    QString name = MessageSink()->SaveFileName(QString(), QString(), QString());
    if (name.isEmpty())
        return TGridExportResult::Cancelled;
    // The extension is settled first, so the replace question names the file that is written.
    name = FixSuffix(name, QStringLiteral(".xlsx"), XlsSuffixMessage);
    if (QFileInfo::exists(name) &&
        ShowMessageBoxEx(nullptr, QStringLiteral("文件[%1]已存在，是否替换?").arg(name), QStringLiteral("提示"),
                         MB_ICONWARNING | MB_YESNO, false) != IDYES)
        return TGridExportResult::Cancelled;

    int shownPercent = -1;
    const auto report = [&](qint64 position, qint64 maximum) {
        if (!progress)
            return true;
        // The dialog is told when the rounded percentage moves, not for every row.
        const int percent = maximum ? int(qRound(100.0 * double(position) / double(maximum))) : 0;
        if (position == 0 || percent != shownPercent || position >= maximum) {
            shownPercent = percent;
            progress->setRange(0, int(qMin<qint64>(maximum, INT_MAX)));
            if (maximum != 0)
                progress->setLabelText(QStringLiteral("Excel 导出中 (%1% finished)").arg(percent));
            // Cancel is checked before the position is set, so a cancelled dialog stops the walk
            // without another update.
            if (progress->wasCanceled())
                return false;
            progress->setValue(int(qMin<qint64>(position, INT_MAX)));
        }
        return !progress->wasCanceled();
    };
    if (progress) {
        progress->reset();
        progress->setWindowTitle(QStringLiteral("Excel 导出中"));
        progress->setWindowModality(Qt::ApplicationModal);
        progress->show();
    }
    QString error;
    TXlsxGridWriter writer;
    const TGridExportResult result = ExportGridRows(grid, writer, name, TCellMode::Typed, report, &error);
    if (progress) {
        progress->reset();
        progress->hide();
    }
    // TooManyRows gets the same error box as Failed. A cancelled export shows nothing.
    if (result == TGridExportResult::Failed || result == TGridExportResult::TooManyRows)
        ShowMessageBoxEx(nullptr, QStringLiteral("可能未安装Excel\r\n") + error, QStringLiteral("操作失败"), MB_ICONERROR,
                         true);
    else if (result == TGridExportResult::Written)
        ShowMessageBoxEx(nullptr, DoneMessage, QStringLiteral("提示"), MB_ICONINFORMATION, true);
    return result;
}
