/*
 * Opens, executes and re-reads memory datasets through the provider, turning exceptions into a
 * false result plus a stored message. The SQL routines share one static last-error text, which
 * only failures overwrite. MemDataExecAndRefresh chains the execute and open routines.
 * MemDataLocateInt scans an open dataset row by row.
 */
#include "MemDataRoutines.h"

#include "FireBirdDb.h"

QString &MemDataLastError()
{
    static QString lastError;
    return lastError;
}

bool MemDataOpenSql(TCustomWenkMemoryData *dataSet, const QString &sql)
{
    if (!dataSet)
        return false;
    try {
        // Closed before Sql changes, and cleared before SetText so no old line remains.
        dataSet->Close();
        dataSet->Sql().Clear();
        dataSet->Sql().SetText(sql);
        dataSet->OpenThroughProvider();
        return true;
    } catch (const std::exception &error) {
        MemDataLastError() = QStringLiteral("\r\nCtrl+C 拷贝此信息\r\n") + ExceptionMessage(error);
        return false;
    }
}

bool MemDataExecSql(TCustomWenkMemoryData *dataSet, const QString &sql)
{
    if (!dataSet)
        return false;
    try {
        dataSet->Close();
        dataSet->Sql().Clear();
        dataSet->Sql().SetText(sql);
        dataSet->ExecThroughProvider(false, 1);
        return true;
    } catch (const std::exception &error) {
        MemDataLastError() = ExceptionMessage(error);
        return false;
    }
}

bool MemDataExecAndRefresh(TCustomWenkMemoryData *dataSet, const QString &execSql, const QString &openSql)
{
    if (!dataSet)
        return false;
    try {
        // Taken before MemDataExecSql closes the dataset; a closed dataset gives an empty bookmark
        // and no return.
        const TBookmark bookmark = dataSet->Active() ? dataSet->GetBookmark() : TBookmark();
        bool result = MemDataExecSql(dataSet, execSql);
        // A failure in either call has already stored its own text.
        if (result)
            result = MemDataOpenSql(dataSet, openSql);
        // The reloaded rows carry new bookmarks; the same position is the row to return to.
        if (result && !bookmark.isEmpty() && dataSet->Active() && !dataSet->IsEmpty()
            && dataSet->BookmarkValid(bookmark))
            dataSet->GotoBookmark(bookmark);
        return result;
    } catch (const std::exception &error) {
        MemDataLastError() = ExceptionMessage(error);
        return false;
    }
}

void MemDataLocateInt(TDataSet *dataSet, const QString &fieldName, int value)
{
    if (!dataSet || !dataSet->Active())
        return;
    const TBookmark bookmark = dataSet->GetBookmark();
    dataSet->DisableControls();
    bool found = false;
    try {
        const TField *field = dataSet->FieldByName(fieldName);
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
            // The field is read as a 64-bit integer and compared with the int value.
            if (field->AsLargeInt() == value) {
                found = true;
                break;
            }
        }
    } catch (const EDatabaseError &) {
    }
    // A missing field also ends here with found false, so the dataset goes back to its starting
    // row; a match leaves it on that row.
    if (!found) {
        try {
            if (!bookmark.isEmpty())
                dataSet->GotoBookmark(bookmark);
        } catch (const EDatabaseError &) {
        }
    }
    dataSet->EnableControls();
}

void GridRowToText(const QAbstractItemView *grid, int fromColumn, QString &text)
{
    DbGridRowToText(grid, fromColumn, text);
}

QString MemDataSqlSafeText(const QString &text, bool quote)
{
    return SqlSafeText(text, quote);
}

void NoOp()
{
}
