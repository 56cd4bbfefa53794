#include "PrintFixture.h"

#include "HistoryStatementRunner.h"
#include "PrintRecords.h"
#include "StoredValues.h"

#include <stdexcept>

using HistoryWriterTest = PrintFixture;

namespace {

TDataStoreValue TypedValue(int type)
{
    TDataStoreValue value;
    value.ValueType = type;
    return value;
}

// How often a column of isql's list output holds the value.
int ListedCount(const QString &out, const QString &column, const QString &value)
{
    const QRegularExpression pattern(QStringLiteral("(^|\\n)%1 +%2\\s*(\\n|$)")
                                         .arg(QRegularExpression::escape(column), QRegularExpression::escape(value)));
    int count = 0;
    for (auto it = pattern.globalMatch(out); it.hasNext(); it.next())
        ++count;
    return count;
}

} // namespace

// Which values reach which column, and in what form.
TEST_F(HistoryWriterTest, CollectedValuesFollowTheColumnRules)
{
    AddText(2, QStringLiteral(" 张三 "));                       // recipient name, trimmed
    AddText(2, QStringLiteral("李四"));                         // same flag: only the first counts
    AddText(1, QStringLiteral("公司甲"));
    AddText(1001, QStringLiteral("公司乙"));                    // column 1 again: dropped
    AddText(95, QStringLiteral("12"));                          // text in a column of 90-129: dropped
    TDataStoreValue weight = TypedValue(svtInteger);
    weight.IntValue = 7;
    AddStored(1094, weight);                                    // column 94 (volume): integers are kept
    AddText(4, QString(310, QChar(u'路')));                     // cut at the column's 300
    AddText(22, QStringLiteral("a,b;c%"));                      // full-width replacements
    TDataStoreValue money = TypedValue(svtInt64);
    money.Int64Value = 125000;                                  // 12.5 yuan
    AddStored(1100, money);
    AddText(103, QStringLiteral("13800000000"));                // sender phone, column 18
    AddText(29, QStringLiteral("x"));                           // the key column is the writer's
    Page->Title = QStringLiteral("A'B 单");

    const TStoredValueTexts texts = Main->CollectStoredValues();
    struct Row {
        const char *column;
        QString value;
    };
    const Row rowsA[] = {
        {"Value_2", QStringLiteral("张三")},
        {"Value_1", QStringLiteral("公司甲")},
        {"Value_4", QString(300, QChar(u'路'))},
        {"Value_22", QStringLiteral("a，b；c％")},
        {"Value_18", QStringLiteral("13800000000")},
        {"Value_30", QStringLiteral("A'B 单")},
        {"Value_29", Md5LowerOfText(QStringLiteral(" 张三 ") + QString(310, QChar(u'路')))},
    };
    ASSERT_EQ(texts.ColumnsA.size(), std::size(rowsA)) << texts.ColumnsA.join(',').toStdString();
    for (size_t i = 0; i < std::size(rowsA); ++i) {
        EXPECT_EQ(texts.ColumnsA.value(qsizetype(i)), QLatin1String(rowsA[i].column));
        EXPECT_EQ(texts.ValuesA.value(qsizetype(i)).toString(), rowsA[i].value) << rowsA[i].column;
    }
    EXPECT_EQ(texts.ColumnsB, QStringList({"Value_94", "Value_100"}));
    EXPECT_EQ(texts.ValuesB, QVariantList({QStringLiteral("7"), QStringLiteral("12.50")}));
    EXPECT_EQ(texts.SenderColumns, QStringList({"Value_18", "Value_30", "Value_29"}));
    EXPECT_EQ(texts.SenderValues.value(2).toString(), Md5LowerOfText(QStringLiteral("13800000000")));
}

