/*
 * Table-driven tests of the SQL text helpers: quoting and sanitising of values, date text, the
 * application log insert statement, rewriting of named and positional parameters (including
 * EXECUTE BLOCK headers), and splitting a script by its terminator. The last test looks fields up
 * by name in an in-memory dataset and formats a row as text, both straight from the dataset and
 * through a TDataSetModel bound to a QTableView.
 */
#include "DataSetModel.h"
#include "FireBirdDb.h"
#include "MemoryDataSet.h"

#include <QTableView>
#include <gtest/gtest.h>

TEST(SqlText, SqlSafeTextAndStripAndQuote)
{
    static const struct {
        const char *Text;
        bool Quote;
        const char *Expected;
    } cases[] = {
        {" a,b;c%d ", true, "'a，b；c％d'"},    // trimmed, full-width forms, quoted
        {"O'Brien", true, "'O''Brien'"},       // inner quotes doubled
        {" x , y ", false, "x ， y"},            // no quotes without the flag
    };
    // In the first case the comma, semicolon and percent sign become their full-width forms, the
    // outer blanks are trimmed and the text is wrapped in single quotes; the third case does the
    // same without quotes.
    for (const auto &c : cases)
        EXPECT_EQ(SqlSafeText(QString::fromUtf8(c.Text), c.Quote), QString::fromUtf8(c.Expected)) << c.Text;
    EXPECT_EQ(StripAndQuoteSql("a'b\"c{d}e/*f;g*/"), "'abcdefg*/'");
}

TEST(SqlText, DateToSqlText)
{
    // Months are written as English names and the day has no zero padding; a false flag or an
    // invalid QDate both give the fixed text 1900-January-01.
    EXPECT_EQ(DateToSqlText(true, QDate(2016, 5, 1)), "2016-May-1");
    EXPECT_EQ(DateToSqlText(true, QDate(2023, 12, 25)), "2023-December-25");
    EXPECT_EQ(DateToSqlText(false, QDate(2016, 5, 1)), "1900-January-01");
    EXPECT_EQ(DateToSqlText(true, QDate()), "1900-January-01");
}

TEST(SqlText, BuildAppLogSql)
{
    // The operator name and the message are trimmed and their inner single quotes doubled; the ID
    // comes from the GEN_PP_LOG generator and the time from current_timestamp on the server.
    EXPECT_EQ(BuildAppLogSql(29, 4, " ad'min ", " 测试 "),
              "insert into PP_LOG (ID, APPID, OPNAME, DT, IGROUP, MSG) values (Gen_Id(GEN_PP_LOG, 1), 29, "
              "'ad''min', current_timestamp, 4, '测试')");
    const QString m300(300, QChar(0x4E2D));
    // Length is counted in characters, not bytes, so 300 Chinese characters pass whole.
    EXPECT_TRUE(BuildAppLogSql(29, 4, "a", m300).endsWith(", 4, '" + m300 + "')"));
    const QString m600 = QString(512, 'x') + QString(88, 'y');
    // A 600-character message keeps its first 512 characters followed by "...".
    EXPECT_TRUE(BuildAppLogSql(29, 4, "a", m600).endsWith(", 4, '" + QString(512, 'x') + "...')"));
    // Exactly 512 characters is not cut and gets no ellipsis.
    EXPECT_TRUE(BuildAppLogSql(29, 4, "a", QString(512, 'x')).endsWith(QString(512, 'x') + "')"));
}

// ":Name" and "?" become bound positions; strings, quoted names and comments stay as written.
TEST(SqlText, ParameterText)
{
    QStringList names;
    // The ':x' inside single quotes, "a:b" inside double quotes and ":c" in the line comment are
    // left alone; :A, ? and :a each become ?, and the trailing semicolon is dropped.
    EXPECT_EQ(PrepareParameterText("select ':x', \"a:b\" from T -- :c\n where A = :A and B = ? or C = :a;", names),
              "select ':x', \"a:b\" from T -- :c\n where A = ? and B = ? or C = ?");
    // There is one name per placeholder, in order; an empty name stands for a bare "?", and names
    // keep their case, so A and a are listed apart.
    EXPECT_EQ(names, QStringList({"A", "", "a"}));
}

