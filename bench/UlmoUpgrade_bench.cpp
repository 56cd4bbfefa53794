// Applies 20 upgrade files of 50 statements each (a table, an index, inserts) through Ulmo's upgrade
// command to a copy of the built main database, against isql-fb running the same statements as one
// script with a commit after each. The target: at most 1.5 times isql-fb's time.
#include "AppFolder.h"
#include "FrmUlmoMain.h"
#include "IBDatabase.h"
#include "MessageSink.h"
#include "UlmoFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const int FileCount = 20;
const int StatementsPerFile = 50;

// Builds the 50 statements of one file: a create table, a create index, then inserts until the
// list holds StatementsPerFile. The loop stops on list size, not row count, so file 3 gives BT3,
// BX3 and rows 0 to 47, which is the 48 rows the check later expects.
QStringList Statements(int file)
{
    QStringList statements{QStringLiteral("create table BT%1 (ID INTEGER, NAME VARCHAR(40));").arg(file),
                           QStringLiteral("create index BX%1 on BT%1 (ID);").arg(file)};
    for (int row = 0; statements.size() < StatementsPerFile; ++row)
        statements << QStringLiteral("insert into BT%1 values (%2, '第%2行');").arg(file).arg(row);
    return statements;
}

// Gives each side its own copy of the shipped database under folder/db, so both runs start from
// the same data. Returns false if the copy fails.
bool CopyDatabase(const QString &folder)
{
    QDir().mkpath(folder + "/db");
    return QFile::copy(QCoreApplication::applicationDirPath() + "/../shipped/db/QELV_DATA3.FDB",
                       folder + "/db/QELV_DATA3.FDB");
}

// Sends the script on stdin and waits with no timeout. Errors are merged into the returned text,
// which is how the caller spots "error" lines.
QString Isql(const QString &database, const QByteArray &script)
{
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start("isql-fb", {"-q", "-ch", "UTF8", "-user", "SYSDBA", database});
    isql.write(script);
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    return QString::fromUtf8(isql.readAll());
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform so the window can be built without a display, unless the caller
    // already chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir ulmoHome, isqlHome;
    if (!CopyDatabase(ulmoHome.path()) || !CopyDatabase(isqlHome.path())) {
        std::printf("the built database is missing\n");
        return 1;
    }
    QDir().mkpath(ulmoHome.filePath("Ulmo"));
    QByteArray script;
    for (int i = 1; i <= FileCount; ++i) {
        TUlmoFileContent content;
        // Versions rise by one per file, 4 through 23, so the final check expects max(VER) to
        // equal 3 + FileCount.
        content.Version = quint16(3 + i);
        content.SequenceNumber = quint32(i);
        content.DatabaseName = "QELV_DATA3";
        content.Description = QStringLiteral("bench %1").arg(i);
        const QStringList statements = Statements(i);
        content.Main.Text = statements.join("\r\n");
        QFile file(ulmoHome.filePath(QStringLiteral("Ulmo/%1.ZQUlmo").arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(WriteUlmoFile(content)) < 0)
            return 1;
        for (const QString &statement : statements)
            script += statement.toUtf8() + "\ncommit;\n";
    }

    SetProgramFolderForTest(ulmoHome.path());
    TRecordingMessageSink sink;
    SetMessageSink(&sink);
    QElapsedTimer timer;
    qint64 ulmoMs = 0;
    {
        TFrmUlmoMain window;
        timer.start();
        window.Button1Click();
        ulmoMs = timer.elapsed();
    }
    SetMessageSink(nullptr);
    // Firebird is shut down before the timed isql-fb run and before the check opens the Ulmo
    // side's database.
    ShutdownFirebird();

    timer.restart();
    const QString isqlOutput = Isql(isqlHome.filePath("db/QELV_DATA3.FDB"), script);
    const qint64 isqlMs = timer.elapsed();

    const QByteArray check = QStringLiteral("select 'V=' || max(VER) || '|' from PP_VER; select 'C=' || count(*) || '|' "
                                            "from BT%1;").arg(FileCount).toUtf8();
    const QString ulmoCheck = Isql(ulmoHome.filePath("db/QELV_DATA3.FDB"), check);
    const QString isqlCheck = Isql(isqlHome.filePath("db/QELV_DATA3.FDB"), check);
    // StatementsPerFile - 2 inserts land in the last table: 50 - 2 = 48, so the check looks for
    // "C=48|".
    const QString rows = QStringLiteral("C=%1|").arg(StatementsPerFile - 2);
    // The result counts as correct only if Ulmo showed its completion box, both databases hold the
    // rows and the version reached 23, and isql-fb printed no error.
    const bool correct = sink.BoxTexts().contains(QStringLiteral("完毕升级！")) &&
                         ulmoCheck.contains(QStringLiteral("V=%1|").arg(3 + FileCount)) && ulmoCheck.contains(rows) &&
                         isqlCheck.contains(rows) && !isqlOutput.contains("error", Qt::CaseInsensitive);
    // When isql-fb takes under a millisecond, the ratio is 0 and passes the 1.5 bar.
    const double ratio = isqlMs > 0 ? double(ulmoMs) / double(isqlMs) : 0.0;
    std::printf("%d files x %d statements: Ulmo %lld ms, isql-fb %lld ms, ratio %.2f (target <= 1.5), result %s\n",
                FileCount, StatementsPerFile, static_cast<long long>(ulmoMs), static_cast<long long>(isqlMs), ratio,
                correct ? "correct" : "WRONG");
    return correct && ratio <= 1.5 ? 0 : 1;
}
