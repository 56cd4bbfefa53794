/*
 * Tests the waybill history window TFrmViewExt_Letter2 against rows inserted directly into
 * PP_EXT_LETTER. Helpers build single rows with chosen Value_n columns, or many rows in one
 * recursive insert, and read the window's list back as IDs in list order. TFormAnswers answers
 * each dialog the window opens: input boxes and scans from queues, and the printer and export kind
 * from fixed choices. Tests cover the opening list and its columns, filters, single and batch
 * number changes, deletions, reprint, printer-list errors, export and copy. Committed rows and
 * PP_LOG entries are checked through isql, using the sink, isql access and print device that
 * HistoryFixture provides.
 */
#include "FrmViewExt_Letter2.h"

#include "ExcelStandIn.h"
#include "FrmViewAutoEditSN.h"
#include "HistoryFixture.h"
#include "InputStrFrm.h"
#include "NumEdit.h"
#include "PrintDialogs.h"
#include "SelFrmUtils.h"
#include "ValidateEdit.h"
#include "WenkDbGrid.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <deque>

namespace {

QDateTime At(int month, int day, int hour = 12, int minute = 0)
{
    // Every row falls in one fixed year; tests vary only month, day and time.
    return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}

// A waybill row as the print writes it; values by column number.
void AddWaybill(qint64 id, const QDateTime &created, const QMap<int, QString> &values, int appId = AppId,
                int kind = 1, int extId = 0)
{
    QString columns;
    QString marks;
    TSqlParams params;
    // QMap iterates in ascending key order, so the column names and their parameters stay paired.
    for (auto it = values.begin(); it != values.end(); ++it) {
        columns += QStringLiteral("Value_%1, ").arg(it.key());
        marks += QStringLiteral("?, ");
        params << it.value();
    }
    // The parameters follow the fixed column order after the Value_n ones. PrintID, Status and
    // TitleId are literal 0, and InnerID is generated. The kind goes to iType.
    params << id << appId << CurrentOperatorId << extId << kind << created << QStringLiteral("中通");
    // A failing ASSERT returns only from this helper, with the SQL error attached.
    ASSERT_TRUE(ExecSqlCommit(QStringLiteral("insert into PP_EXT_LETTER (") + columns
                                  + QStringLiteral("ID, InnerID, AppId, OpCode, PrintID, ExtId, iType, CreateDateTime, "
                                                   "Status, Title, TitleId) values (")
                                  + marks + QStringLiteral("?, UUID_TO_CHAR(GEN_UUID()), ?, ?, 0, ?, ?, ?, 0, ?, 0)"),
                              params))
        << LastSqlError.toStdString();
}

// Rows 1 to count of this program, one a minute, with their waybill numbers, in one statement.
void AddManyWaybills(int count)
{
    // The recursive query yields n from 1 to count. Each row gets ID n, a time n minutes after
    // midnight, AppId 29, OpCode -99, and Value_2 and Value_31 built from n.
    ASSERT_TRUE(ExecSqlCommit(QStringLiteral(
        "insert into PP_EXT_LETTER (ID, InnerID, AppId, OpCode, PrintID, ExtId, iType, CreateDateTime, Status, "
        "Title, TitleId, Value_2, Value_31) "
        "select n, UUID_TO_CHAR(GEN_UUID()), 29, -99, 0, 0, 1, dateadd(n minute to timestamp '2026-01-01 00:00:00'), "
        "0, '中通', 0, '收件人' || n, 'SN' || n from ("
        "with recursive r (n) as (select 1 from rdb$database union all select n + 1 from r where n < %1) "
        "select n from r)").arg(count)))
        << LastSqlError.toStdString();
}

QList<qint64> ListedIds(const TFrmViewExt_Letter2 &view)
{
    QList<qint64> ids;
    // The IDs are read by row index from the list's data set, so the order is the order shown.
    TDataSet *data = view.ListQuery();
    const int id = data->FieldByName(QStringLiteral("ID"))->Index();
    for (int row = 0; row < data->RecordCount(); ++row)
        ids << data->ValueAt(row, id).toLongLong();
    return ids;
}

// Answers every form the window shows: input boxes from a queue of texts ("\x1b" cancels),
// the renumbering dialog by typing a queued text into it (the scanner), printers and export kinds.
struct TFormAnswers {
    std::deque<QString> Inputs;
    std::deque<QString> Scans;
    int ExportKind = 1;
    int operator()(QDialog *dialog)
    {
        if (auto *input = qobject_cast<TFrmInputStr *>(dialog)) {
            // An empty queue answers with empty text rather than cancelling. Only the escape
            // character cancels.
            const QString text = Inputs.empty() ? QString() : Inputs.front();
            if (!Inputs.empty())
                Inputs.pop_front();
            if (text == QStringLiteral("\x1b"))
                return int(QDialog::Rejected);
            input->Edit->SetText(text);
            // The OK handler is called directly, so the input box's own checks set the result
            // returned.
            input->PNGButton1Click();
            return dialog->result();
        }
        if (auto *scan = qobject_cast<TLetter_AutoEditSN_Frm *>(dialog)) {
            if (Scans.empty())
                return int(QDialog::Rejected);
            // The scan is typed key by key, so the dialog's own handling of typed text decides
            // whether it confirms.
            QTest::keyClicks(scan->Edit1, Scans.front());
            Scans.pop_front();
            return dialog->result();
        }
        if (auto *print = qobject_cast<TFrmPrint *>(dialog)) {
            // The first listed printer is chosen and confirmed.
            print->XListBox1->SetItemIndex(0);
            print->XOk1Click();
            return dialog->result();
        }
        if (auto *choice = qobject_cast<TSelFrm *>(dialog)) {
            // ExportKind picks the radio item, and the choice is always accepted.
            choice->XRadioGroup1->SetItemIndex(ExportKind);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    }
};

class FrmViewExtLetter2Test : public HistoryFixture {
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        Sink.DialogHandler = [this](QDialog *dialog) { return Answers(dialog); };
    }
    TFormAnswers Answers;
};

} // namespace