// An EXECUTE BLOCK takes parameters in its header only (after white space, in any case); text that
// merely starts alike is an ordinary statement.
TEST(SqlText, ExecuteBlockParameters)
{
    const struct {
        const char *Sql;
        const char *Prepared;
        QStringList Names;
    } cases[] = {
        {"execute block (a int = :A) as begin x = :a; end", "execute block (a int = ?) as begin x = :a; end", {"A"}},
        {" \n\tEXECUTE\n  Block(a int = :A) as begin x = :a; end", " \n\tEXECUTE\n  Block(a int = ?) as begin x = :a; end", {"A"}},
        {"execute blocks (a int = :A) as begin x = :a; end", "execute blocks (a int = ?) as begin x = ?; end", {"A", "a"}},
        {"executeblock (a int = :A) as begin x = :a; end", "executeblock (a int = ?) as begin x = ?; end", {"A", "a"}},
        {"execute block_1 (a int = :A) as x = :a", "execute block_1 (a int = ?) as x = ?", {"A", "a"}},
    };
    // In a true EXECUTE BLOCK only the header's :A becomes ?, and the body's :a stays; when the
    // keyword is misspelled or runs into another word, both are replaced as in any statement.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Sql);
        QStringList names;
        EXPECT_EQ(PrepareParameterText(QString::fromUtf8(test.Sql), names), QString::fromUtf8(test.Prepared));
        EXPECT_EQ(names, test.Names);
    }
}

TEST(SqlText, ScriptSplitter)
{
    // The block comment and the line comment hide their semicolons, the ';' inside the string
    // literal does not end a statement, and the two SET TERM lines switch the terminator to ^ and
    // back without being returned themselves.
    const auto statements = TIBScript::Split(
        "/* head; */ create table T (A varchar(5)); -- note; here\n"
        "insert into T values ('a;b');\n"
        "SET TERM ^ ;\n"
        "create procedure P as begin insert into T values ('x'); end^\n"
        "SET TERM ; ^\n"
        "commit;");
    // Four statements remain (create table, insert, create procedure and commit), each without its
    // terminator.
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0].Text, "create table T (A varchar(5))");
    EXPECT_EQ(statements[1].Text, "insert into T values ('a;b')");
    // Line counts from zero: the insert starts on the second line of the script.
    EXPECT_EQ(statements[1].Line, 1);
    // Under the ^ terminator, the semicolons inside the procedure body stay part of its text.
    EXPECT_EQ(statements[2].Text, "create procedure P as begin insert into T values ('x'); end");
    EXPECT_EQ(statements[3].Text, "commit");
}

TEST(SqlText, FieldLookupAndRowTexts)
{
    TMemoryDataSet data;
    // A closed dataset reports no fields.
    EXPECT_FALSE(DataSetHasField("A", &data, false)) << "closed";
    // A null dataset is accepted and has no rows.
    EXPECT_FALSE(DataSetHasRows(nullptr, false));
    data.FieldDefs().Add("User Name", ftWideString, 10);
    data.FieldDefs().Add("AGE", ftInteger);
    data.Open();
    // For an open but empty dataset, the check with false reports rows and the check with true
    // does not.
    EXPECT_TRUE(DataSetHasRows(&data, false));
    EXPECT_FALSE(DataSetHasRows(&data, true));
    data.AppendRecord({"张三", 30});

    static const struct {
        const char *Name;
        bool IgnoreBlanks;
        bool Expected;
    } cases[] = {
        {"user name", false, true}, {"USERNAME", false, false}, {" username ", true, true},
        {"user name", true, false},     // the wanted name keeps its inner blank
        {"age", true, true},           {"AGE2", true, false},
    };
    // Names match without regard to case; with the blank-ignoring flag the field's blanks are
    // removed and the wanted name is only trimmed, so " username " finds "User Name" but "user
    // name" does not.
    for (const auto &c : cases)
        EXPECT_EQ(DataSetHasField(c.Name, &data, c.IgnoreBlanks), c.Expected) << c.Name << c.IgnoreBlanks;
    QString found;
    // FindFieldIgnoringSpaces returns the field's real name, with its blank, through the out
    // parameter.
    ASSERT_TRUE(FindFieldIgnoringSpaces("USERNAME", &data, found));
    EXPECT_EQ(found, "User Name");

    QString text = "行:";
    // RecordToText appends a blank and then each field's value to the prefix it is given.
    RecordToText(&data, text);
    EXPECT_EQ(text, "行: 张三 30");

    TDataSetModel model;
    model.SetDataSet(&data);
    QTableView view;
    model.BindView(&view);
    // Each entry gives the field name, title, visible flag, width and alignment; the first AGE
    // column is hidden, so its title " 年龄 " never appears.
    model.SetColumns({{"AGE", " 年龄 ", false, 40, Qt::AlignRight}, {"User Name", "姓名", true, 80, Qt::AlignLeft},
                      {"AGE", "岁数", true, 40, Qt::AlignRight}});
    QString lines;
    // Each shown column gives a line "title [value]" ended by CR LF.
    DbGridRowToText(&view, 0, lines);
    EXPECT_EQ(lines, "姓名 [张三]\r\n岁数 [30]\r\n");
    lines.clear();
    // With 2 the output starts at the third column, so only 岁数 is listed.
    DbGridRowToText(&view, 2, lines);
    EXPECT_EQ(lines, "岁数 [30]\r\n");
    EXPECT_EQ(BoolToSqlInt(true), 1);
}
