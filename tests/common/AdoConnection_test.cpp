/*
 * Tests for the connection layer that reads workbooks, CSV sheets and ODBC sources through Jet- or
 * MSDASQL-style connection strings. ParseAdoConnectionString sorts a string into a workbook, an
 * ODBC source or a refusal, and MaskConnectionPasswords hides password values in it. A
 * TAdoConnection gets a ConnectionString and is then opened. A TAdoQuery is pointed at that
 * connection through Connection, given a single select in SqlText and opened; every refusal or
 * failure is thrown as EDatabaseError. The helpers build a Jet string for a file, write CSV text
 * and read it back through a query, and flatten a data set into "|"-joined rows.
 */
#include "AdoConnection.h"
#include "CsvDataSet.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString Fixture(const QString &name)
{
    // Fixtures live under the source tree's tests/data/databind folder, so the tests read the same
    // files wherever the build runs.
    return SourceFolder() + QStringLiteral("tests/data/databind/") + name;
}

QString JetString(const QString &file)
{
    // Excel 8.0 with HDR=YES and IMEX=1, as saved by the Windows program; the parse takes Data
    // Source as the workbook path, so a .csv path opens as one sheet named after the file
    // ("sheet$" below).
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=%1; Extended Properties=\"Excel 8.0;HDR=YES;IMEX=1\";"
                          "Persist Security Info=False").arg(file);
}

QStringList Rows(TDataSet &dataSet)
{
    // Walks from First to Eof, so the data set's cursor ends past the last row; each field's
    // AsString is joined by "|", so a null cell shows as an empty gap ("王五|1234567|z|||" ends with
    // three).
    QStringList rows;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        QStringList cells;
        for (int f = 0; f < dataSet.FieldCount(); ++f)
            cells << dataSet.Fields(f)->AsString();
        rows << cells.join(u'|');
    }
    return rows;
}

// A query over "sheet.csv" of the folder holding the text; the query's fields and rows, or the
// message it was refused with.
struct TSheetRead {
    QStringList Fields;
    QStringList Rows;   // when there are a few
    // RecordCount of the opened query; it is set even when Rows is left empty.
    int Count = 0;
    // The message of the EDatabaseError thrown by query.Open; the other fields then keep their
    // defaults (no fields, no rows, count 0).
    QString Error;
};

TSheetRead ReadCsvSheet(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("sheet.csv"));
    QFile file(path);
    // Truncate makes each call replace the previous text, so one temporary folder serves every
    // case in a test.
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    TAdoConnection connection;
    connection.ConnectionString = JetString(path);
    // Only the query's open is caught: a connection that fails to open throws out of the helper
    // and fails the test.
    connection.Open();
    TAdoQuery query;
    query.Connection = &connection;
    query.SqlText = QStringLiteral("select * from [sheet$]");
    TSheetRead read;
    try {
        query.Open();
    } catch (const EDatabaseError &error) {
        read.Error = error.Message();
        return read;
    }
    read.Fields = query.FieldNames();
    read.Count = query.RecordCount();
    // Rows are walked only for small reads, so the 65,536-row and 100,000-row sheets are counted
    // without being joined into strings.
    if (read.Count < 100)
        read.Rows = Rows(query);
    return read;
}

} // namespace