TEST_F(FrmViewExtLetter2Test, OpensWithTheNewestThousandAndShowsAll)
{
    // 1005 listed rows, plus one row of another program and one of kind 0. Neither of the last two
    // is counted: 1005 rows are listed in the end.
    AddManyWaybills(1005);
    AddWaybill(2001, At(1, 1), {{2, QStringLiteral("别的程序")}}, 30);
    AddWaybill(2002, At(1, 1), {{2, QStringLiteral("存的收件人")}}, AppId, 0);
    // USERID -99 matches the OpCode of the bulk rows, so they show the name admin.
    ASSERT_TRUE(ExecSqlCommit(QStringLiteral("insert into PP_USER (SID, USERID, USERNAME, USERSTATUS) values (1, -99, 'admin', 1)")));
    // An operator without a user row: listed all the same, with no name.
    ASSERT_TRUE(ExecSqlCommit(QStringLiteral("update PP_EXT_LETTER set OpCode = 7, Memo = 'm' where ID = 1000")));
    // The key is the program id times 100000 plus the field number, here field 39. It renames that
    // field in both list and grid.
    ASSERT_TRUE(WriteConfigText(AppId * 100000 + 39, QStringLiteral("衣服名称")));

    TFrmViewExt_Letter2 view;
    EXPECT_EQ(view.windowTitle(), "查询统计");
    EXPECT_TRUE(view.CheckBox4->isChecked());
    EXPECT_TRUE(view.CheckBox2->isChecked());
    EXPECT_EQ(view.DateTimePicker1->date(), QDate(2026, 3, 1));
    EXPECT_EQ(view.DateTimePicker2->date(), QDate(2026, 3, 31));
    const QList<qint64> opening = ListedIds(view);
    // The opening keeps the newest 1000 by ID: 1005 down to 6.
    ASSERT_EQ(opening.size(), 1000);
    EXPECT_EQ(opening.first(), 1005);
    EXPECT_EQ(opening.last(), 6);
    EXPECT_EQ(view.LabelCount->text(), "前：1000 条记录");
    EXPECT_EQ(view.ListQuery()->FieldByName("USERNAME")->AsString(), "admin");

    // The field list: its order, user captions for goods 2 and 3.
    EXPECT_EQ(view.FieldCaptions().size(), view.FieldColumns().size());
    EXPECT_EQ(view.FieldCaptions().first(), "寄件人邮编");
    EXPECT_EQ(view.FieldCaptions().last(), "子单号");
    EXPECT_EQ(view.FieldCaptions()[view.FieldColumns().indexOf(39)], "衣服名称");
    EXPECT_EQ(view.FieldCaptions()[view.FieldColumns().indexOf(40)], "商品2--型号");

    // Columns by field name.
    QMap<QString, QString> shown;
    for (int i = 0; i < view.DBGrid1->ColumnCount(); ++i) {
        const TDbGridColumn &column = view.DBGrid1->Columns(i);
        // Every column has centred titles; only visible ones are collected by upper-cased field
        // name.
        EXPECT_EQ(column.TitleAlignment, Qt::AlignCenter);
        if (column.Visible)
            shown.insert(column.FieldName.toUpper(), column.Title);
    }
    static const struct {
        const char *Field;
        const char *Title;      // nullptr: hidden
    } columns[] = {
        {"ID", "编号"}, {"EXTID", "来源"}, {"TITLE", "模板名称"}, {"USERNAME", "操作员"}, {"CREATEDATETIME", "日期"},
        {"VALUE_2", "收件人--名称"}, {"VALUE_24", "预付金额"}, {"VALUE_109", "费率"}, {"VALUE_39", "衣服名称"},
        {"VALUE_130", "子单号"}, {"APPID", nullptr}, {"INNERID", nullptr}, {"STATUS", nullptr}, {"MEMO", nullptr},
        {"VALUE_29", nullptr}, {"VALUE_30", nullptr}, {"VALUE_9", nullptr},
    };
    for (const auto &column : columns) {
        SCOPED_TRACE(column.Field);
        EXPECT_EQ(shown.contains(column.Field), column.Title != nullptr);
        if (column.Title) {
            EXPECT_EQ(shown.value(column.Field), QString::fromUtf8(column.Title));
        }
    }
    // The operator column comes first in the grid.
    EXPECT_EQ(view.DBGrid1->Columns(0).FieldName.toUpper(), "USERNAME");

    // The opening rows are the first of all the rows, cell for cell.
    TDataSet *list = view.ListQuery();
    const QStringList names = list->FieldNames();
    std::vector<QVariantList> openingCells;
    for (int row = 0; row < list->RecordCount(); ++row) {
        QVariantList cells;
        for (int i = 0; i < list->FieldCount(); ++i)
            cells << list->ValueAt(row, i);
        openingCells.push_back(cells);
    }
    // Row 1000, whose operator has no user row, stays listed with a null name and its memo.
    const int unnamed = int(opening.indexOf(1000));
    EXPECT_FALSE(list->ValueAt(unnamed, list->FieldByName("USERNAME")->Index()).isValid());
    EXPECT_EQ(list->ValueAt(unnamed, list->FieldByName("MEMO")->Index()).toString(), "m");

    // Showing all keeps the same fields. Its first 1000 rows must equal the opening rows cell for
    // cell, so both queries agree on columns and order.
    view.BtnShowAll->click();
    EXPECT_EQ(ListedIds(view).size(), 1005);
    EXPECT_EQ(view.LabelCount->text(), "共计：1005 条记录");
    EXPECT_EQ(list->FieldNames(), names);
    for (int row = 0; row < int(openingCells.size()); ++row)
        for (int i = 0; i < list->FieldCount(); ++i)
            ASSERT_EQ(list->ValueAt(row, i), openingCells[size_t(row)][i]) << row << " " << names[i].toStdString();
}

