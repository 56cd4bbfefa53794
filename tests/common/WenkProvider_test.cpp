/*
 * Tests how datasets talk to an external data provider through a table of function hooks. The
 * fixture points the hooks at static members of TFakeProvider. These members find the running
 * test's fake through a static slot, log every call, and answer each request by posting data-ready
 * and done events to the receiver the dataset registered. OpenThroughProvider and
 * ExecThroughProvider wait for those events, fetch a block built by TFetchResultBuilder, and read
 * it into fields and rows. The tests check call order, request arguments, value decoding,
 * ill-formed blocks, timeouts driven by a fake tick count, and answers that come late or from
 * another thread. SetUp must run before any dataset is made, because constructing one already
 * registers it.
 */
#include "WenkProvider.h"

#include "CodePage.h"
#include "FileLog.h"
#include "MemDataRoutines.h"
#include "ProgramClock.h"
#include "TestSupport.h"
#include "WenkSqlDb.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <cstring>
#include <gtest/gtest.h>
#include <deque>
#include <map>
#include <limits>
#include <thread>

namespace {

// A provider in the test: it records every call and answers a request as the test scripts it.
struct TFakeProvider {
    // One request as the hook received it. Sql is decoded from byteLength / 2 UTF-16 units, and
    // ByteLength is kept as passed so tests can check it. Id holds a copy of the 16 id bytes, so
    // it outlives the caller's buffer.
    struct TRequest {
        QString Sql;
        qint32 ByteLength;
        quint32 Rows, Flag, Reserved, UseDefaultDb;
        QByteArray Id;
    };
    // How the next request is answered. aRows posts data-ready only when rows == 1, then done.
    // aDoneOnly posts only done. aNothing posts nothing, so the wait runs out. aRowsLater posts
    // both events 30 ms later. aRowsFromThread posts both from Worker.
    enum TAnswer { aRows, aDoneOnly, aNothing, aRowsLater, aRowsFromThread };
    QStringList Calls;
    // Receiver for each 16-byte dataset id, added by Register and erased by Unregister; Request
    // looks its target up here.
    std::map<QByteArray, QObject *> Receivers;
    std::vector<TRequest> Requests;
    std::deque<TAnswer> Answers;                    // default aRows
    std::unique_ptr<TFetchResultBuilder> Result;    // handed out by fetch
    // When set, Fetch returns null even if a Result is installed.
    bool NilResult = false;
    // Started by an aRowsFromThread answer; TearDown joins it so it never outlives the test.
    std::thread Worker;

    // The hooks are plain function pointers with no context argument. The static members therefore
    // reach the current test's fake through this slot, which SetUp sets and TearDown clears.
    static TFakeProvider *&Current()
    {
        static TFakeProvider *current = nullptr;
        return current;
    }
    // Copying the 16 id bytes gives a map key that owns its data.
    static QByteArray Id(const quint8 *id) { return QByteArray(reinterpret_cast<const char *>(id), 16); }
    // postEvent takes ownership of the event and may be called from any thread, so timers and the
    // worker can both use this.
    static void Post(QObject *receiver, int type) { QCoreApplication::postEvent(receiver, new QEvent(QEvent::Type(type))); }