// The rows reach the database as typed, quotes included, and read back through isql-fb; the
// sender row holds only the sender values.
TEST_F(HistoryWriterTest, RowsAreStoredAsTyped)
{
    AddText(2, QStringLiteral("O'Brien"));
    AddText(101, QStringLiteral("寄件人;甲"));
    MaxStoreTextLen = 5;                                        // sender values cut to five
    Page->Title = QStringLiteral("A'B 单");
    Page->LinkPriceId = 42;
    ASSERT_TRUE(PrintOwn());
    const QString out = Isql("set list on;\n"
                             "select ITYPE, TITLE, TITLEID, VALUE_2, VALUE_16, VALUE_30, OPCODE, APPID from "
                             "PP_EXT_LETTER order by ITYPE;\n"
                             "select OPNAME, ISGZIP, TITLE from PP_PRINTHISTORY;\n");
    EXPECT_EQ(ListedCount(out, "TITLE", QStringLiteral("A'B 单")), 4) << out.toStdString();
    EXPECT_EQ(ListedCount(out, "VALUE_2", QStringLiteral("O'Brien")), 2) << out.toStdString();
    EXPECT_EQ(ListedCount(out, "VALUE_16", QStringLiteral("寄件人；甲")), 3) << out.toStdString();
    EXPECT_EQ(ListedCount(out, "TITLEID", QStringLiteral("42")), 3) << out.toStdString();
    EXPECT_EQ(ListedCount(out, "OPCODE", QStringLiteral("-99")), 3) << out.toStdString();
    EXPECT_EQ(ListedCount(out, "OPNAME", "admin"), 1) << out.toStdString();
    // The sender row: no recipient value, the sender value cut to five characters.
    const QStringList rows = out.split("ITYPE ");
    ASSERT_GE(rows.size(), 4);
    EXPECT_EQ(ListedCount(rows[3], "VALUE_2", "<null>"), 1) << rows[3].toStdString();
}

// A waybill row whose history row cannot be stored is not kept either, and the user is told;
// recording without printing then answers false.
TEST_F(HistoryWriterTest, WaybillAndHistoryRowStayTogether)
{
    AddText(2, QStringLiteral("张三"));
    ASSERT_TRUE(ExecSqlCommit("alter table PP_PRINTHISTORY drop LINKID"));
    TPrintControlDef control;
    control.BoOwnPrinter = true;
    control.BoPreview = true;
    control.BoRecordInPreview = true;
    EXPECT_FALSE(Print(control));
    EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 1"), 0);
    EXPECT_EQ(Count("PP_PRINTHISTORY"), 0);
    EXPECT_TRUE(Sink.BoxTexts().join('|').contains("保存打印记录错误\r\n")) << Sink.BoxTexts().join('|').toStdString();
}

// A print's rows wait for one commit: a row that fails is undone alone, the others are committed
// (what the transaction still held is thrown away before counting), and the user is told.
TEST_F(HistoryWriterTest, AFailedRowOfAPrintLeavesItsOtherRowsCommitted)
{
    AddText(2, QStringLiteral("张三"));
    AddText(101, QStringLiteral("李四"));
    ASSERT_TRUE(ExecSqlCommit("create exception REFUSED_ROW 'refused'"));
    for (const int refused : {0, 1, 2}) {
        SCOPED_TRACE(refused);
        ASSERT_TRUE(ExecSqlCommit("delete from PP_PRINTHISTORY"));
        ASSERT_TRUE(ExecSqlCommit("delete from PP_EXT_LETTER"));
        ASSERT_TRUE(ExecSqlCommit(QStringLiteral("recreate trigger REFUSE_ROW for PP_EXT_LETTER before insert as begin "
                                                 "if (new.ITYPE = %1) then exception REFUSED_ROW; end").arg(refused)));
        Sink.Requests.clear();
        EXPECT_TRUE(PrintOwn());
        if (MainTransaction->InTransaction())
            MainTransaction->Rollback();
        for (const int kind : {0, 1, 2})
            EXPECT_EQ(Count("PP_EXT_LETTER", QStringLiteral("ITYPE = %1").arg(kind)), kind == refused ? 0 : 1) << kind;
        EXPECT_EQ(Count("PP_PRINTHISTORY"), refused == 1 ? 0 : 1);
        EXPECT_TRUE(Sink.BoxTexts().join('|').contains("保存打印记录错误")) << Sink.BoxTexts().join('|').toStdString();
    }
}

