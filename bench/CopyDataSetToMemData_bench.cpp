// CopyDataSetToMemData of a 100,000-row query: at most twice the time the query took to open.
#include "FireBirdDb.h"
#include "WenkSqlDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The execute block below inserts IDs 0 to rows - 1, so after "order by ID" the last record
    // has ID 99999 and its A column ends in "99999".
    const int rows = 100000;
    TIBDatabase database;
    TIBTransaction transaction;
    database.DatabaseName = dir.filePath("copy.fdb");
    database.Params = QStringList{"lc_ctype=UTF8", "user_name=SYSDBA"};
    database.SetDefaultTransaction(&transaction);
    database.CreateDatabase();
    TIBScript script;
    script.Database = &database;
    script.Transaction = &transaction;
    // SET TERM switches the statement terminator to ^ so the semicolons inside the execute block
    // do not end it early. The closing commit makes the rows visible to the query that follows.
    script.SetScriptText(QString(
        "create table B (ID BIGINT, N INTEGER, A VARCHAR(64), B VARCHAR(64), T1 TIMESTAMP, M NUMERIC(18,2));\n"
        "SET TERM ^ ;\n"
        "execute block as declare i integer = 0; begin\n"
        "  while (i < %1) do begin\n"
        "    insert into B values (:i, :i * 7, '收件人姓名 ' || :i, 'address line number ' || :i,\n"
        "      dateadd(:i second to timestamp '2016-05-01 08:00:00'), :i / 100.0);\n"
        "    i = i + 1;\n"
        "  end\n"
        "end^\n"
        "SET TERM ; ^\n"
        "commit;\n").arg(rows));
    script.ExecuteScript();

    QElapsedTimer timer;
    // The timer starts before the query object is built, so openMs covers setup and Open.
    timer.start();
    TIBQuery query;
    query.Database = &database;
    query.Transaction = &transaction;
    query.SetSQLText("select * from B order by ID");
    query.Open();
    const qint64 openMs = timer.elapsed();

    // restart() resets the clock, so copyMs holds only the copy.
    timer.restart();
    TWenkDataSet data;
    CopyDataSetToMemData(&query, &data);
    const qint64 copyMs = timer.elapsed();

    // The six fields correspond to the six columns of the created table.
    bool correct = data.RecordCount() == rows && data.FieldCount() == 6;
    // With the query ordered by ID, the last record is ID rows - 1, which is 99999.
    data.Last();
    correct = correct && data.FieldByName("ID")->AsLargeInt() == rows - 1
        && data.FieldByName("A")->AsString() == QString("收件人姓名 %1").arg(rows - 1);
    query.Close();
    database.Close();
    ShutdownFirebird();

    // qMax with 1 keeps the divisor non-zero when the open took under 1 ms. For example, open 0 ms
    // and copy 3 ms gives a ratio of 3.00, and the check below fails because 3 > 2 * 1.
    std::printf("rows %d, open %lld ms, copy %lld ms, ratio %.2f (target <= 2)\n", data.RecordCount(),
                static_cast<long long>(openMs), static_cast<long long>(copyMs),
                double(copyMs) / double(qMax<qint64>(1, openMs)));
    const bool fast = copyMs <= 2 * qMax<qint64>(1, openMs);
    std::printf("%s%s\n", fast ? "ok" : "TOO SLOW", correct ? "" : "  WRONG RESULT");
    // The exit code is 0 only when the copy was both fast enough and correct.
    return fast && correct ? 0 : 1;
}