    static const void *Fetch(const quint8 *id)
    {
        TFakeProvider *p = Current();
        p->Calls << "fetch";
        Q_UNUSED(id);
        // Build is called on each fetch, so tests can check Consumed afterwards. With no builder
        // installed the fetch also yields null.
        return p->NilResult || !p->Result ? nullptr : p->Result->Build();
    }
    static void Register(TCustomWenkMemoryData *dataSet, QObject *receiver, const quint8 *id)
    {
        TFakeProvider *p = Current();
        p->Calls << "register";
        // Tests post events straight to ProviderReceiver, so the receiver handed to the provider
        // must be that same object.
        EXPECT_EQ(receiver, dataSet->ProviderReceiver());
        p->Receivers[Id(id)] = receiver;
    }
    static void Unregister(const quint8 *id)
    {
        TFakeProvider *p = Current();
        p->Calls << "unregister";
        p->Receivers.erase(Id(id));
    }
    static void Request(const char16_t *sql, qint32 byteLength, quint32 rows, quint32 flag, quint32 reserved,
                        quint32 useDefaultDb, const quint8 *id)
    {
        TFakeProvider *p = Current();
        p->Calls << "request";
        // byteLength counts bytes, so halving it gives UTF-16 units; for example, a 30-character
        // statement arrives as byteLength 60.
        p->Requests.push_back({QString::fromUtf16(sql, byteLength / 2), byteLength, rows, flag, reserved, useDefaultDb,
                               Id(id)});
        QObject *receiver = p->Receivers[Id(id)];
        // Each request takes the front scripted answer. An empty queue means aRows, so tests that
        // script nothing get an immediate answer.
        const TAnswer answer = p->Answers.empty() ? aRows : p->Answers.front();
        if (!p->Answers.empty())
            p->Answers.pop_front();
        switch (answer) {
        case aRows:
            if (rows == 1)
                Post(receiver, ProviderDataReadyEvent);
            Post(receiver, ProviderDoneEvent);
            break;
        case aDoneOnly:
            Post(receiver, ProviderDoneEvent);
            break;
        case aNothing:
            break;
        case aRowsLater:
            // The receiver is the timer's context object, so the lambda runs in the receiver's
            // thread while the dataset waits. It never runs if the receiver is destroyed first.
            QTimer::singleShot(30, receiver, [receiver] {
                Post(receiver, ProviderDataReadyEvent);
                Post(receiver, ProviderDoneEvent);
            });
            break;
        case aRowsFromThread:
            // Posting from a second thread checks that the wait is woken by events from another
            // thread; only TearDown joins this thread.
            p->Worker = std::thread([receiver] {
                Post(receiver, ProviderDataReadyEvent);
                Post(receiver, ProviderDoneEvent);
            });
            break;
        }
    }
};

// Stores any hook function under the table's single pointer type, whatever its signature.
TProviderHook AsHook(auto function) { return reinterpret_cast<TProviderHook>(function); }

class WenkProvider : public ::testing::Test {
protected:
    TFakeProvider Provider;
    void SetUp() override
    {
        TFakeProvider::Current() = &Provider;
        // Slots the fake does not fill stay null. Passing the full ProviderHookCount replaces
        // every slot.
        TProviderHook table[ProviderHookCount] = {};
        table[phFetch] = AsHook(&TFakeProvider::Fetch);
        table[phRegister] = AsHook(&TFakeProvider::Register);
        table[phUnregister] = AsHook(&TFakeProvider::Unregister);
        table[phRequest] = AsHook(&TFakeProvider::Request);
        InstallProviderHooks(table, ProviderHookCount, 0);
    }
    void TearDown() override
    {
        if (Provider.Worker.joinable())
            Provider.Worker.join();
        // Installing an all-null table with the full count removes every hook, so later tests see
        // no provider.
        TProviderHook none[ProviderHookCount] = {};
        InstallProviderHooks(none, ProviderHookCount, 0);
        // Restores the real tick count in case the test replaced it.
        SetProgramTickCountForTest(nullptr);
        TFakeProvider::Current() = nullptr;
    }
    // A result of two fields (ID integer, NAME wide string) and the given names.
    void Names(const QStringList &names)
    {
        Provider.Result = std::make_unique<TFetchResultBuilder>();
        Provider.Result->AddField(ptInteger, 0, "ID");
        // The name is padded with spaces so loads can be checked for trimming it; 40 is the size
        // the tests expect to read back.
        Provider.Result->AddField(ptWideString, 40, " NAME ");
        QList<QByteArray> ids, texts;
        for (int i = 0; i < names.size(); ++i) {
            // Ids run 1, 2, 3 in list order, one value per row, so both columns always have equal
            // length.
            ids << EncodeProviderValue(ftInteger, i + 1);
            texts << EncodeProviderValue(ftWideString, names[i]);
        }
        Provider.Result->AddColumn(0, ids);
        Provider.Result->AddColumn(1, texts);
    }
};

// Walks from the first row to Eof, so the cursor ends past the last row. Three rows give their
// NAME values joined as "a,b,c".
QString NameList(TDataSet &data)
{
    QStringList values;
    for (data.First(); !data.Eof(); data.Next())
        values << data.FieldByName("NAME")->AsString();
    return values.join(',');
}

} // namespace