// The window's two lists are read in record-number order through the shipped database's index: no
// sort of the table's rows, whose sort records hold every column at its declared width (a sort of
// 100,000 waybills wrote gigabytes of temporary files before the list's first row came).
TEST_F(FrmViewExtLetter2Test, ListsAreReadThroughTheRecordNumberIndexWithoutASort)
{
    // Plan-only mode prints each plan without running the query. BaseSql has no terminator, so one
    // is added.
    for (const QString &sql : {TFrmViewExt_Letter2::OpeningSql(), TFrmViewExt_Letter2::BaseSql() + QLatin1Char(';')}) {
        const QString plan = Isql(QStringLiteral("set planonly on;\n") + sql + QLatin1Char('\n'));
        SCOPED_TRACE(plan.toStdString());
        // Both lists must walk the descending ID index, and neither may sort.
        EXPECT_TRUE(plan.contains(QStringLiteral("ORDER PP_EXT_LETTER_ID_DESC")));
        EXPECT_FALSE(plan.contains(QStringLiteral("SORT")));
    }
}

TEST_F(FrmViewExtLetter2Test, FiltersByFieldDateAndNumber)
{
    AddWaybill(1, At(3, 1, 0, 0), {{2, "张三"}});
    AddWaybill(2, At(3, 31, 23, 59), {{2, "李张"}});
    AddWaybill(3, At(4, 1, 0, 0), {{2, "王五"}});
    AddWaybill(4, At(4, 1, 0, 1), {{2, "赵六"}});
    AddWaybill(5, At(2, 28), {{2, "张，三"}});     // stored with the full-width comma
    TFrmViewExt_Letter2 view;
    // The field's position in FieldColumns is the combo index that selects it.
    const int name = view.FieldColumns().indexOf(2);
    ASSERT_EQ(view.FieldCaptions()[name], "收件人--名称");

    static const struct {
        const char *Rule;
        const char *Text;       // nullptr: "基本查询" not ticked
        bool Fuzzy;
        int Month;              // 0: no date; 1: this month; 2: last month
        int FromId, ToId;       // 0: not ticked
        QList<qint64> Ids;      // oldest first
    } rows[] = {
        {"containing 张", "张", true, 0, 0, 0, {5, 1, 2}},
        {"equal", "王五", false, 0, 0, 0, {3}},
        {"a typed comma finds the stored full-width one", "张,三", false, 0, 0, 0, {5}},
        {"the 1st to the 31st takes the next month's first midnight", nullptr, false, 1, 0, 0, {1, 2, 3}},
        {"last month, up to and with this month's first midnight", nullptr, false, 2, 0, 0, {5, 1}},
        {"numbers", nullptr, false, 0, 2, 4, {2, 3, 4}},
        {"field and numbers", "张", true, 0, 2, 5, {5, 2}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Rule);
        // Each pass sets every filter, so no row inherits the previous one's state.
        view.CheckBox1->setChecked(row.Text != nullptr);
        view.ComboBox1->setCurrentIndex(name);
        view.Edit1->setText(row.Text ? QString::fromUtf8(row.Text) : QString());
        view.CheckBox4->setChecked(row.Fuzzy);
        view.CheckBox2->setChecked(row.Month != 0);
        (row.Month == 2 ? view.BtnLastMonth : view.BtnThisMonth)->click();
        view.CheckBox3->setChecked(row.FromId != 0);
        view.IntEdit1->SetValue(row.FromId);
        view.IntEdit2->SetValue(row.ToId);
        view.BtnQuery->click();
        EXPECT_EQ(ListedIds(view), row.Ids);
    }
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join('|').toStdString();

    // The two errors, each leaving the list as it was.
    view.CheckBox3->setChecked(false);
    view.CheckBox2->setChecked(false);
    view.CheckBox1->setChecked(false);
    view.BtnQuery->click();
    view.CheckBox1->setChecked(true);
    view.ComboBox1->setCurrentIndex(-1);
    view.BtnQuery->click();
    EXPECT_EQ(Sink.BoxTexts(), QStringList({"请选择至少一个查询项", "请选择查询条件"}));
    EXPECT_EQ(Sink.LastBox()->Caption, "错误");
    // After both refusals the list still holds the result of the last successful query, {5, 2}.
    EXPECT_EQ(ListedIds(view), QList<qint64>({5, 2}));
}

