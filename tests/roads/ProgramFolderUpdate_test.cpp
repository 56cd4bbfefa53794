#include "FrmViewExt_Letter2.h"
#include "Main.h"
#include "RoadProgram.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>
#include <sys/stat.h>

// A user's program folder meets a newer build: the build's own step for the program folder (the one
// db/CMakeLists.txt runs at every build) leaves every file of it as it was, and the program's start
// brings the database up to the tree's schema, keeping every row.

namespace {

// What a file is: its bytes and the inode and change time that a rewrite in place or a
// replacement would change even with the same bytes.
QMap<QString, QString> FolderState(const QString &folder)
{
    QMap<QString, QString> state;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            ADD_FAILURE() << "cannot stat " << path.toStdString();
            continue;
        }
        QString text = QStringLiteral("inode %1 changed %2.%3 size %4")
                           .arg(info.st_ino)
                           .arg(info.st_ctim.tv_sec)
                           .arg(info.st_ctim.tv_nsec)
                           .arg(info.st_size);
        if (S_ISREG(info.st_mode)) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&file);
            text += QStringLiteral(" sha256 ") + QString::fromLatin1(hash.result().toHex());
        }
        state.insert(QDir(folder).relativeFilePath(path), text);
    }
    return state;
}

// The entries whose state differs, each with both states; empty when the folders are alike.
QString Differences(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList lines;
    QStringList names = before.keys() + after.keys();
    names.removeDuplicates();
    for (const QString &name : names)
        if (before.value(name) != after.value(name))
            lines << name + ": " + before.value(name, "absent") + " -> " + after.value(name, "absent");
    return lines.join('\n');
}

// The build's step for the program folder's data files, as db/CMakeLists.txt runs it, pointed at
// `folder`.
int RunDataFilesStep(const QString &folder, QByteArray *output)
{
    return RunProgram(qEnvironmentVariable("QELV_CMAKE"),
                      {"-DSHIPPED=" + ShippedFile("."), "-DFOLDER=" + folder, "-P",
                       SourceFolder() + "cmake/CopyMissingDataFiles.cmake"},
                      {}, output);
}

// Every row of the user's tables as isql-fb prints them, every column whole (texts of blobs too).
QString UsersRows(const QString &database)
{
    return RunIsql(database, "set list on;\nset blob all;\n"
                             "select * from PP_EXT_LETTER order by ID, VALUE_0;\n"
                             "select * from PP_CONFIG where CONFIGID <> 41 order by ID;\n"
                             "select * from PP_ITEMS order by ID;\n"
                             "select * from PP_PRINTHISTORY order by ID;\n");
}

QString Marker(const QString &database, int configId)
{
    const TIsqlRows rows = IsqlSelect(
        database, QStringLiteral("select CONFIG_IVALUE from PP_CONFIG where CONFIGID = %1").arg(configId));
    EXPECT_TRUE(rows.Ok) << rows.Output.toStdString();
    return rows.Column("CONFIG_IVALUE").join(',');
}

QString OpeningPlan(const QString &database)
{
    return RunIsql(database, "set planonly on;\n" + TFrmViewExt_Letter2::OpeningSql() + "\n");
}

} // namespace