// With no fixture, no hooks are installed. Opening reports success but the dataset stays closed,
// statements do nothing, and only a null dataset makes MemDataOpenSql fail.
TEST(WenkProviderNone, NothingInstalledLeavesTheDataSetAlone)
{
    TWenkDataSet data;
    data.Sql().SetText("select 1 from rdb$database");
    EXPECT_TRUE(data.OpenThroughProvider());
    EXPECT_FALSE(data.Active());
    data.ExecThroughProvider(true, 1);
    EXPECT_FALSE(data.Active());
    EXPECT_TRUE(MemDataOpenSql(&data, "select 1 from rdb$database"));
    EXPECT_FALSE(data.Active());
    EXPECT_TRUE(MemDataExecAndRefresh(&data, "delete from X", "select 1 from rdb$database"));
    EXPECT_FALSE(MemDataOpenSql(nullptr, "select 1"));
    // The exported install name must match this exact text.
    EXPECT_EQ(QString(ProviderInstallFunctionName), QString("{073A60DE-136B-4CB1-8A41-C5A3C5D5737E}"));
}

TEST_F(WenkProvider, InstallCountKeepsLaterEntries)
{
    TProviderHook none[ProviderHookCount] = {};
    InstallProviderHooks(none, 2, 0);  // fetch and register go, the rest stays
    EXPECT_EQ(ProviderHook(phFetch), nullptr);
    EXPECT_EQ(ProviderHook(phRegister), nullptr);
    EXPECT_NE(ProviderHook(phUnregister), nullptr);
    EXPECT_NE(ProviderHook(phRequest), nullptr);
    // A count of 0 replaces nothing.
    InstallProviderHooks(none, 0, 0);
    EXPECT_NE(ProviderHook(phRequest), nullptr);
    // A slot index with no hook reads as null.
    EXPECT_EQ(ProviderHook(11), nullptr);
}

TEST_F(WenkProvider, RegisterRequestFetchAndUnregister)
{
    Names({"张三", "李四", "王五"});
    QByteArray id;
    {
        TWenkDataSet data;
        // These raw bytes are what the dataset passes to each hook; they are copied so the
        // comparisons below still work after the dataset is gone.
        id = QByteArray(reinterpret_cast<const char *>(data.DataSetIdBytes()), 16);
        // The id in the Windows layout: the first three groups little-endian.
        const QByteArray rfc = data.DataSetId().toRfc4122();
        // The last eight bytes are in the same order in both layouts.
        EXPECT_EQ(id.mid(8), rfc.mid(8));
        // The first group of four bytes is reversed: RFC bytes 0, 1, 2, 3 appear as 3, 2, 1, 0.
        const char first[4] = {rfc[3], rfc[2], rfc[1], rfc[0]};
        EXPECT_EQ(id.left(4), QByteArray(first, 4));
        // Construction alone has already registered the dataset.
        EXPECT_EQ(Provider.Calls, QStringList({"register"}));
        int opened = 0;
        data.AfterOpen = [&](TDataSet *) { ++opened; };
        data.SetUseDefaultDb(true);
        data.Sql().Add("select ID, NAME");
        data.Sql().Add("from PEOPLE");
        ASSERT_TRUE(data.OpenThroughProvider());
        // The load made a dataset of its own, which registered and unregistered like any other.
        EXPECT_EQ(Provider.Calls, QStringList({"register", "request", "register", "fetch", "unregister"}));
        ASSERT_EQ(Provider.Requests.size(), 1u);
        const auto &request = Provider.Requests[0];
        // Each SQL line ends in CR LF, the last one included, so two lines arrive as "a\r\nb\r\n".
        EXPECT_EQ(request.Sql, QString("select ID, NAME\r\nfrom PEOPLE\r\n"));
        // Two bytes per UTF-16 unit.
        EXPECT_EQ(request.ByteLength, request.Sql.size() * 2);
        // An open asks for rows (1) with flag 1; UseDefaultDb is passed as 0 or 1.
        EXPECT_EQ(request.Rows, 1u);
        EXPECT_EQ(request.Flag, 1u);
        EXPECT_EQ(request.Reserved, 0u);
        EXPECT_EQ(request.UseDefaultDb, 1u);
        EXPECT_EQ(request.Id, id);
        EXPECT_TRUE(Provider.Result->Consumed());
        ASSERT_TRUE(data.Active());
        EXPECT_EQ(data.Fields(1)->FieldName(), QString("NAME"));   // names are trimmed
        EXPECT_EQ(data.Fields(1)->Size(), 40);
        // AfterOpen may run more than once during a load, so the test only requires at least one
        // call.
        EXPECT_GE(opened, 1);
        // The load leaves the cursor on the first row.
        EXPECT_EQ(data.RecNo(), 1);
        EXPECT_EQ(NameList(data), QString("张三,李四,王五"));

        // A statement: rows wanted 0 and the caller's flag; no load.
        Provider.Calls.clear();
        data.SetUseDefaultDb(false);
        data.ExecThroughProvider(true, 7);
        EXPECT_EQ(Provider.Calls, QStringList({"request"}));
        EXPECT_EQ(Provider.Requests.back().Rows, 0u);
        EXPECT_EQ(Provider.Requests.back().Flag, 7u);
        EXPECT_EQ(Provider.Requests.back().UseDefaultDb, 0u);
        Provider.Calls.clear();
    }
    // Destroying the dataset unregisters it and leaves no receiver behind.
    EXPECT_EQ(Provider.Calls, QStringList({"unregister"}));
    EXPECT_TRUE(Provider.Receivers.empty());
}

