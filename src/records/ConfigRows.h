#pragma once
#include <QString>

class TFireBirdQuery;

// The PP_CONFIG snapshot: one query over the whole table ordered by CONFIGID, created by the
// first ReloadConfig and changed only by the next one.
TFireBirdQuery *ConfigQuery();
// Creates the snapshot query when missing and (re)opens it; failures are logged, not raised.
void ReloadConfig();
// Lookups search the snapshot from its current row to the end, then from the first row; the
// cursor stays on the match. A missing identifier gives the default.
QString ReadConfigText(TFireBirdQuery *query, int configId, const QString &defaultText);
int ReadConfigInt(TFireBirdQuery *query, int configId, int defaultValue);
// Replace the row of the identifier (delete and insert, one commit), then reload the snapshot.
// True when the row was written; a failure goes to the error log with its statement.
bool WriteConfigInt(int configId, int value);
bool WriteConfigText(int configId, const QString &text);
// The replacement itself on a given query: delete the identifier's row, insert the new one with
// bound values, commit; a failure is rolled back and logged with its statement. No reload.
bool ReplaceConfigRow(TFireBirdQuery *query, int configId, const QString &text, int value);
// Frees the snapshot (program end, tests).
void FreeConfigQuery();
