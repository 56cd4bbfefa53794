#pragma once
// How the history writer runs the statements of a print's rows in the main transaction (the row's
// savepoint, its inserts, the rollback to the savepoint): each through its kept prepared statement,
// unless a test installed a runner that refuses or raises on one. Null restores the kept statements.
#include <QString>
#include <QVariantList>
#include <functional>

using THistoryStatementRunner = std::function<bool(const QString &sql, const QVariantList &params)>;
void SetHistoryStatementRunner(THistoryStatementRunner runner);
// Runs the statement without commit; false when the database refused it (LastSqlError says why).
bool RunHistoryStatement(const QString &sql, const QVariantList &params = {});