TEST_F(WenkProvider, EveryValueEncoding)
{
    // Each case is one column with two rows. Row 1 holds the full encoding and expects Expected;
    // row 2 holds Short and expects ShortExpected.
    struct TCodeCase {
        int Code;
        int Size;
        QByteArray Value;
        QVariant Expected;      // null: the field stays unassigned
        QByteArray Short;       // a value shorter than its encoding
        QVariant ShortExpected;
    };
    // Copies a value's raw bytes in host order; for example, qint32(-5) gives four bytes.
    auto bytes = [](auto value) { return QByteArray(reinterpret_cast<const char *>(&value), int(sizeof value)); };
    // What a date-time shorter than its encoding reads as in row 2.
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    const QByteArray date = EncodeProviderDateTime(QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7, 890)));
    QByteArray impossible = date;
    impossible[4] = 13;  // month 13
    // Currency and BCD values are 64-bit integers scaled by 10000, so 123456 reads as 12.3456 and
    // -10000 reads as -1.0. The ptGuid column stays null in both rows.
    const TCodeCase cases[] = {
        {ptString, 10, ToCodePage("张三"), QString("张三"), {}, QString("")},
        {ptWideString, 10, EncodeProviderValue(ftWideString, "李四"), QString("李四"), {}, QString("")},
        {ptSmallint, 0, QByteArray("\xFF\x7F", 2), 255, {}, 0},
        {ptInteger, 0, bytes(qint32(-5)), -5, QByteArray("\x01\x02", 2), QVariant()},
        {ptWord, 0, bytes(quint16(65535)), 65535, QByteArray("\x01", 1), 0},
        {ptBoolean, 0, QByteArray("\x02", 1), true, {}, false},
        {ptFloat, 0, bytes(1.25), 1.25, bytes(qint32(1)), 0.0},
        {ptFMTBcd, 0, bytes(-2.5), -2.5, {}, 0.0},
        {ptCurrency, 0, bytes(qint64(123456)), 12.3456, {}, 0.0},
        {ptBCD, 0, bytes(qint64(-10000)), -1.0, {}, 0.0},
        {ptDate, 0, date, QDate(2024, 3, 4), impossible, QDate(1899, 12, 30)},
        {ptDateTime, 0, date, QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7, 890)), date.left(8), zero},
        {ptBlob, 0, QByteArray("\x00\x01\x02", 3), QByteArray("\x00\x01\x02", 3), {}, QByteArray()},
        {ptLargeint, 0, bytes(qint64(-9000000000000000LL)), qint64(-9000000000000000LL), bytes(qint32(5)), qint64(0)},
        {ptGuid, 38, EncodeProviderValue(ftWideString, "x"), QVariant(), {}, QVariant()},
    };
    Provider.Result = std::make_unique<TFetchResultBuilder>();
    int index = 0;
    for (const TCodeCase &c : cases) {
        // Fields are named F0, F1 and so on in case order, so field i is checked against case i.
        Provider.Result->AddField(c.Code, c.Size, QString("F%1").arg(index));
        // Every column gets the same two rows, so the blocks fit together.
        Provider.Result->AddColumn(index++, {c.Value, c.Short});
    }
    TWenkDataSet data;
    ASSERT_TRUE(data.OpenThroughProvider());
    ASSERT_EQ(data.FieldCount(), int(std::size(cases)));
    ASSERT_EQ(data.RecordCount(), 2);
    for (int row = 1; row <= 2; ++row) {
        data.SetRecNo(row);
        for (int i = 0; i < data.FieldCount(); ++i) {
            const TCodeCase &c = cases[i];
            const TField *field = data.Fields(i);
            // The expected type comes from the same code-to-type mapping the load uses.
            EXPECT_EQ(field->DataType(), ProviderCodeToFieldType(c.Code));
            const QVariant expected = row == 1 ? c.Expected : c.ShortExpected;
            // A null expectation means the field was never assigned, so the test checks IsNull
            // instead of comparing Value.
            if (expected.isNull()) {
                EXPECT_TRUE(field->IsNull()) << "code " << c.Code << " row " << row;
            } else {
                EXPECT_EQ(field->Value(), expected) << "code " << c.Code << " row " << row;
            }
        }
    }
    // A narrow string keeps the size it was given.
    EXPECT_EQ(data.FieldByName("F0")->Size(), 10);
    EXPECT_EQ(data.FieldByName("F1")->Size(), 22);      // wide strings below 30 grow
    // At size 30 a wide string keeps its size.
    EXPECT_EQ(ProviderFieldSize(ftWideString, 30), 30);
    // Code 2 maps to no field type; later in this file, that is what stops a load.
    EXPECT_EQ(ProviderCodeToFieldType(2), ftUnknown);
}