TEST(AdoConnection, ConnectionStringsChooseWorkbookOdbcOrRefusal)
{
    struct TCase {
        const char *text;
        TAdoConnectionParts::TKind kind;
        const char *detail;   // workbook path, ODBC string or a part of the refusal
    } cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0; Data Source=/d/a b.xls; Extended Properties=\"Excel 5.0;HDR=YES;IMEX=1\";Persist Security Info=False",
         TAdoConnectionParts::Workbook, "/d/a b.xls"},
        {"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=Excel Files;DBQ=/d/x.xlsx;DefaultDir=/d;DriverId=790;MaxBufferSize=2048;PageTimeout=5;\"",
         TAdoConnectionParts::Workbook, "/d/x.xlsx"},
        {"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DBQ=/d/y.xls;/d;Driver={Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)};DriverId=1046;FIL=excel 12.0;FILEDSN=/p/dsn/y.xls.dsn;ReadOnly=1;UID=admin;\"",
         TAdoConnectionParts::Workbook, "/d/y.xls"},
        {"Provider=MSDASQL.1;Extended Properties=\"DSN=shop;User ID=u1;Password=secret\"", TAdoConnectionParts::Odbc, "DSN=shop"},
        {"DSN=shop;Database=main", TAdoConnectionParts::Odbc, "DSN=shop;Database=main"},
        {"Driver={SQLite3};Database=/t/a.db", TAdoConnectionParts::Odbc, "Driver={SQLite3};Database=/t/a.db"},
        {"Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa", TAdoConnectionParts::Refused, "SQLOLEDB.1"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.mdb;Persist Security Info=False", TAdoConnectionParts::Refused,
         "Microsoft.Jet.OLEDB.4.0"},
        {"Provider=MSDAORA.1;Persist Security Info=False", TAdoConnectionParts::Refused, "MSDAORA.1"},
    };
    for (const TCase &c : cases) {
        // Jet with an .xls Data Source, or MSDASQL with a DBQ path (even beside DSN=Excel Files),
        // is a workbook. Other MSDASQL strings give their extended properties as the ODBC string.
        // A bare DSN= or Driver= string passes whole. Any other provider, or Jet on an .mdb, is
        // refused.
        const TAdoConnectionParts parts = ParseAdoConnectionString(QString::fromUtf8(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parts.Kind, c.kind);
        const QString detail = QString::fromUtf8(c.detail);
        if (c.kind == TAdoConnectionParts::Workbook)
            EXPECT_EQ(parts.WorkbookPath, detail);
        else if (c.kind == TAdoConnectionParts::Odbc)
            EXPECT_EQ(parts.OdbcString, detail);
        else
            EXPECT_EQ(parts.Error, QStringLiteral("无法使用此数据库连接参数(不支持的Provider: ") + detail
                                       + QStringLiteral(")，请配置ODBC数据源，并填写 DSN=数据源名称"));
    }
    // User ID and Password inside the extended properties are lifted into UserName and Password;
    // the trailing ";" check shows that the password text is not left in the ODBC string.
    const TAdoConnectionParts odbc = ParseAdoConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DSN=shop;User ID=u1;Password=se;\""));
    EXPECT_EQ(odbc.UserName, QStringLiteral("u1"));
    EXPECT_EQ(odbc.Password, QStringLiteral("se"));
    EXPECT_FALSE(odbc.OdbcString.contains(QStringLiteral("se;")));
}

// Every password shows as "******" whole, however the parse reads its value; the rest stays.
TEST(AdoConnection, PasswordsAreMasked)
{
    static const struct {
        const char *Text;
        const char *Shown;
        const char *Rule;
    } rows[] = {
        {"DSN=a;Password=top;UID=x", "DSN=a;Password=******;UID=x", "a plain value"},
        {"Provider=MSDASQL.1;Extended Properties=\"DSN=a;pwd = s3\"", "Provider=MSDASQL.1;Extended Properties=\"DSN=a;pwd = ******\"",
         "nested in the extended properties"},
        {"Password=;DSN=a", "Password=******;DSN=a", "an empty value"},
        {"DSN=a;Pwd=\"se;cret\";UID=x", "DSN=a;Pwd=\"******\";UID=x", "a quoted value holding \";\""},
        {"DSN=a;Pwd='se;cret'", "DSN=a;Pwd='******'", "a value in single quotes holding \";\""},
        {"DSN=a;PWD=ab\"cd;UID=x", "DSN=a;PWD=******;UID=x", "a quote inside a plain value"},
        {"DSN=a;PWD={x;y};UID=x", "DSN=a;PWD=******;UID=x", "a value in braces"},
        {"Provider=MSDASQL;Extended Properties='PWD=s'", "Provider=MSDASQL;Extended Properties='PWD=******'",
         "nested in single quotes"},
        {"Driver={X;PWD=s};DSN=a", "Driver={X;PWD=******};DSN=a", "nested in braces"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=x;Data Source=a.mdb",
         "Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=******;Data Source=a.mdb", "a database password"},
        {"Password;DSN=a", "Password;DSN=a", "a part without \"=\""},
    };
    // Each row pairs a string with its masked form; the keys Password, pwd, PWD and "Jet
    // OLEDB:Database Password" are all masked whatever their case, including inside quotes and
    // braces.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Rule);
        const QString text = QString::fromUtf8(row.Text);
        const QString shown = MaskConnectionPasswords(text);
        EXPECT_EQ(shown.toStdString(), row.Shown);
        const TAdoConnectionParts parts = ParseAdoConnectionString(text);
        // Where the parse finds a password, it must find "******" in the masked text too, so
        // masking and parsing agree on where a value begins and ends. The last row, with no "=",
        // has neither a password nor a change.
        if (!parts.Password.isEmpty()) {
            EXPECT_EQ(ParseAdoConnectionString(shown).Password, QStringLiteral("******"));
        }
    }
}