// A page's rows go in with one commit, a new sender's row among them: a page for a new sender
// takes no more transactions of the database than a page for a known one.
TEST_F(HistoryWriterTest, ANewSenderRowGoesInWithThePagesOneCommit)
{
    TStubStoreControl *recipient = AddText(2, QStringLiteral("张三"));
    TStubStoreControl *sender = AddText(101, QStringLiteral("李四"));
    ASSERT_TRUE(PrintOwn());   // 李四 is known from here on
    TOtherAttachment other;
    const auto nextTransaction = [&] {
        return other.Column("select MON$NEXT_TRANSACTION from MON$DATABASE").value(0).toLongLong();
    };
    const auto transactionsOfAPage = [&](const QString &recipientName, const QString &senderName) {
        recipient->Design.Value.TextValue = recipientName;
        sender->Design.Value.TextValue = senderName;
        const qint64 before = nextTransaction();
        EXPECT_TRUE(PrintOwn());
        return nextTransaction() - before;
    };
    const qint64 known = transactionsOfAPage(QStringLiteral("王五"), QStringLiteral("李四"));
    const qint64 fresh = transactionsOfAPage(QStringLiteral("赵六"), QStringLiteral("钱七"));
    EXPECT_EQ(fresh, known);
    EXPECT_EQ(other.Column("select count(*) from PP_EXT_LETTER where ITYPE = 2"), QStringList{"2"});
    EXPECT_EQ(other.Column("select count(*) from PP_EXT_LETTER where ITYPE = 1"), QStringList{"3"});
    other.Close();
}

// A new sender's row whose commit the database refuses takes nothing with it: the waybill row and
// its history row, reported written, are committed as another attachment reads them, and the user
// is told of the sender row.
TEST_F(HistoryWriterTest, ASenderRowThatCannotCommitLeavesTheWaybillRowKept)
{
    AddText(2, QStringLiteral("张三"));
    AddText(101, QStringLiteral("李四"));
    ASSERT_TRUE(ExecSqlCommit("create exception REFUSED_COMMIT 'refused'"));
    ASSERT_TRUE(ExecSqlCommit("create trigger REFUSE_SENDER_COMMIT on transaction commit as begin "
                              "if (exists(select 1 from PP_EXT_LETTER where ITYPE = 2)) then exception REFUSED_COMMIT; end"));
    EXPECT_TRUE(PrintOwn());
    EXPECT_FALSE(MainTransaction->InTransaction());
    TOtherAttachment other;
    EXPECT_EQ(other.Column("select VALUE_2 from PP_EXT_LETTER where ITYPE = 1"), QStringList{QStringLiteral("张三")});
    EXPECT_EQ(other.Column("select count(*) from PP_PRINTHISTORY h join PP_EXT_LETTER l on h.LINKID = l.ID"),
              QStringList{"1"});
    EXPECT_EQ(other.Column("select count(*) from PP_EXT_LETTER where ITYPE = 0"), QStringList{"1"});
    EXPECT_EQ(other.Column("select count(*) from PP_EXT_LETTER where ITYPE = 2"), QStringList{"0"});
    other.Close();
    EXPECT_TRUE(Sink.BoxTexts().join('|').contains("保存打印记录错误")) << Sink.BoxTexts().join('|').toStdString();
}