TEST_F(WenkProvider, BlocksThatDoNotFit)
{
    // A temporary program folder gives the error log a known place to be written.
    TTempProgramFolder home;
    // A fixed "now" fixes the dated log path read below.
    SetProgramNowForTest([] { return QDateTime(QDate(2020, 2, 3), QTime(4, 5, 6)); });
    TWenkDataSet data;
    // Unequal blocks: the fields come, the rows do not.
    Provider.Result = std::make_unique<TFetchResultBuilder>();
    Provider.Result->AddField(ptInteger, 0, "ID");
    Provider.Result->AddField(ptWideString, 40, "NAME");
    Provider.Result->AddColumn(0, {EncodeProviderValue(ftInteger, 1), EncodeProviderValue(ftInteger, 2)});
    Provider.Result->AddColumn(1, {EncodeProviderValue(ftWideString, "张三")});
    ASSERT_TRUE(data.OpenThroughProvider());
    EXPECT_TRUE(data.Active());
    EXPECT_EQ(data.FieldCount(), 2);
    EXPECT_EQ(data.RecordCount(), 0);

    // A field index that no block names: emptied, and the error log says which.
    Names({"张三", "李四"});
    Provider.Result = std::make_unique<TFetchResultBuilder>();
    Provider.Result->AddField(ptInteger, 0, "ID");
    Provider.Result->AddField(ptWideString, 40, "NAME");
    Provider.Result->AddColumn(0, {EncodeProviderValue(ftInteger, 1)});
    // Both blocks name index 0, so no block names field 1.
    Provider.Result->AddColumn(0, {EncodeProviderValue(ftWideString, "张三")});
    ASSERT_TRUE(data.OpenThroughProvider());
    EXPECT_EQ(data.RecordCount(), 0);
    // Flush writes pending entries so the file can be read.
    LogWriter()->Flush();
    QFile log(home.File("log/2020/02/2020_02_03_Error.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("FillDataSet Not Find Field Index:1 | \r\nFillDataSet->Result"));
    // The fixed clock is dropped before the later steps.
    SetProgramNowForTest(nullptr);

    // A nil field-definition pointer changes nothing; nor does a nil result.
    Names({"张三", "李四"});
    ASSERT_TRUE(data.OpenThroughProvider());
    EXPECT_EQ(NameList(data), QString("张三,李四"));
    Names({"王五"});
    // The block is still fetched, as Consumed shows, yet the earlier rows stay.
    Provider.Result->SetNoFieldDefs(true);
    ASSERT_TRUE(data.OpenThroughProvider());
    EXPECT_TRUE(Provider.Result->Consumed());
    EXPECT_EQ(NameList(data), QString("张三,李四"));
    Provider.NilResult = true;
    ASSERT_TRUE(data.OpenThroughProvider());
    EXPECT_EQ(NameList(data), QString("张三,李四"));
    Provider.NilResult = false;

    // Definitions without column blocks: the fields, no rows.
    Provider.Result = std::make_unique<TFetchResultBuilder>();
    Provider.Result->AddField(ptInteger, 0, "ONLY");
    ASSERT_TRUE(data.OpenThroughProvider());
    EXPECT_EQ(data.FieldCount(), 1);
    EXPECT_EQ(data.RecordCount(), 0);

    // An unknown type code stops the load; the dataset opens again as it was defined.
    Provider.Result = std::make_unique<TFetchResultBuilder>();
    Provider.Result->AddField(ptInteger, 0, "ID");
    // Type code 2 has no field type.
    Provider.Result->AddField(2, 0, "ODD");
    ASSERT_TRUE(data.OpenThroughProvider());
    EXPECT_TRUE(data.Active());
    // The fields from the previous load ("ONLY") come back, not the ID field defined before the
    // unknown one.
    EXPECT_EQ(data.FieldNames(), QStringList({"ONLY"}));
}

TEST_F(WenkProvider, TimeoutThroughTheProgramClock)
{
    qint64 now = 0;
    // Each clock read adds 1000 ms, so the wait ends after a bounded number of reads without real
    // time passing.
    SetProgramTickCountForTest([&now] { return now += 1000; });
    TWenkDataSet data;
    // One silent answer for the open and one for the statement.
    Provider.Answers = {TFakeProvider::aNothing, TFakeProvider::aNothing};
    // A timed-out open returns false instead of throwing.
    EXPECT_FALSE(data.OpenThroughProvider());
    try {
        // A timed-out statement throws EDatabaseError instead.
        data.ExecThroughProvider(true, 1);
        FAIL() << "no timeout";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(error.Message(), QString("等待服务端数据超时"));
    }
    // Across both waits the clock passed at least one timeout but fewer than four, so each wait
    // ends near its limit.
    EXPECT_GE(now, ProviderWaitTimeoutMs);
    EXPECT_LT(now, 4 * ProviderWaitTimeoutMs);
    // A timed-out open through the routine still reports success.
    Provider.Answers = {TFakeProvider::aNothing};
    EXPECT_TRUE(MemDataOpenSql(&data, "select 1"));
}

TEST_F(WenkProvider, AnEarlierAnswerDoesNotEndTheWait)
{
    Names({"张三", "李四", "王五"});
    TWenkDataSet data;
    ASSERT_TRUE(MemDataOpenSql(&data, "select ID, NAME from PEOPLE"));
    // Row 2 is remembered across the refresh.
    data.SetRecNo(2);
    // The statement's answer waits in the queue; the query is answered only later.
    Provider.Answers = {TFakeProvider::aDoneOnly, TFakeProvider::aRowsLater};
    Names({"张三", "李四", "王五", "赵六"});
    // The statement is sent first and then the query. The statement's done event must not end the
    // query's wait.
    ASSERT_TRUE(MemDataExecAndRefresh(&data, "insert into PEOPLE values (4, '赵六')", "select ID, NAME from PEOPLE"));
    // Three requests: the first open, the insert and the refresh.
    ASSERT_EQ(Provider.Requests.size(), 3u);
    EXPECT_EQ(Provider.Requests[1].Sql, QString("insert into PEOPLE values (4, '赵六')\r\n"));
    EXPECT_EQ(Provider.Requests[1].Rows, 0u);
    EXPECT_EQ(data.RecordCount(), 4);       // loaded before the wait ended
    EXPECT_EQ(data.RecNo(), 2);             // back on the remembered row
}

TEST_F(WenkProvider, AnswersFromAnotherThread)
{
    Names({"甲", "乙"});
    // Events posted from the worker thread wake the wait just as main-thread events do.
    Provider.Answers = {TFakeProvider::aRowsFromThread};
    TWenkDataSet data;
    ASSERT_TRUE(data.OpenThroughProvider());
    EXPECT_EQ(NameList(data), QString("甲,乙"));
}

TEST(WenkFetchResult, LayoutOffsets)
{
    TFetchResultBuilder builder;
    builder.AddField(ptWideString, 12, "AB");
    builder.AddColumn(0, {QByteArray("x\0", 2), QByteArray("yz", 2)});
    const auto *head = static_cast<const quint8 *>(builder.Build());
    const quint8 *defs, *block;
    // The head holds the field-definition pointer at offset 8, the column-block pointer at 32 and
    // the block count at 40. memcpy reads each one without casting the byte pointer.
    std::memcpy(&defs, head + 8, 8);
    std::memcpy(&block, head + 32, 8);
    quint32 count;
    std::memcpy(&count, head + 40, 4);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(head[0], 0);
    const QByteArray defBlock(reinterpret_cast<const char *>(defs), 4 + 18 + 4);
    EXPECT_EQ(defBlock.toHex(), QByteArray("01000000" "01" "0000000000" "0c000000" "04000000" "00000000" "41004200"));
    const QByteArray columnBlock(reinterpret_cast<const char *>(block), 14 + 8 + 4);
    EXPECT_EQ(columnBlock.toHex(),
              QByteArray("0000" "02000000" "0c000000" "00000000" "02000000" "02000000" "7800" "797a"));
    // Reading the block back gives the field and both values as built, including the embedded zero
    // in "x\0".
    const TFetchedData read = ReadFetchResult(head);
    ASSERT_EQ(read.Fields.size(), 1u);
    EXPECT_EQ(read.Fields[0].Name, QString("AB"));
    EXPECT_EQ(read.Fields[0].Size, 12);
    ASSERT_EQ(read.Columns.size(), 1u);
    EXPECT_EQ(read.Columns[0].Values, QList<QByteArray>({QByteArray("x\0", 2), QByteArray("yz")}));

    // A value length running past its block is refused.
    QByteArray broken(reinterpret_cast<const char *>(block), 14 + 8 + 4);
    broken[18] = 9;
    // A copy of the head with its column-block pointer (offset 32) pointed at the altered copy, so
    // the built block stays untouched.
    QByteArray head2(reinterpret_cast<const char *>(head), FetchResult::Size);
    const char *brokenData = broken.constData();
    std::memcpy(head2.data() + 32, &brokenData, 8);
    EXPECT_THROW(ReadFetchResult(head2.constData()), EDatabaseError);
}

TEST_F(WenkProvider, ALateAnswerDoesNotEndTheNextWait)
{
    qint64 now = 0;
    // Each clock read adds 1000 ms, so the first wait runs out quickly.
    SetProgramTickCountForTest([&now] { return now += 1000; });
    Names({"旧"});
    TWenkDataSet data;
    // The first open times out; its answer comes late, queued before the second request's.
    Provider.Answers = {TFakeProvider::aNothing};
    EXPECT_FALSE(data.OpenThroughProvider());
    // Real time again, so the 10 ms and 30 ms timers below can fire.
    SetProgramTickCountForTest(nullptr);
    QObject *receiver = data.ProviderReceiver();
    // These two events stand for the first request's answer, arriving after its wait gave up.
    QCoreApplication::postEvent(receiver, new QEvent(QEvent::Type(ProviderDataReadyEvent)));
    QCoreApplication::postEvent(receiver, new QEvent(QEvent::Type(ProviderDoneEvent)));
    // The provider has the new rows ready by the time the second request is answered (30 ms later).
    QTimer::singleShot(10, [this] { Names({"新"}); });
    QStringList loads;
    // Records the rows of each finished load, to show that the old block never became a load.
    data.AfterOpen = [&](TDataSet *self) { loads << NameList(*self); };
    Provider.Answers = {TFakeProvider::aRowsLater};
    Provider.Calls.clear();
    ASSERT_TRUE(data.OpenThroughProvider());
    EXPECT_EQ(Provider.Calls.count("fetch"), 2);   // the late block was fetched and dropped
    // Only the new rows were ever opened.
    EXPECT_EQ(loads, QStringList({"新"}));
    EXPECT_EQ(NameList(data), QString("新"));
}

TEST(WenkFetchResult, NegativeFieldSizesAreMalformed)
{
    // A wide string of size -2^30 would overflow the doubling of its size on reading.
    for (const int size : {-1, -(1 << 30), std::numeric_limits<int>::min()}) {
        TFetchResultBuilder builder;
        builder.AddField(ptWideString, size, "NAME");
        // The failing size is printed with the failure.
        EXPECT_THROW(ReadFetchResult(builder.Build()), EDatabaseError) << size;
    }
}
