// Opens a query of 100,000 rows x 6 columns and walks it with FieldByName, against isql-fb
// fetching the same select to /dev/null. The target: at most twice isql-fb's time.
#include "FireBirdDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath("bench.fdb");
    const int rows = 100000;
    {
        TIBDatabase database;
        TIBTransaction transaction;
        database.DatabaseName = file;
        database.Params = QStringList{"lc_ctype=UTF8", "user_name=SYSDBA"};
        database.SetDefaultTransaction(&transaction);
        database.CreateDatabase();
        TIBScript script;
        script.Database = &database;
        script.Transaction = &transaction;
        script.SetScriptText(QString(
            "create table B (ID BIGINT, N INTEGER, A VARCHAR(64), B VARCHAR(64), T1 TIMESTAMP, T2 TIMESTAMP);\n"
            "SET TERM ^ ;\n"
            "execute block as declare i integer = 0; begin\n"
            "  while (i < %1) do begin\n"
            "    insert into B values (:i, :i * 7, '收件人姓名 ' || :i, 'address line number ' || :i,\n"
            "      dateadd(:i second to timestamp '2016-05-01 08:00:00'), current_timestamp);\n"
            "    i = i + 1;\n"
            "  end\n"
            "end^\n"
            "SET TERM ; ^\n"
            "commit;\n").arg(rows));
        script.ExecuteScript();
        database.Close();
    }

    QElapsedTimer timer;
    // The isql-fb time includes starting the process, connecting, fetching every row and exiting.
    timer.start();
    QProcess isql;
    // Output goes to the null device so terminal or pipe speed is not counted.
    isql.setStandardOutputFile(QProcess::nullDevice());
    isql.start("isql-fb", {"-q", "-ch", "UTF8", "-user", "SYSDBA", file});
    isql.write("select * from B;\n");
    // Closing the write channel gives isql-fb end of input so it exits after the select.
    // waitForFinished(-1) waits without a timeout.
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    const qint64 isqlMs = timer.elapsed();

    // The measured side also includes opening the database, matching isql-fb's connect.
    timer.restart();
    qint64 sum = 0;
    int count = 0;
    {
        TIBDatabase database;
        TIBTransaction transaction;
        database.DatabaseName = file;
        database.Params = QStringList{"lc_ctype=UTF8", "user_name=SYSDBA"};
        database.SetDefaultTransaction(&transaction);
        database.Open();
        TIBQuery query;
        query.Database = &database;
        query.Transaction = &transaction;
        query.SetSQLText("select * from B");
        query.Open();
        // FieldByName is looked up anew for every field on every row, and that lookup is part of
        // what is timed.
        for (query.First(); !query.Eof(); query.Next()) {
            sum += query.FieldByName("ID")->AsLargeInt() + query.FieldByName("N")->AsInteger();
            sum += query.FieldByName("A")->AsString().size() + query.FieldByName("B")->AsString().size();
            // Every value read feeds sum so none of the reads is unused; isValid() adds 1 per row.
            sum += query.FieldByName("T1")->AsDateTime().time().second() + query.FieldByName("T2")->AsDateTime().isValid();
            ++count;
        }
        query.Close();
        database.Close();
    }
    const qint64 ourMs = timer.elapsed();
    ShutdownFirebird();

    std::printf("rows %d, isql-fb %lld ms, open + walk %lld ms, ratio %.2f (target <= 2)\n", count,
                static_cast<long long>(isqlMs), static_cast<long long>(ourMs), double(ourMs) / double(qMax<qint64>(1, isqlMs)));
    // The exit code depends only on the row count and the sum; the ratio is printed but not
    // enforced.
    if (count != rows || sum <= 0) {
        std::printf("FAILED: wrong rows\n");
        return 1;
    }
    return 0;
}