TEST(Roads, AnUpdateKeepsTheUsersFolderAndTheStartAddsTheRecordNumberIndex)
{
    TRoadProgram program;
    const QString database = program.File("db/QELV_DATA3.FDB");
    // The folder as an earlier build made it: its database without the record-number index and
    // the marker of the step that adds it.
    RunIsql(database, "drop index PP_EXT_LETTER_ID_DESC;\ndelete from PP_CONFIG where CONFIGID = 41;\ncommit;\n");
    ASSERT_EQ(RecordNumberIndex(database), "");
    ASSERT_EQ(Marker(database, 41), "");
    ASSERT_TRUE(OpeningPlan(database).contains("SORT")) << OpeningPlan(database).toStdString();

    // What the user did with it: waybills, an option, a print record; the area file's
    // sorting-code data and files of the program's own.
    const QString rows = RunIsql(
        database,
        "set term ^;\n"
        "execute block as declare n integer = 1; begin\n"
        "  while (n <= 3000) do begin\n"
        "    insert into PP_EXT_LETTER (ID, ITYPE, APPID, STATUS, CREATEDATETIME, TITLE, VALUE_0, VALUE_4, VALUE_130)\n"
        "    values (:n, 1, 1, 0, dateadd(:n minute to timestamp '2026-01-01 08:00:00'), '快递单', '收件人' || :n,\n"
        "            '浙江省杭州市西湖区文三路' || :n || '号', 'YD' || (880000 + :n));\n"
        "    n = n + 1;\n"
        "  end\n"
        "end^\n"
        "set term ;^\n"
        "insert into PP_EXT_LETTER (ID, ITYPE, APPID, VALUE_0, MEMO) values (3001, 1, 1, null, 'ſ K Ⅺ \"引号\"');\n"
        "update PP_CONFIG set CONFIG_IVALUE = 15 where CONFIGID = 2;\n"
        "insert into PP_PRINTHISTORY (ID, INNERID, TITLE, PRINTDATA, ISGZIP, CREATEDATE)\n"
        "values (1, 'A1', '快递单', 'eJzLSM3JyQcABiwCFQ==', 1, timestamp '2026-01-02 09:00:00');\n"
        "commit;\n");
    ASSERT_FALSE(rows.contains("Statement failed")) << rows.toStdString();
    QFile area(program.File("Area/LetterArea.QelvAddr"));
    ASSERT_TRUE(area.open(QIODevice::Append));
    area.write(QByteArray(64, 'A'));
    area.close();
    // A site's own start document: every template it saves carries the attribute.
    QFile start(program.File("qelv.xml"));
    ASSERT_TRUE(start.open(QIODevice::ReadOnly));
    QByteArray startText = start.readAll();
    start.close();
    ASSERT_TRUE(startText.contains("<Root "));
    startText.replace("<Root ", "<Root Site=\"HQ\" ");
    ASSERT_TRUE(start.open(QIODevice::WriteOnly | QIODevice::Truncate));
    start.write(startText);
    start.close();
    for (const char *file : {"print/earlier.pdf", "log/earlier.log", "LastPrintInfo.dat", "GoodsListPrn.ini"}) {
        QDir().mkpath(QFileInfo(program.File(file)).path());
        QFile written(program.File(file));
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(file);
    }
    const QString before = UsersRows(database);
    ASSERT_TRUE(before.contains("YD883000")) << before.left(2000).toStdString();
    const QMap<QString, QString> state = FolderState(program.Folder());

    // A pull and a build: the build's step runs over the folder, twice as a rebuild would.
    for (int build = 1; build <= 2; ++build) {
        QByteArray output;
        ASSERT_EQ(RunDataFilesStep(program.Folder(), &output), 0) << output.constData();
        EXPECT_FALSE(output.contains("Making")) << output.constData();
        EXPECT_EQ(Differences(state, FolderState(program.Folder())), "") << "build " << build << ": " << output.constData();
    }

    // The program opens it as the user starts it, and its start adds the index.
    ASSERT_TRUE(program.Start());
    program.Close();
    EXPECT_EQ(RecordNumberIndex(database), "PP_EXT_LETTER 1 ID");
    EXPECT_EQ(Marker(database, 41), "1");
    const QString plan = OpeningPlan(database);
    EXPECT_TRUE(plan.contains("ORDER PP_EXT_LETTER_ID_DESC")) << plan.toStdString();
    EXPECT_FALSE(plan.contains("SORT")) << plan.toStdString();
    EXPECT_EQ(UsersRows(database), before);
}

// A folder without data files gets them as the build ships them (the database with every step
// done); one that lacks a single file gets that file, and the others stay as they are.
TEST(Roads, TheBuildMakesOnlyTheDataFilesAFolderLacks)
{
    QTemporaryDir folder;
    const QString path = folder.path() + '/';
    QByteArray output;
    ASSERT_EQ(RunDataFilesStep(path, &output), 0) << output.constData();
    EXPECT_EQ(FolderState(path).keys(), QStringList({"Area", "Area/LetterArea.QelvAddr", "db", "db/QELV_AREA.FDB",
                                                     "db/QELV_DATA3.FDB", "qelv.xml"}));
    for (const char *file : {"db/QELV_DATA3.FDB", "db/QELV_AREA.FDB", "Area/LetterArea.QelvAddr", "qelv.xml"}) {
        QFile made(path + file), shipped(ShippedFile(file));
        ASSERT_TRUE(made.open(QIODevice::ReadOnly) && shipped.open(QIODevice::ReadOnly)) << file;
        EXPECT_TRUE(made.readAll() == shipped.readAll()) << file;
    }
    EXPECT_EQ(RecordNumberIndex(path + "db/QELV_DATA3.FDB"), "PP_EXT_LETTER 1 ID");
    EXPECT_EQ(Marker(path + "db/QELV_DATA3.FDB", 41), "1");

    RunIsql(path + "db/QELV_DATA3.FDB", "update PP_CONFIG set CONFIG_IVALUE = 15 where CONFIGID = 2;\ncommit;\n");
    ASSERT_TRUE(QFile::remove(path + "db/QELV_AREA.FDB"));
    // A broken link under a name is the user's as well.
    ASSERT_TRUE(QFile::remove(path + "Area/LetterArea.QelvAddr"));
    ASSERT_TRUE(QFile::link(path + "Area/elsewhere.QelvAddr", path + "Area/LetterArea.QelvAddr"));
    QMap<QString, QString> state = FolderState(path);
    ASSERT_EQ(RunDataFilesStep(path, &output), 0) << output.constData();
    QMap<QString, QString> after = FolderState(path);
    ASSERT_TRUE(after.contains("db/QELV_AREA.FDB"));
    after.remove("db/QELV_AREA.FDB");
    // The folder db/ changed by the new file; every file that was there is as it was.
    state.remove("db");
    after.remove("db");
    EXPECT_EQ(Differences(state, after), "");
    EXPECT_EQ(Marker(path + "db/QELV_DATA3.FDB", 2), "15");
}
