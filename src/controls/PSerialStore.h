#pragma once
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The database side of the serial controls: the ten shared counters, the last dates and typed
// integers of PP_EXTDATA, the invoice ranges of PP_EXT_INVIOCESERIAL and the dictionary entries.
// Every outside value is bound; only the counter number (0..9) and the restart value, both
// integers, are written into the statements.
namespace SerialStore {
// Current value of counter k (step 0), committed. Raises on failure or for k outside 0..9.
int ReadCounter(int counter);
// Advances counter k by one, committed; the new value. Raises on failure.
int AdvanceCounter(int counter);
// ALTER SEQUENCE ... RESTART WITH v, committed: the counter's current value becomes v. Raises.
void RestartCounter(int counter, int value);
// Takes back the value `drawn` that AdvanceCounter gave, committed, when it is still the counter's
// current value; a counter drawn from since keeps its value, so no value is handed out twice.
// Raises on failure.
void GiveBackCounter(int counter, int drawn);

// The last date of a save number and control (1900-01-01 when none). Raises on failure.
QDate ReadLastDate(int saveIndex, const QString &controlId);
// Removes and stores the last date; failures are swallowed, the transaction committed always.
void StoreLastDate(int saveIndex, const QString &controlId, const QDate &date);
// The last typed integer, of the current operator or of all; none when no row or on failure.
std::optional<int> ReadLastInteger(int saveIndex, const QString &controlId, bool perOperator);
void StoreLastInteger(int saveIndex, const QString &controlId, bool perOperator, int value);

// The ticket range (first, end) of a control's part; (0, 0) when it cannot be read.
QPair<int, int> ReadInvoiceRange(const QString &controlId, int partIndex);
// Inserts or updates the range; nothing when the count query fails.
void StoreInvoiceRange(const QString &controlId, int partIndex, int first, int end);

// DICTDATA of one entry of a category; none when the query fails or finds none.
std::optional<QString> ReadDictData(const QString &category, int id);
// (ID, TITLE) of every entry of a category; empty on failure.
QList<QPair<int, QString>> ReadDictList(const QString &category);
} // namespace SerialStore