TEST_F(FrmViewExtLetter2Test, ChangesOneNumberAndLogsOnlyWhatWasStored)
{
    AddWaybill(1, At(3, 1), {{31, "OLD1"}});
    AddWaybill(2, At(3, 2), {{31, "OLD2"}});
    // The number NEW2 makes the update fail.
    ASSERT_TRUE(ExecSqlCommit("create exception E_LOCKED 'locked'"));
    ASSERT_TRUE(ExecSqlCommit("create trigger T_LOCKED for PP_EXT_LETTER before update as "
                              "begin if (new.VALUE_31 = 'NEW2') then exception E_LOCKED; end"))
        << LastSqlError.toStdString();
    TFrmViewExt_Letter2 view;
    // The edit acts on the list's current row.
    ASSERT_TRUE(view.ListQuery()->Locate("ID", 1));

    // The answer is 61 characters ending in a quote; only the first 50 sevens are stored and
    // logged.
    const QString longNumber = QString(60, QLatin1Char('7')) + QStringLiteral("'");
    // The first click is cancelled and changes nothing. The second stores the long number.
    Answers.Inputs = {"\x1b", longNumber};
    view.BtnEditSN->click();                // cancelled
    view.BtnEditSN->click();
    EXPECT_EQ(view.ListQuery()->FieldByName("ID")->AsLargeInt(), 1) << "the list stays on the row";
    EXPECT_EQ(view.ListQuery()->FieldByName("VALUE_31")->AsString(), QString(50, QLatin1Char('7')));

    // An update that fails leaves no log row and shows nothing.
    Answers.Inputs = {"NEW2"};
    view.ListQuery()->Locate("ID", 2);
    view.BtnEditSN->click();
    // The trigger rejects NEW2; the failure shows no box, and no log row is written.
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());

    const QString values = Isql("select ID, VALUE_31 from PP_EXT_LETTER order by ID;");
    const QString log = RunIsql(DatabaseFile(), "select IGROUP, MSG from PP_LOG;");
    EXPECT_TRUE(values.contains(QRegularExpression("1\\s+7{50}\\s"))) << values.toStdString();
    EXPECT_TRUE(values.contains(QRegularExpression("2\\s+OLD2"))) << values.toStdString();
    EXPECT_TRUE(log.contains("7 修改单号 数据 编号:1 旧单号:OLD1 新单号:" + QString(50, QLatin1Char('7'))))
        << log.toStdString();
    // Exactly one number change was logged: the one that was stored.
    EXPECT_EQ(log.count("修改单号"), 1) << log.toStdString();
}