TEST(AdoConnection, WorkbookTablesAndRowsFollowJet)
{
    // Both formats must give the same sheets, fields and rows. A sheet name gets "$" and is put in
    // single quotes when it holds a space, and blank header cells take F<column> (F3, F6).
    for (const char *file : {"sources.xls", "sources.xlsx"}) {
        SCOPED_TRACE(file);
        TAdoConnection connection;
        connection.ConnectionString = JetString(Fixture(QString::fromUtf8(file)));
        connection.Open();
        ASSERT_TRUE(connection.Connected());
        EXPECT_EQ(connection.GetTableNames(),
                  QStringList({QStringLiteral("Sheet1$"), QStringLiteral("订单$"), QStringLiteral("'My Sheet$'")}));

        TAdoQuery query;
        query.Connection = &connection;
        // The table alias and the doubled space must still be taken as a select of one listed
        // sheet.
        query.SqlText = QStringLiteral("select  a.* from [Sheet1$] a");
        query.Open();
        EXPECT_EQ(query.FieldNames(), QStringList({QStringLiteral("姓名"), QStringLiteral("数量"), QStringLiteral("F3"),
                                                   QStringLiteral("日期"), QStringLiteral("单号"), QStringLiteral("F6")}));
        // The expected rows keep the long digit string and "000123" as text, give dates as
        // yyyy-MM-dd, and leave missing cells empty.
        EXPECT_EQ(Rows(query), QStringList({QStringLiteral("张三|3|x|2024-01-31|123456789012345678|"),
                                            QStringLiteral("李四|2.5||1999-12-31|000123|"),
                                            QStringLiteral("王五|1234567|z|||"),
                                            QStringLiteral("|||||第六列")}));
        // Workbook queries are read-only.
        EXPECT_FALSE(query.CanModify());
        query.Close();

        query.SqlText = QStringLiteral("select * from ['My Sheet$']");
        query.Open();
        EXPECT_EQ(Rows(query), QStringList({QStringLiteral("1")}));
        query.Close();

        query.SqlText = QStringLiteral("select * from [Nope$]");
        EXPECT_THROW(query.Open(), EDatabaseError);
        // A second statement after ";" is refused like an unknown sheet, before anything reaches
        // the reader.
        query.SqlText = QStringLiteral("select * from [Sheet1$]; drop table x");
        EXPECT_THROW(query.Open(), EDatabaseError);
    }
}

TEST(AdoConnection, MissingAndCorruptWorkbooksFailToConnect)
{
    // A corrupt file and an absent one both throw on Open and leave the connection closed.
    for (const QString &file : {Fixture(QStringLiteral("broken.xls")), Fixture(QStringLiteral("missing.xls"))}) {
        TAdoConnection connection;
        connection.ConnectionString = JetString(file);
        EXPECT_THROW(connection.Open(), EDatabaseError);
        EXPECT_FALSE(connection.Connected());
    }
    TAdoConnection refused;
    refused.ConnectionString = QStringLiteral("Provider=SQLOLEDB.1;User ID=sa");
    try {
        refused.Open();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("不支持的Provider: SQLOLEDB.1")));
    }
}

