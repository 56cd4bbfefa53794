#pragma once
#include <QDateTime>
#include <functional>

// The one program clock. Everything that stamps or times reads it, so tests can pin the moment.
QDateTime ProgramNow();                 // local wall-clock time
// The same moment as a date and a time, without QDateTime's time-zone work (hot paths: logging).
void ProgramLocalNow(QDate &date, QTime &time);
qint64 ProgramTickCount();              // monotonic milliseconds, never wraps
void SetProgramNowForTest(std::function<QDateTime()> now);      // nullptr: the real clock
void SetProgramTickCountForTest(std::function<qint64()> ticks); // nullptr: the real clock