TEST_F(FrmViewExtLetter2Test, RenumbersRowsFromTheScanner)
{
    AddWaybill(1, At(3, 1), {{16, "寄甲"}, {2, "张三"}, {4, "北京路1号"}});
    AddWaybill(2, At(3, 2), {{16, "寄乙"}, {2, "李四"}, {4, "上海路2号"}});
    AddWaybill(3, At(3, 3), {{16, "寄丙"}, {2, "王五"}, {4, "广州路3号"}});
    TFrmViewExt_Letter2 view;
    ASSERT_EQ(ListedIds(view), QList<qint64>({3, 2, 1}));
    // The run starts at row 2 and moves to older rows. Row 3 is never offered.
    ASSERT_TRUE(view.ListQuery()->Locate("ID", 2));

    // Length 12: each twelfth character confirms at once; the run ends after the last row.
    QStringList infos;
    Sink.DialogHandler = [&](QDialog *dialog) {
        if (auto *scan = qobject_cast<TLetter_AutoEditSN_Frm *>(dialog)) {
            infos << scan->LabelInfo->text();
            EXPECT_EQ(scan->windowTitle(), "批量修改单号");
        }
        return Answers(dialog);
    };
    // "12" is the number length, so each 12-character scan confirms at once.
    Answers.Inputs = {"12"};
    Answers.Scans = {"SF1234567890", "YT0987654321"};
    view.BtnBatchEditSN->click();
    // Each dialog shows the sender, then the receiver with the address, for the row it renumbers.
    EXPECT_EQ(infos, QStringList({"寄件人: 寄乙\r\n\r\n收件人: 李四  上海路2号", "寄件人: 寄甲\r\n\r\n收件人: 张三  北京路1号"}));

    // Length 0: typing never confirms; the dialog waits for "确定".
    {
        // A dialog built with length 0 only shows the typed length; it confirms on the OK button.
        TLetter_AutoEditSN_Frm dialog(0, QString());
        QTest::keyClicks(dialog.Edit1, "1234567890123");
        EXPECT_FALSE(dialog.Confirmed());
        EXPECT_EQ(dialog.Label1->text(), "新单号  长度:13");
        dialog.BtnOk->click();
        EXPECT_TRUE(dialog.Confirmed());
        EXPECT_EQ(dialog.NewNumber(), "1234567890123");
    }

    const QString values = Isql("select ID, VALUE_31 from PP_EXT_LETTER order by ID;");
    EXPECT_TRUE(values.contains(QRegularExpression("1\\s+YT0987654321"))) << values.toStdString();
    EXPECT_TRUE(values.contains(QRegularExpression("2\\s+SF1234567890"))) << values.toStdString();
    // Row 3 was never offered, so its number is still null.
    EXPECT_TRUE(values.contains(QRegularExpression("3\\s+<null>"))) << values.toStdString();
    const QString log = RunIsql(DatabaseFile(), "select IGROUP, MSG from PP_LOG;");
    // The old number is empty in both log lines, because the rows had no Value_31.
    EXPECT_EQ(log.count(QRegularExpression("7 修改单号 数据 编号:[12] 旧单号: 新单号:")), 2) << log.toStdString();
}