// A waybill row that gets no id, or whose page record cannot be encoded, is undone on that way out
// too and the user is told: the print's other rows are committed as after a refused statement, and
// a later print's commit never saves a waybill row without its history row.
TEST_F(HistoryWriterTest, ARowWithoutIdOrRecordLeavesNothingForALaterCommit)
{
    TStubStoreControl *recipient = AddText(2, QString());
    struct Row {
        const char *Rule;
        std::function<void()> Break;
    };
    const Row rows[] = {
        {"no id for the waybill row", [] {
             ExtLetterIdSource = [calls = 0](const QString &generator) mutable {
                 return ++calls == 2 ? qint64(-1) : NextGeneratorValue(generator);
             };
         }},
        {"the page record cannot be encoded", [] {
             HistoryRecordEncoder = [](const QByteArray &, bool) -> QString { throw std::runtime_error("out of memory"); };
         }},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Rule);
        ASSERT_TRUE(ExecSqlCommit("delete from PP_PRINTHISTORY"));
        ASSERT_TRUE(ExecSqlCommit("delete from PP_EXT_LETTER"));
        ++index;
        recipient->Design.Value.TextValue = QStringLiteral("首单%1").arg(index);
        ASSERT_TRUE(PrintOwn());   // the sender row is there: a print's waybill row now commits its rows
        const QString failedName = QStringLiteral("失败%1").arg(index);
        recipient->Design.Value.TextValue = failedName;
        Sink.Requests.clear();
        row.Break();
        PrintOwn();
        EXPECT_FALSE(MainTransaction->InTransaction()) << "rows of the print wait for a later commit";
        ExtLetterIdSource = NextGeneratorValue;
        HistoryRecordEncoder = EncodeHistoryRecord;
        EXPECT_TRUE(Sink.BoxTexts().join('|').contains("保存打印记录错误")) << Sink.BoxTexts().join('|').toStdString();
        recipient->Design.Value.TextValue = QStringLiteral("成功%1").arg(index);
        ASSERT_TRUE(PrintOwn());
        EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 1"), 2);
        EXPECT_EQ(Count("PP_PRINTHISTORY"), 2);
        EXPECT_EQ(Count("PP_EXT_LETTER", QStringLiteral("ITYPE = 0 and VALUE_2 = '%1'").arg(failedName)), 1);
    }
}