// A real ODBC driver (SQLite's) behind a DSN of a temporary odbc.ini.
TEST(AdoConnection, OdbcTableReadsThroughDsn)
{
    // Skipped unless Qt's ODBC plugin and the SQLite ODBC driver at this Debian-style path are
    // present.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")) || !QFile::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so")))
        GTEST_SKIP() << "no ODBC driver";
    KeepOdbcInstallerLoaded();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("shop.db"));
    QFile ini(dir.filePath(QStringLiteral("odbc.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[shop]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\nDatabase=%1\n").arg(db).toUtf8());
    ini.close();
    QFile inst(dir.filePath(QStringLiteral("odbcinst.ini")));
    ASSERT_TRUE(inst.open(QIODevice::WriteOnly));
    inst.close();
    // unixODBC reads the driver list (empty here) from the ODBCSYSINI folder and the DSNs from the
    // ODBCINI file, so the "shop" DSN exists only for this test.
    qputenv("ODBCSYSINI", dir.path().toUtf8());
    qputenv("ODBCINI", ini.fileName().toUtf8());
    {
        // A separate Qt connection creates the table and rows. It is closed, and its QSqlDatabase
        // handle leaves scope before removeDatabase, so Qt's warning about a connection still in
        // use is avoided.
        QSqlDatabase setup = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("setup"));
        setup.setDatabaseName(QStringLiteral("shop"));
        ASSERT_TRUE(setup.open());
        QSqlQuery q(setup);
        ASSERT_TRUE(q.exec(QStringLiteral("create table orders (name text, addr text)")));
        // The doubled quote stores O'Brien, and the null address reads back as an empty cell.
        ASSERT_TRUE(q.exec(QStringLiteral("insert into orders values ('张三', '北京'), ('O''Brien', null)")));
        setup.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));

    TAdoConnection connection;
    connection.ConnectionString = QStringLiteral("Provider=MSDASQL.1;Persist Security Info=True;User ID=u;"
                                                 "Extended Properties=\"DSN=shop;Password=secret\"");
    connection.Open();
    EXPECT_TRUE(connection.GetTableNames().contains(QStringLiteral("orders")));
    TAdoQuery query;
    query.Connection = &connection;
    // Upper case and a trailing space still match the listed table "orders".
    query.SqlText = QStringLiteral("select * from ORDERS ");
    query.Open();
    EXPECT_EQ(query.FieldNames(), QStringList({QStringLiteral("name"), QStringLiteral("addr")}));
    EXPECT_EQ(Rows(query), QStringList({QStringLiteral("张三|北京"), QStringLiteral("O'Brien|")}));
    query.Close();
    // A name that is not a listed table never reaches the driver.
    query.SqlText = QStringLiteral("select * from orders;delete");
    EXPECT_THROW(query.Open(), EDatabaseError);
    // A well-formed select of a table the DSN does not list is refused as well.
    query.SqlText = QStringLiteral("select * from missing_table");
    EXPECT_THROW(query.Open(), EDatabaseError);
    connection.Close();

    TAdoConnection wrong;
    // The DSN does not exist, so Open fails. The error text must not repeat the password from the
    // connection string.
    wrong.ConnectionString = QStringLiteral("DSN=nosuch;Password=secret");
    try {
        wrong.Open();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_FALSE(e.Message().contains(QStringLiteral("secret")));
    }
    qunsetenv("ODBCSYSINI");
    qunsetenv("ODBCINI");
}