TEST_F(FrmViewExtLetter2Test, DeletesOneRowOrARange)
{
    for (int id = 1; id <= 6; ++id)
        AddWaybill(id, At(3, id), {{31, QStringLiteral("SN%1").arg(id)}});
    // Row 7 belongs to another program. Row 6 has a matching PP_EXT_LETTEREx row.
    AddWaybill(7, At(3, 7), {{31, "OTHER"}}, 30);
    ASSERT_TRUE(ExecSqlCommit("insert into PP_EXT_LETTEREx (ID) values (6)"));
    TFrmViewExt_Letter2 view;
    ASSERT_EQ(ListedIds(view), QList<qint64>({6, 5, 4, 3, 2, 1}));

    // No keeps the list. Yes deletes the current row, the newest, 6.
    Sink.BoxAnswers = {IDNO};
    view.BtnDelete->click();
    EXPECT_EQ(Sink.LastBox()->Text, "确定要删除?");
    EXPECT_EQ(Sink.LastBox()->Caption, "提示");
    Sink.BoxAnswers = {IDYES};
    view.BtnDelete->click();
    EXPECT_EQ(ListedIds(view), QList<qint64>({5, 4, 3, 2, 1}));

    // The range dialog left without confirming deletes nothing.
    TDeleteRange asked;
    bool confirm = false;
    // The range dialog is replaced by a callback that fills in the range and reports whether it
    // was confirmed.
    view.AskDeleteRange = [&](TDeleteRange &range) {
        range = asked;
        return confirm;
    };
    view.BtnBatchDelete->click();
    EXPECT_EQ(ListedIds(view).size(), 5);
    confirm = true;
    // IDs 2 and 3 are deleted, inclusive.
    asked = {false, 2, 3};
    view.BtnBatchDelete->click();
    EXPECT_EQ(ListedIds(view), QList<qint64>({5, 4, 1}));
    // The flag with zero bounds removes every row of this program.
    asked = {true, 0, 0};
    view.BtnBatchDelete->click();
    EXPECT_TRUE(ListedIds(view).isEmpty());

    // Two statements in one isql run, tagged so their output lines can be told apart.
    const QString rows = Isql("select 'row', ID, VALUE_31 from PP_EXT_LETTER; select 'ex', count(*) from PP_EXT_LETTEREx;");
    EXPECT_TRUE(rows.contains(QRegularExpression("row\\s+7\\s+OTHER"))) << "another program's row stays";
    // Deleting row 6 also removed its PP_EXT_LETTEREx row.
    EXPECT_TRUE(rows.contains(QRegularExpression("ex\\s+0"))) << rows.toStdString();
    EXPECT_EQ(rows.count("row "), 1) << rows.toStdString();
    const QString log = RunIsql(DatabaseFile(), "select IGROUP, MSG from PP_LOG order by ID;");
    const QRegularExpression expected("6 删除历史数据 数据库编号:6 单号:SN6.*\\n.*6 批量删除历史数据 数据库编号 从:2 到3 .*\\n"
                                      ".*6 批量删除全部历史数据");
    EXPECT_TRUE(log.contains(expected)) << log.toStdString();
}

TEST_F(FrmViewExtLetter2Test, ReprintsTheStoredPageOfARow)
{
    AddWaybill(1, At(3, 1), {{31, "SN1"}});
    AddWaybill(2, At(3, 2), {{31, "SN2"}});
    // A stored page exists for row 1 only.
    AddHistory(" 中通 ", Record({MakeShapeItem({100, 100, 140, 120}, 0, 1, true)}), true, At(3, 1), 1);
    TFrmViewExt_Letter2 view;

    view.ListQuery()->Locate("ID", 2);
    view.BtnPrint->click();
    // Row 2 has no stored page, so a notice is shown and nothing is printed.
    EXPECT_EQ(Sink.BoxTexts(), QStringList({"未找到打印数据..."}));
    EXPECT_TRUE(PrintDevice.JobTitles.isEmpty());

    Sink.Requests.clear();
    view.ListQuery()->Locate("ID", 1);
    view.BtnPrint->click();
    EXPECT_EQ(Sink.BoxTexts(), QStringList({"按[是]继续打印，按[否]终止"}));
    // Row 1 asks whether to continue, then prints one page. The job title is the title and the row
    // id.
    EXPECT_EQ(PrintDevice.JobTitles, QStringList({"中通_1"}));
    EXPECT_EQ(PrintDevice.JobPages.size(), 1);
}

