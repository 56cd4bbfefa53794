// The reference-table editors over large tables: opening the operation log over 100,000 log rows
// against isql-fb fetching the same select (target: at most twice its time), and moving between
// master rows of the counties editor over 3,000 counties (target: at most 200 ms per move).
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/ReferenceTables_bench
#include "BenchSupport.h"
#include "AppFolder.h"
#include "FireBirdDb.h"
#include "Frm_SingleTable_Edit.h"
#include "MainReferenceTables.h"
#include "MainSettings.h"
#include "MessageSink.h"
#include "WenkSqlDb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// 300 cities with 10 counties each give the 3,000 counties of the editor.
constexpr int LogRows = 100000;
constexpr int Cities = 300;
constexpr int CountiesPerCity = 10;

// Wall time of an isql-fb process that reads the select from stdin, with its output discarded. The
// time includes process start, and waitForFinished(-1) waits without a limit.
qint64 IsqlMs(const QString &file, const QString &select)
{
    QElapsedTimer timer;
    timer.start();
    QProcess isql;
    isql.setStandardOutputFile(QProcess::nullDevice());
    isql.start(QStringLiteral("isql-fb"), {"-q", "-ch", "UTF8", "-user", "SYSDBA", file});
    isql.write(select.toUtf8() + "\n");
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    return timer.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!StageProgramFolder(dir))
        return 1;
    const QString file = dir.filePath("db/QELV_DATA3.FDB");
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    {
        TMainSettings settings;
        settings.LoadSettings();
    }
    // Log rows with ids 1 to LogRows for app 29, 30 provinces, and counties numbered by city id ×
    // 100 + county number. For example, county 7 of city 12 gets id 1207; the move check divides
    // by 100 to get 12 back.
    MainSqlScript->SetScriptText(QStringLiteral(
        "SET TERM ^ ;\n"
        "execute block as declare i integer = 1; declare j integer; begin\n"
        "  while (i <= %1) do begin\n"
        "    insert into PP_LOG (ID, APPID, OPNAME, DT, IGROUP, MSG) values (:i, 29, 'admin',\n"
        "      dateadd(:i second to timestamp '2026-01-01 00:00:00'), 4, '删除历史记录 ' || :i);\n"
        "    i = i + 1;\n"
        "  end\n"
        "  i = 1;\n"
        "  while (i <= 30) do begin\n"
        "    insert into PROVINCE (ID, NAME) values (:i, '省' || :i);\n"
        "    i = i + 1;\n"
        "  end\n"
        "  i = 1;\n"
        "  while (i <= %2) do begin\n"
        "    insert into CITY (ID, NAME, PARAID) values (:i, '市' || :i, mod(:i, 30) + 1);\n"
        "    j = 1;\n"
        "    while (j <= %3) do begin\n"
        "      insert into COUNTY (ID, NAME, PARAID) values (:i * 100 + :j, '县' || :j, :i);\n"
        "      j = j + 1;\n"
        "    end\n"
        "    i = i + 1;\n"
        "  end\n"
        "end^\n"
        "SET TERM ; ^\n"
        "commit;\n").arg(LogRows).arg(Cities).arg(CountiesPerCity));
    MainSqlScript->ExecuteScript();
    // Closed while isql-fb runs on the file, and opened again afterwards.
    CloseMainDatabase();

    // Selects the app 29 rows inserted above, ordered by ID.
    const QString logSelect = QStringLiteral(
        "select abc.id , trim(abc.OPNAME) as \"OPNAME\" , abc.DT , trim(abc.MSG) as \"MSG\"  from PP_LOG  abc  "
        "where abc.appid = 29 order by  abc.ID  ;");
    const qint64 isqlLog = IsqlMs(file, logSelect);

    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    bool ok = true;
    TRecordingMessageSink sink;
    SetMessageSink(&sink);
    QElapsedTimer timer;
    qint64 openMs = 0;
    // Gets the dialog the log editor opens. The time elapsed at that point is the opening time,
    // and the form must hold all LogRows rows. It returns 0 as the dialog's result.
    sink.DialogHandler = [&](QDialog *dialog) {
        openMs = timer.elapsed();
        auto *form = qobject_cast<TSingleTable_Edit_Frm *>(dialog);
        ok = ok && form && form->MainData()->RecordCount() == LogRows;
        return 0;
    };
    timer.start();
    ShowOperationLog(nullptr);
    // qMax avoids a division by zero when isql-fb finishes in under a millisecond.
    std::printf("operation log, opening: isql-fb %lld ms, ours %lld ms, ratio %.2f (target <= 2)\n",
                static_cast<long long>(isqlLog), static_cast<long long>(openMs),
                double(openMs) / double(qMax<qint64>(1, isqlLog)));

    std::vector<qint64> moves;
    // 59 moves to the next city, each timed in microseconds. After each move the county rows must
    // number CountiesPerCity and belong to the new city.
    sink.DialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TSingleTable_Edit_Frm *>(dialog);
        ok = ok && form && form->RootData()->RecordCount() == Cities;
        for (int i = 1; form && i < 60; ++i) {
            timer.restart();
            form->RootData()->Next();
            moves.push_back(timer.nsecsElapsed() / 1000);
            // The rows shown are the counties of the new master row.
            ok = ok && form->MainData()->RecordCount() == CountiesPerCity &&
                 form->MainData()->FieldByName(QStringLiteral("id"))->AsLargeInt() / 100 ==
                     form->RootData()->FieldByName(QStringLiteral("id"))->AsLargeInt();
        }
        return 0;
    };
    EditCountyTable(nullptr);
    // Sorted, so the median is moves[29] of 59 and the worst is the last.
    std::sort(moves.begin(), moves.end());
    if (!moves.empty())
        std::printf("counties editor, moving to a master row: median %.2f ms, worst %.2f ms (target <= 200)\n",
                    double(moves[moves.size() / 2]) / 1000.0, double(moves.back()) / 1000.0);
    SetMessageSink(nullptr);
    CloseMainDatabase();
    SetProgramFolderForTest(QString());
    // Only wrong rows fail the run; the times are printed against their targets but not checked.
    if (!ok) {
        std::printf("FAILED: wrong rows\n");
        return 1;
    }
    return 0;
}
