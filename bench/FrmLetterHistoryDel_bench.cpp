// Opens the stored-recipients window over 100,000 stored recipients, against isql-fb fetching the
// same select to /dev/null. The target: at most twice isql-fb's time.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/FrmLetterHistoryDel_bench
#include "AppFolder.h"
#include "DataSetModel.h"
#include "FireBirdDb.h"
#include "FrmDict.h"
#include "FrmLetterHistoryDel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("db"));
    const QString file = dir.filePath("db/QELV_DATA3.FDB");
    if (!QFile::copy(QCoreApplication::applicationDirPath() + "/../shipped/db/QELV_DATA3.FDB", file)) {
        std::printf("FAILED: the built main database is missing\n");
        return 1;
    }
    // Sets the program folder to the temporary folder, where the copy of the database sits under
    // db.
    SetProgramFolderForTest(dir.path());
    const int rows = 100000;
    OpenMainDatabase("db\\QELV_DATA3.FDB");
    // One execute block inserts every row inside the engine, all with iType 0. Row i gets "收件人 i"
    // and a CreateDateTime i seconds later, so the last row, 99999, is the newest.
    MainSqlScript->SetScriptText(QString(
        "SET TERM ^ ;\n"
        "execute block as declare i integer = 0; begin\n"
        "  while (i < %1) do begin\n"
        "    insert into PP_EXT_LETTER (Value_1, Value_2, Value_3, Value_4, Value_29, Value_30, ID, InnerID, AppId,\n"
        "      OpCode, PrintID, ExtId, iType, CreateDateTime, Status, Title, TitleId)\n"
        "    values ('收件公司 ' || :i, '收件人 ' || :i, '城市', '某省某市某区某街道 ' || :i || ' 号',\n"
        "      '0123456789abcdef0123456789abcdef', '模板', GEN_ID(GEN_PP_EXTDATA_ID, 1), UUID_TO_CHAR(GEN_UUID()),\n"
        "      29, -99, 0, 0, 0, dateadd(:i second to timestamp '2016-05-01 08:00:00'), 0, '模板', 0);\n"
        "    i = i + 1;\n"
        "  end\n"
        "end^\n"
        "SET TERM ; ^\n"
        "commit;\n").arg(rows));
    MainSqlScript->ExecuteScript();
    CloseMainDatabase();

    // ListSql takes iType as a parameter, which isql-fb cannot bind, so a literal 0 is put in its
    // place. This matches form.Kind = 0 below and the inserted rows.
    QString select = TFrm_Letter_HistoryDel::ListSql(0);
    select.replace("iType = ?", "iType = 0");
    QElapsedTimer timer;
    timer.start();
    QProcess isql;
    // The output is discarded, so isql-fb's time counts fetching, not a terminal's printing.
    isql.setStandardOutputFile(QProcess::nullDevice());
    isql.start("isql-fb", {"-q", "-ch", "UTF8", "-user", "SYSDBA", file});
    isql.write((select + ";\n").toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    const qint64 isqlMs = timer.elapsed();

    OpenMainDatabase("db\\QELV_DATA3.FDB");
    // The timer restarts after the open, so attaching the database is not part of the window's
    // time.
    timer.restart();
    int listed = 0;
    QString first;
    {
        TFrm_Letter_HistoryDel form;
        form.Kind = 0;
        form.OpenRecords();
        listed = form.DBGrid1->Model()->rowCount();
        // The first row must be the newest inserted, "收件人 99999", so this checks the list's order
        // as well as its count.
        first = form.DBGrid1->Model()->data(form.DBGrid1->Model()->index(0, 2)).toString();
    }
    const qint64 ourMs = timer.elapsed();
    CloseMainDatabase();
    ShutdownFirebird();
    SetProgramFolderForTest(QString());

    // The divisor is at least 1 ms, so a very fast isql-fb cannot cause a division by zero. For
    // example, 1200 ms against 600 ms prints a ratio of 2.00.
    std::printf("rows %d, isql-fb %lld ms, window open %lld ms, ratio %.2f (target <= 2)\n", listed,
                static_cast<long long>(isqlMs), static_cast<long long>(ourMs),
                double(ourMs) / double(qMax<qint64>(1, isqlMs)));
    // Only the rows decide the exit code; the ratio's target is printed but not enforced.
    if (listed != rows || first != QString("收件人 %1").arg(rows - 1)) {
        std::printf("FAILED: wrong rows (%s first)\n", qPrintable(first));
        return 1;
    }
    return 0;
}