// "打印" with no printer listed says why the list did not come, never that there is no printer; a
// list that came empty says there is none. Nothing prints.
TEST_F(FrmViewExtLetter2Test, APrinterListThatDidNotComeSaysWhy)
{
    // A print device that lists no printers and reports the given list error.
    struct TUnlisted : ImagePrinterDevice {
        explicit TUnlisted(QString why) : ImagePrinterDevice({}, 96, 96), Why(std::move(why)) {}
        QString ListError() const override { return Why; }
        QString Why;
    };
    const QString why = SpoolerRefusalText(TSpoolerRefusal::ServiceUnreachable, QString(), QStringLiteral("Connection refused"));
    AddWaybill(1, At(3, 1), {{31, "SN1"}});
    AddHistory(" 中通 ", Record({MakeShapeItem({100, 100, 140, 120}, 0, 1, true)}), true, At(3, 1), 1);
    TFrmViewExt_Letter2 view;
    view.ListQuery()->Locate("ID", 1);
    for (const QString &listError : {why, QString()}) {
        SCOPED_TRACE(listError.toStdString());
        TUnlisted none(listError);
        SetPrinter(&none);
        Sink.Requests.clear();
        view.BtnPrint->click();
        // A nonempty list error is shown as it is. An empty one gives the no-printer message.
        EXPECT_EQ(Sink.BoxTexts(), QStringList({listError.isEmpty() ? QStringLiteral("未发现打印机!") : why}));
        EXPECT_TRUE(none.Titles.isEmpty());
    }
    // The fixture's own device is restored for the rest of the fixture.
    SetPrinter(&PrintDevice);
}

TEST_F(FrmViewExtLetter2Test, ExportsAndCopiesTheGrid)
{
    AddWaybill(1, At(3, 1), {{2, "张三"}, {31, "SN1"}});
    ASSERT_TRUE(ExecSqlCommit(QStringLiteral("insert into PP_USER (SID, USERID, USERNAME, USERSTATUS) values (1, -99, 'admin', 1)")));
    TFrmViewExt_Letter2 view;

    RegisterExcelStandIn();
    QTemporaryDir dir;
    const QString file = dir.filePath("运单.xlsx");
    // The save path is taken from the sink's text answers.
    Sink.TextAnswers = {file};
    view.BtnExport->click();
    QByteArray output;
    // openpyxl reads the first sheet back and prints each row with its cells joined by '|'.
    const int rc = RunProgram("/usr/bin/python3",
                              {"-c",
                               "import sys, openpyxl\n"
                               "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                               "for r in ws.iter_rows(values_only=True): print('|'.join('' if v is None else str(v) for v in r))\n",
                               file},
                              {}, &output);
    ASSERT_EQ(rc, 0) << output.toStdString();
    const QStringList lines = QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);
    // A header line plus the one waybill.
    ASSERT_EQ(lines.size(), 2);
    QStringList captions;
    for (int i = 0; i < view.DBGrid1->ColumnCount(); ++i)
        if (view.DBGrid1->Columns(i).Visible)
            captions << view.DBGrid1->Columns(i).Title;
    // The header lists the titles of the visible columns, in grid order.
    EXPECT_EQ(lines[0], captions.join('|'));
    EXPECT_TRUE(lines[1].contains("张三|") && lines[1].contains("SN1")) << lines[1].toStdString();

    // The copy leaves out the first column, the operator.
    Sink.Requests.clear();
    view.CopyAction->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    // Each copied line is a title and a bracketed value, starting from the ID column.
    EXPECT_TRUE(copied.startsWith("编号 [1]\r\n")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("收件人--名称 [张三]")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("快递单号 [SN1]")) << copied.toStdString();
    EXPECT_FALSE(copied.contains("admin"));
    EXPECT_EQ(Sink.BoxTexts(), QStringList({"已复制到剪贴板"}));

    // The window, written for a reviewer.
    view.setWindowState(Qt::WindowNoState);
    view.resize(1280, 500);
    view.show();
    EXPECT_TRUE(view.grab().save(ReviewFolder() + "FrmViewExt_Letter2.png"));
}