// A recipient or new sender row whose savepoint cannot be set, or cannot be rolled back to after
// the row failed, is left out alone: the page's other rows are committed whole, the user is told
// once, and the writer answers true exactly when the waybill row and its history row are
// committed. A waybill row in without its history row and no savepoint to take it out alone is
// never committed. A savepoint is gone for real when the row's id source releases it.
TEST_F(HistoryWriterTest, ARowThatCannotBeUndoneAloneNeverTakesTheWaybillRow)
{
    AddText(2, QStringLiteral("张三"));
    AddText(101, QStringLiteral("李四"));
    Page->Title = QStringLiteral("运单");
    ASSERT_TRUE(ExecSqlCommit("create exception REFUSED_ROW 'refused'"));
    const auto releaseSavepoint = [] {
        TFireBirdQuery *query = NewQuery();
        const bool released = ExecSql(query, QStringLiteral("release savepoint EXT_LETTER_ROW"), false);
        FreeQuery(query);
        EXPECT_TRUE(released);
    };
    // The history writer's statements, the n-th savepoint of the page (1 recipient, 2 waybill,
    // 3 sender) refused, or the rollback to it raising.
    int savepoints = 0;
    int refusedSavepoint = 0;
    int raisingRollback = 0;
    SetHistoryStatementRunner([&](const QString &sql, const QVariantList &params) {
        if (sql.startsWith(QLatin1String("savepoint")) && ++savepoints == refusedSavepoint) {
            LastSqlError += QStringLiteral("\r\nsavepoint refused");
            return false;
        }
        if (sql.startsWith(QLatin1String("rollback to savepoint")) && savepoints == raisingRollback)
            throw std::runtime_error("connection lost");
        return ExecSql(KeptStatementQuery(sql), sql, false, params);
    });
    const QString historyText = QStringLiteral("history-text");
    enum { Recipient = 1, Waybill = 2, Sender = 4 };
    // Rows of the page are asked for ids in order: 1 recipient, 2 waybill, 3 sender, then on again
    // when the page's rows are written a second time.
    static const struct {
        const char *Rule;
        int RefusedSavepoint;   // the n-th savepoint statement refused
        int ReleasedAtId;       // the savepoint released when the n-th id is asked for...
        bool NoId;              // ...and no id given
        int RaisingAtId;        // the id source raising at the n-th id
        int RaisingRollback;    // the rollback to the n-th savepoint raising
        int RefusedKind;        // rows of this iType refused by a trigger
        bool HistoryFails;      // the page's history text fails once, its savepoint released
        int Kept;
    } rows[] = {
        {"the sender row's savepoint is refused", 3, 0, false, 0, 0, -1, false, Recipient | Waybill},
        {"the sender row is refused and its savepoint is gone", 0, 3, false, 0, 0, 2, false, Recipient | Waybill},
        {"the sender row raises and so does the rollback to its savepoint", 0, 0, false, 3, 3, -1, false,
         Recipient | Waybill},
        {"the recipient row's savepoint is refused", 1, 0, false, 0, 0, -1, false, Waybill | Sender},
        {"the recipient row gets no id and its savepoint is gone", 0, 1, true, 0, 0, -1, false, Waybill | Sender},
        {"the waybill row is in without its history row and its savepoint is gone", 0, 0, false, 0, 0, -1, true,
         Recipient | Sender},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Rule);
        ASSERT_TRUE(ExecSqlCommit("delete from PP_PRINTHISTORY"));
        ASSERT_TRUE(ExecSqlCommit("delete from PP_EXT_LETTER"));
        ASSERT_TRUE(ExecSqlCommit(QStringLiteral("recreate trigger REFUSE_ROW for PP_EXT_LETTER before insert as begin "
                                                 "if (new.ITYPE = %1) then exception REFUSED_ROW; end").arg(row.RefusedKind)));
        savepoints = 0;
        refusedSavepoint = row.RefusedSavepoint;
        raisingRollback = row.RaisingRollback;
        ExtLetterIdSource = [&row, &releaseSavepoint, calls = 0](const QString &generator) mutable -> qint64 {
            ++calls;
            if (calls == row.RaisingAtId)
                throw std::runtime_error("no id");
            if (calls == row.ReleasedAtId) {
                releaseSavepoint();
                if (row.NoId)
                    return -1;
            }
            return NextGeneratorValue(generator);
        };
        TPrintRecordRows records;
        records.Title = Page->Title;
        records.Stored = Main->CollectStoredValues();
        records.PrintData = [&row, &releaseSavepoint, &historyText, asked = 0]() mutable {
            if (row.HistoryFails && ++asked == 1) {
                releaseSavepoint();
                throw std::runtime_error("out of memory");
            }
            return historyText;
        };
        Sink.Requests.clear();
        const bool written = Main->WriteRecordRows(records);
        ExtLetterIdSource = NextGeneratorValue;
        EXPECT_EQ(written, bool(row.Kept & Waybill));
        EXPECT_FALSE(MainTransaction->InTransaction()) << "rows wait for a later commit";
        const QStringList boxes = Sink.BoxTexts();
        ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("保存打印记录错误\r\n"))) << boxes[0].toStdString();

        QStringList expected;
        if (row.Kept & Recipient)
            expected << QStringLiteral("0|张三|李四|运单");
        if (row.Kept & Waybill)
            expected << QStringLiteral("1|张三|李四|运单");
        if (row.Kept & Sender)
            expected << QStringLiteral("2|<null>|李四|运单");
        if (row.Kept & Waybill)
            expected << QStringLiteral("history %1 of waybill 1").arg(historyText);
        const QString out = Isql(QStringLiteral(
            "set heading off;\n"
            "select ITYPE || '|' || coalesce(VALUE_2, '<null>') || '|' || VALUE_16 || '|' || VALUE_30 from PP_EXT_LETTER "
            "order by ITYPE;\n"
            "select 'history ' || cast(h.PRINTDATA as varchar(40)) || ' of waybill ' || l.ITYPE from PP_PRINTHISTORY h left join PP_EXT_LETTER l "
            "on l.ID = h.LINKID;\n"));
        QStringList committed;
        for (const QString &line : out.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                committed << line.trimmed();
        EXPECT_EQ(committed, expected) << out.toStdString();
    }
    SetHistoryStatementRunner(nullptr);
}

// Switched-off records write no rows but still cache the picture and advance the serials.
TEST_F(HistoryWriterTest, NoRecordsStillCachesAndAdvances)
{
    TStubStoreControl *serial = AddText(2, QStringLiteral("张三"));
    BoNoPrintRecords = true;
    SetProgramTickCountForTest([] { return qint64(200000); });
    ASSERT_TRUE(PrintOwn());
    ASSERT_TRUE(PrintOwn());
    EXPECT_EQ(Count("PP_EXT_LETTER"), 0);
    EXPECT_EQ(Count("PP_PRINTHISTORY"), 0);
    EXPECT_EQ(Count("PP_PRINTDATACHACHE"), 1);
    EXPECT_EQ(serial->Design.Advanced, 2);
}
