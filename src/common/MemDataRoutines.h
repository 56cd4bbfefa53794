#pragma once
#include "WenkSqlDb.h"

#include <QString>

class QAbstractItemView;

// The last failure text of the routines below (replaced by each failure); empty at start.
QString &MemDataLastError();

// Closes the dataset, sets its Sql and opens it through the provider. True also when the provider
// timed out or none is installed (the dataset then stays closed); false for a nil dataset or a
// failure, whose text goes to MemDataLastError after "\r\nCtrl+C 拷贝此信息\r\n".
bool MemDataOpenSql(TCustomWenkMemoryData *dataSet, const QString &sql);
// Closes the dataset, sets its Sql and sends it to the provider as a statement without waiting.
bool MemDataExecSql(TCustomWenkMemoryData *dataSet, const QString &sql);
// Runs a statement, reloads the dataset and returns to the row it was on.
bool MemDataExecAndRefresh(TCustomWenkMemoryData *dataSet, const QString &execSql, const QString &openSql);
// Moves to the first row whose field equals the value; stays on the current row when none does.
void MemDataLocateInt(TDataSet *dataSet, const QString &fieldName, int value);
// Appends "title [value]" CR LF for each visible grid column from fromColumn on, when the grid's
// dataset is open (the body of DbGridRowToText).
void GridRowToText(const QAbstractItemView *grid, int fromColumn, QString &text);
// The trimmed text with "%", ";" and "," written full-width ("％", "；", "，"); with quote, in single
// quotes with inner quotes doubled (the body of SqlSafeText).
QString MemDataSqlSafeText(const QString &text, bool quote);
// Does nothing (a form calls it where it has nothing to do).
void NoOp();