// Field names stay unique without case: a blank or repeated header cell is named F<column>, and
// that name goes on with "_<n>" when a cell already took it. Columns past the header take F<column>.
TEST(AdoConnection, SheetFieldNamesAreUnique)
{
    static const struct {
        const char *Text;
        const char *Fields;
    } cases[] = {
        {"F2,,x\n1,2,3\n", "F2|F2_1|x"},
        {"a,A,a\n1\n", "a|F2|F3"},
        {",F1\n1\n", "F1|F2"},
        {"x,,f2\n1\n", "x|F2|F3"},
        {"F3,,F3,\n1\n", "F3|F2|F3_1"},
        {"F2_1,,F2\n1\n", "F2_1|F2|F3"},
        {",F2,,F2_1\n1\n", "F1|F2|F3|F2_1"},
        {"a\n1,2,3\n", "a|F2|F3"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        // Trace of "F3,,F3,": column 1 keeps F3, blank column 2 becomes F2, and the repeat in
        // column 3 becomes F3_1. The trailing comma adds no column. "a,A,a" gives a|F2|F3, since
        // the names are compared without case.
        const TSheetRead read = ReadCsvSheet(dir, c.Text);
        EXPECT_EQ(read.Fields.join(u'|'), QString::fromUtf8(c.Fields)) << c.Text << read.Error.toStdString();
    }
    // A row shorter than the widest reads null past its cells.
    const TSheetRead shortRows = ReadCsvSheet(dir, "a,b,c\n1\n1,2,3\n");
    EXPECT_EQ(shortRows.Rows, QStringList({QStringLiteral("1||"), QStringLiteral("1|2|3")}));

    // 40,000 names, distinct and repeated, are named in linear time.
    QByteArray distinct, repeated;
    // Each header ends in ",", which adds no column. In the repeated header, column 7 keeps F7 and
    // every other column takes F<column>, with the seventh renamed F7_1, so all 40,000 names
    // differ.
    for (int k = 0; k < 40000; ++k) {
        distinct += "name" + QByteArray::number(k) + ',';
        repeated += "F7,";
    }
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &header : {distinct, repeated}) {
        const TSheetRead read = ReadCsvSheet(dir, header + "\n1\n");
        ASSERT_EQ(read.Fields.size(), 40000) << read.Error.toStdString();
        EXPECT_EQ(QSet<QString>(read.Fields.begin(), read.Fields.end()).size(), 40000);
    }
    // One bound over both reads: naming that compared each cell with all earlier names would take
    // about 800 million comparisons on the repeated header.
    EXPECT_LT(timer.elapsed(), 5000);
}

// A sheet is refused, with a message naming the limit, once its widest row by its rows spans more
// cells than the CSV reader takes, as the rows come: a first row of 10,000 cells over 100,000
// one-cell rows stops after a few hundred of them, whatever the rows still to come.
TEST(AdoConnection, SheetsPastTheCellLimitAreRefused)
{
    const QString limit = QStringLiteral("工作表的单元格超过 %1 个，无法读取").arg(TCsvDataSet::MaxCells);
    QTemporaryDir dir;
    QByteArray wide;
    for (int k = 0; k < 10000; ++k)
        wide += "H" + QByteArray::number(k) + ',';
    // 10,000 columns times a few hundred rows already passes the limit, so the read stops there
    // instead of loading all 100,000 rows.
    EXPECT_EQ(ReadCsvSheet(dir, wide + "\n" + QByteArray("1\n").repeated(100000)).Error, limit);
    // The widest row counts, not the header; at the limit the sheet opens.
    EXPECT_EQ(ReadCsvSheet(dir, "a\n" + QByteArray("1,").repeated(64) + "\n" + QByteArray("2\n").repeated(65536)).Error, limit);
    const TSheetRead atLimit = ReadCsvSheet(dir, "a\n" + QByteArray("1,").repeated(64) + "\n" + QByteArray("2\n").repeated(65535));
    EXPECT_EQ(atLimit.Error, QString());
    EXPECT_EQ(atLimit.Count, 65536);
}

// A row numbered past the last a sheet can have is not read, nor are the rows up to it walked.
TEST(AdoConnection, RowsPastTheLastSheetRowAreNotRead)
{
    TAdoConnection connection;
    // The fixture holds a cell in a row past the last row a sheet can have.
    connection.ConnectionString = JetString(Fixture(QStringLiteral("far-row.xlsx")));
    connection.Open();
    TAdoQuery query;
    query.Connection = &connection;
    query.SqlText = QStringLiteral("select * from [手工$]");
    QElapsedTimer timer;
    timer.start();
    // Opening within 2 s, with only the header "1" and no rows, shows that the far row is neither
    // read nor reached by walking the rows before it.
    query.Open();
    EXPECT_EQ(query.FieldNames(), QStringList({QStringLiteral("1")}));
    EXPECT_EQ(query.RecordCount(), 0);
    EXPECT_LT(timer.elapsed(), 2000);
}
