/*
 * Tests the single-table editor in three layers. Free builder functions turn TDbEditInfo column
 * descriptions and TSingleTableSettings into select, insert, update and delete statements. Helpers
 * size grid columns and labels. TSingleTable_Edit_Frm then ties these together against a real
 * database copy. The builder test compares exact SQL text and bound parameters, so every blank in
 * the expected strings matters. The SingleTableEditor fixture pins the program clock, opens the
 * main database and records message boxes; its Isql helper closes that connection, so it is a
 * test's last database step.
 */
#include "Frm_SingleTable_Edit.h"

#include "FireBirdDb.h"
#include "HintEdit.h"
#include "MessageSink.h"
#include "ProgramClock.h"
#include "TestSupport.h"
#include "WenkSqlDb.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QSplitter>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// The caption equals the field name. The expected selects show that columns with code 1 are read
// through trim() and columns with code 3 are not.
TDbEditInfo Column(const QString &name, quint8 code, bool readOnly = false, bool uuid = false)
{
    TDbEditInfo info;
    info.FieldName = name;
    info.Caption = name;
    info.DataType = code;
    info.ReadOnly = readOnly;
    info.IsUuid = uuid;
    return info;
}

// Wraps a value with its text and typed forms. For read-only generated columns the value is never
// bound; for example, 77 for the vehicles id never appears in a parameter list.
TEditorSqlValue Typed(const QVariant &value)
{
    return {true, value.toString(), value};
}

// One builder scenario: Configure fills the settings, and Columns and Values go in. MasterKey
// feeds the detail link condition when ShowRoot is set, for example 3 gives "RootID = 3". Key is
// the row key used by update and delete. The remaining fields are the exact expected statements
// and parameters.
struct TBuilderCase {
    const char *Rule;
    std::function<void(TSingleTableSettings &)> Configure;
    std::vector<TDbEditInfo> Columns;
    std::vector<TEditorSqlValue> Values;
    qint64 MasterKey;
    // Key's first flag is true only in the text-key case, where update and delete compare
    // Trim(CODE) against a cast parameter instead of "ID = ?".
    TRowKey Key;
    QString Select;
    QString Insert;
    TSqlParams InsertParams;
    QString Update;
    TSqlParams UpdateParams;
    QString Delete;
};

} // namespace

TEST(SingleTableStatements, BuildersFollowColumnsAndSettings)
{
    static const TBuilderCase cases[] = {
        {"vehicles: application filter in select and insert, integer key from the generator",
         [](TSingleTableSettings &s) {
             // UseAppIdFilter adds "abc.appid = 29" to the select and puts appid 29 first in the
             // insert. The read-only id takes Gen_Id from GeneratorName, so the update binds only
             // the two texts plus key 5.
             s.SelectSource = s.InsertTable = s.UpdateTable = s.DeleteTable = "PP_CARINFO";
             s.KeyField = "ID";
             s.GeneratorName = "GEN_PP_CARINFO";
             s.UseAppIdFilter = true;
         },
         {Column("id", 3, true), Column("LINENAME", 1), Column("CARNAME", 1)},
         {Typed(qint64(77)), Typed("L1"), Typed("C1")},
         0,
         {false, "5", qint64(5)},
         "select abc.id , trim(abc.LINENAME) as \"LINENAME\" , trim(abc.CARNAME) as \"CARNAME\"  from PP_CARINFO  abc "
         " where abc.appid = 29 order by  abc.ID  ;",
         "Insert Into PP_CARINFO (appid, id, LINENAME, CARNAME) values (29, Gen_Id(GEN_PP_CARINFO, 1), ?, ?);",
         {"L1", "C1"},
         "Update  PP_CARINFO set   LINENAME = ?,   CARNAME = ? where ID = ?;",
         {"L1", "C1", qint64(5)},
         "delete from PP_CARINFO where ID = ?;"},
        {"price classes under a master key: UUID from the database, set list ends without a separator",
         [](TSingleTableSettings &s) {
             // ShowRoot with DetailLinkField adds "RootID = 3" from MasterKey 3 to the select and
             // appends RootID 3 to the insert. The read-only UUID column gets
             // UUID_TO_CHAR(GEN_UUID()), so "ignored" is never bound and the update sets only
             // PriceName.
             s.SelectSource = s.InsertTable = s.UpdateTable = s.DeleteTable = "PP_Ext_LetterPriceNameDetail";
             s.KeyField = "ID";
             s.GeneratorName = "GEN_PP_LETTERPRICENAMEDETAIL";
             s.UseAppIdFilter = true;
             s.ShowRoot = true;
             s.DetailLinkField = "RootID";
         },
         {Column("PriceName", 1), Column("InnerID", 1, true, true), Column("id", 3, true)},
         {Typed("中通"), Typed("ignored"), Typed(qint64(0))},
         3,
         {false, "4", qint64(4)},
         "select trim(abc.PriceName) as \"PriceName\" , trim(abc.InnerID) as \"InnerID\" , abc.id  from "
         "PP_Ext_LetterPriceNameDetail  abc  where abc.appid = 29 and RootID = 3 order by  abc.ID  ;",
         "Insert Into PP_Ext_LetterPriceNameDetail (appid, PriceName, InnerID, id, RootID) values (29, ?, "
         "UUID_TO_CHAR(GEN_UUID()), Gen_Id(GEN_PP_LETTERPRICENAMEDETAIL, 1), 3);",
         {"中通"},
         "Update  PP_Ext_LetterPriceNameDetail set   PriceName = ? where ID = ?;",
         {"中通", qint64(4)},
         "delete from PP_Ext_LetterPriceNameDetail where ID = ?;"},
        {"price list: the lookup's sub-select follows its code column; an empty lookup binds minus one",
         [](TSingleTableSettings &s) {
             // Without UseAppIdFilter no appid appears anywhere. The lookup column adds a
             // sub-select over LookupSql aliased b, joined on LookupCodeField and named by
             // LookupDisplayName. Its -1 value is bound unchanged.
             s.SelectSource = s.InsertTable = s.UpdateTable = s.DeleteTable = "PP_Ext_LetterPriceList";
             s.KeyField = "ID";
             s.GeneratorName = "GEN_PP_LETTERPRICELIST";
         },
         {Column("id", 3, true),
          [] {
              TDbEditInfo area = Column("AREAID", 3);
              area.IsLookup = true;
              area.LookupSql = "select ID, NAME from PROVINCE";
              area.LookupCodeField = "id";
              area.LookupNameField = "name";
              area.LookupAlias = "b";
              area.LookupDisplayName = "PROVINCE";
              area.LookupLinkField = "AREAID";
              return area;
          }()},
         {Typed(qint64(0)), Typed(qint64(-1))},
         0,
         {false, "9", qint64(9)},
         "select abc.id , abc.AREAID ,( select name from (select ID, NAME from PROVINCE)  b where abc.AREAID=b.id) "
         "as \"PROVINCE\"  from PP_Ext_LetterPriceList  abc  order by  abc.ID  ;",
         "Insert Into PP_Ext_LetterPriceList (id, AREAID) values (Gen_Id(GEN_PP_LETTERPRICELIST, 1), ?);",
         {qint64(-1)},
         "Update  PP_Ext_LetterPriceList set   AREAID = ? where ID = ?;",
         {qint64(-1), qint64(9)},
         "delete from PP_Ext_LetterPriceList where ID = ?;"},
        {"text key: its value comes from its editor and the condition trims both sides; master without filter",
         [](TSingleTableSettings &s) {
             // The text key CODE is inserted from its editor but left out of the update's set
             // list. The quote in A'1 travels as a parameter. ShowRoot without the app filter
             // gives a where clause holding only "PARAID = 12", and the select source may be a
             // sub-query.
             s.SelectSource = "(select * from CITY where 1=1)";
             s.InsertTable = s.UpdateTable = s.DeleteTable = "CITY";
             s.KeyField = "CODE";
             s.GeneratorName = "GEN_PP_CITY";
             s.ShowRoot = true;
             s.DetailLinkField = "PARAID";
         },
         {Column("CODE", 1), Column("NAME", 1)},
         {Typed("A'1"), Typed("N")},
         12,
         {true, "A1  ", "A1  "},
         "select trim(abc.CODE) as \"CODE\" , trim(abc.NAME) as \"NAME\"  from (select * from CITY where 1=1)  abc "
         " where PARAID = 12 order by  abc.CODE  ;",
         "Insert Into CITY (CODE, NAME, PARAID) values (?, ?, 12);",
         {"A'1", "N"},
         "Update  CITY set   NAME = ? where Trim(CODE) = Trim(cast(? as varchar(8191)));",
         {"N", "A1  "},
         "delete from CITY where Trim(CODE) = Trim(cast(? as varchar(8191)));"},
        {"order by with a direction; a last UUID column that is not read-only is not selected",
         [](TSingleTableSettings &s) {
             // OrderBy is trimmed and prefixed with the alias, keeping its direction. The trailing
             // non-read-only UUID column is left out of the select, while the insert still
             // generates it.
             s.SelectSource = s.InsertTable = s.UpdateTable = s.DeleteTable = "T";
             s.KeyField = "ID";
             s.OrderBy = "  CREATEDATETIME descending ";
         },
         {Column("NAME", 1), Column("X", 1, false, true)},
         {Typed("n"), TEditorSqlValue()},
         0,
         {false, "1", qint64(1)},
         "select trim(abc.NAME) as \"NAME\"  from T  abc  order by  abc.CREATEDATETIME descending  ;",
         "Insert Into T (NAME, X) values (?, UUID_TO_CHAR(GEN_UUID()));",
         {"n"},
         "Update  T set   NAME = ? where ID = ?;",
         {"n", qint64(1)},
         "delete from T where ID = ?;"},
    };
    for (const TBuilderCase &c : cases) {
        SCOPED_TRACE(c.Rule);
        TSingleTableSettings settings;
        c.Configure(settings);
        std::vector<TDbEditInfo> columns = c.Columns;
        EXPECT_EQ(BuildSelectSql(columns, settings, c.MasterKey), c.Select);
        const TSqlStatement insert = BuildInsertSql(columns, settings, c.Values, c.MasterKey);
        EXPECT_EQ(insert.Text, c.Insert);
        EXPECT_EQ(insert.Params, c.InsertParams);
        const TSqlStatement update = BuildUpdateSql(columns, settings, c.Values, c.Key);
        EXPECT_EQ(update.Text, c.Update);
        EXPECT_EQ(update.Params, c.UpdateParams);
        EXPECT_EQ(BuildDeleteSql(settings, c.Key).Text, c.Delete);
    }
}

TEST(SingleTableStatements, WidthsFollowCaptionsAndSteps)
{
    // Each row gives caption, minimum width and type code with the expected width. For example, 16
    // characters at 18 each give 288, and "省" plus 15 blanks also gives 288, so blanks count like
    // any character.
    static const struct {
        const char *Caption;
        int MinWidth;
        quint8 Code;
        int Expected;
    } grid[] = {
        {"1234567890123456", 0, 1, 288},   // 18 per character
        {"编号", 0, 3, 50},                 // at least 50
        {"编号", 120, 1, 120},              // a larger minimum width wins
        {"省               ", 0, 1, 288},  // blanks widen the column
        {"日期", 150, 11, 150},             // date-time: its minimum width from 72 up
        {"日期", 50, 11, 72},
        {"ab", 64, 1, 60},                  // exactly 64 becomes 60
    };
    // Captions are stored as UTF-8 literals, so they are decoded with fromUtf8 before measuring.
    for (const auto &row : grid)
        EXPECT_EQ(SingleTableGridColumnWidth(QString::fromUtf8(row.Caption), row.MinWidth, row.Code), row.Expected)
            << row.Caption;
    // Text widths up to 47 give 50, and from 48 up to 196 the width is the text plus 3 (48 to 51,
    // 196 to 199). Widths from 197 to 247 give 250, and 248 gives 251 again.
    static const struct {
        int TextWidth;
        int Expected;
    } labels[] = {{27, 50}, {46, 50}, {47, 50}, {48, 51}, {196, 199}, {197, 250}, {207, 250}, {246, 250}, {247, 250},
                  {248, 251}};
    for (const auto &row : labels)
        EXPECT_EQ(SingleTableLabelWidth(row.TextWidth), row.Expected) << row.TextWidth;
    // AddLookupCaption appends "FIELD=caption," with the field trimmed and upper-cased and the
    // caption trimmed. LookupColumnCaption matches lower-case "name" to NAME and returns an empty
    // string for a field not in the list.
    EXPECT_EQ(AddLookupCaption(AddLookupCaption(QString(), " id ", "编号"), "name", " 城市 "), "ID=编号,NAME=城市,");
    EXPECT_EQ(LookupColumnCaption("ID=编号,NAME=城市,", "name"), "城市");
    EXPECT_EQ(LookupColumnCaption("ID=编号,NAME=城市,", "PINYIN"), "");
}

namespace {

class SingleTableEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pinned clock makes any time the form stamps the same on every run.
        SetProgramNowForTest([] { return QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)); });
        OpenMainDatabase("db\\QELV_DATA3.FDB");
    }
    void TearDown() override
    {
        CloseMainDatabase();
        SetProgramNowForTest(nullptr);
    }
    // Isql closes the program's connection before running the tool, so a test releases its form
    // first, as the first editor test does with form.reset().
    QString Isql(const QString &sql)
    {
        CloseMainDatabase();
        return RunIsql(Folder.File("db/QELV_DATA3.FDB"), "set list on;\n" + sql + "\n");
    }
    // The vehicles table with a line-name editor longer than its column.
    std::unique_ptr<TSingleTable_Edit_Frm> Vehicles()
    {
        std::unique_ptr<TSingleTable_Edit_Frm> form(NewSingleTableEditor());
        form->SetTableName("PP_CARINFO");
        form->KeyField = "ID";
        form->GeneratorName = "GEN_PP_CARINFO";
        form->UseAppIdFilter = true;
        // The order of AddField calls fixes the index used by Type, EditorOf and LabelOf: 0 is id,
        // 1 is LINENAME and 2 is CARNAME.
        form->AddField("id", "编号", "", 3, 16, true, false);
        form->AddField("LINENAME", "线路", "", 1, 40, false, false);
        form->AddField("CARNAME", "车辆名称", "", 1, 16, false, false);
        return form;
    }
    std::unique_ptr<TSingleTable_Edit_Frm> Log(bool picker)
    {
        std::unique_ptr<TSingleTable_Edit_Frm> form(NewSingleTableEditor());
        // In select mode the edit panel and New button are hidden and Save becomes the disabled
        // "选择" button, as the picker test checks.
        form->SetSelectMode(picker);
        form->SetTableName("PP_LOG");
        form->KeyField = "ID";
        form->GeneratorName = "GEN_PP_LOG";
        form->UseAppIdFilter = true;
        form->ResultKeyField = "id";
        form->SetCopyMenu(true);
        // Indices here are 0 id, 1 OPNAME, 2 DT with code 11 (a date-time picker) and 3 MSG.
        form->AddField("id", "编号", "", 3, 16, true, false);
        form->AddField("OPNAME", "操作员", "", 1, 32, false, false);
        form->AddField("DT", "日期", "日期", 11, 100, false, false);
        form->AddField("MSG", "内容", "内容", 1, 300, false, false);
        return form;
    }
    static void Type(TSingleTable_Edit_Frm &form, int index, const QString &text)
    {
        // Type only suits text editors: the cast yields null for any other kind, such as the
        // date-time picker at index 2.
        qobject_cast<THintEdit *>(form.EditorOf(index))->setText(text);
    }

    TTempProgramFolder Folder{true};
    TRecordingMessageSink Sink;
    // Sink is declared before Guard, so it is constructed before the guard takes its address and
    // destroyed after it.
    TMessageSinkGuard Guard{&Sink};
};

} // namespace

TEST_F(SingleTableEditor, ButtonsFollowTheModeAndValuesLandAsTyped)
{
    auto form = Log(false);
    form->BuildEditors();
    ASSERT_EQ(form->Labels().size(), 4u);
    ASSERT_EQ(form->Editors().size(), 4u);
    // The five digits are the enabled flags of New, Edit, Delete, Cancel and Save. Browsing shows
    // "11100" and editing "00011".
    auto states = [&] {
        return QString("%1%2%3%4%5").arg(form->BtnNew->isEnabled()).arg(form->BtnEdit->isEnabled())
            .arg(form->BtnDel->isEnabled()).arg(form->BtnCancle->isEnabled()).arg(form->BtnSave->isEnabled());
    };
    EXPECT_EQ(states(), "11100");
    form->BtnNew->click();
    EXPECT_EQ(form->Mode(), 0);
    EXPECT_EQ(states(), "00011");
    Type(*form, 1, "admin");
    // Quotes, a semicolon and a comment marker must reach the database unchanged. SqlValue shows
    // the single quote doubled inside quotes.
    Type(*form, 3, "it's; -- kept \"as\" typed");
    auto *picker = qobject_cast<TXDateTimePicker *>(form->EditorOf(2));
    picker->setDateTime(QDateTime(QDate(2025, 12, 31), QTime(23, 58, 7)));
    form->BtnSave->click();
    // A successful save leaves Mode at 4 and restores the browse buttons without any message box.
    EXPECT_EQ(form->Mode(), 4);
    EXPECT_EQ(states(), "11100");
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join("|").toStdString();
    EXPECT_EQ(form->Fields()[3].SqlValue, "'it''s; -- kept \"as\" typed'");
    ASSERT_EQ(form->MainData()->RecordCount(), 1);

    // Editing only the minutes keeps the date and the rest of the time.
    form->BtnEdit->click();
    EXPECT_EQ(form->Mode(), 1);
    // Only the minute changes, 58 to 59, and the stored value must show the new minute with the
    // date and seconds kept.
    picker->setDateTime(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 7)));
    form->BtnSave->click();
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());
    form.reset();
    const QString out = Isql("select OPNAME, DT, MSG, APPID from PP_LOG;");
    EXPECT_NE(out.indexOf("2025-12-31 23:59:07"), -1) << out.toStdString();
    EXPECT_NE(out.indexOf("it's; -- kept \"as\" typed"), -1) << out.toStdString();
    // APPID 29 comes from UseAppIdFilter although no editor set it. OPNAME printed once proves the
    // edit updated the row instead of adding a second one.
    EXPECT_NE(out.indexOf(QRegularExpression("APPID\\s+29")), -1) << out.toStdString();
    EXPECT_EQ(out.count("OPNAME"), 1);
}

TEST_F(SingleTableEditor, RefusedAndFailedSavesTellTheUser)
{
    auto form = Vehicles();
    TDbEditInfo info;
    form->GetFieldInfo(2, info);
    ASSERT_TRUE(info.Found);
    // The caption "车辆名称" is never empty, so this validator always throws. Its message becomes
    // ErrorText and the label's suffix, and the save reports "新建失败!".
    info.OnValidate = [](TDbEditInfo &column) -> bool {
        if (column.Caption.isEmpty())
            return true;
        throw std::runtime_error("不能为空");
    };
    form->SetFieldInfo(2, info);
    // Index 7 is past the three fields, so the lookup reports Found false.
    form->GetFieldInfo(7, info);
    EXPECT_FALSE(info.Found);
    form->BuildEditors();

    form->BtnNew->click();
    Type(*form, 1, "L");
    form->BtnSave->click();
    ASSERT_EQ(Sink.BoxTexts().size(), 1);
    EXPECT_TRUE(Sink.BoxTexts()[0].contains("新建失败!")) << Sink.BoxTexts()[0].toStdString();
    EXPECT_FALSE(Sink.BoxTexts()[0].contains("truncation"));
    // A failed validation prefixes the label with "*", appends the message, makes it 55 high and
    // paints it red.
    EXPECT_EQ(form->LabelOf(2)->text(), "*车辆名称:不能为空");
    EXPECT_EQ(form->LabelOf(2)->height(), 55);
    EXPECT_EQ(form->LabelOf(2)->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(form->Fields()[2].ErrorText, "不能为空");

    // Without the validator: a name longer than the column fails in the database.
    form->GetFieldInfo(2, info);
    info.OnValidate = nullptr;
    form->SetFieldInfo(2, info);
    Sink.Requests.clear();
    form->BtnNew->click();
    // The 35-character text fits the 40 given to the LINENAME editor but not its column. The
    // database therefore reports a truncation after the failure line, no row is stored, and label
    // 2 returns to its plain caption.
    Type(*form, 1, "a line name far longer than sixteen");
    form->BtnSave->click();
    ASSERT_EQ(Sink.BoxTexts().size(), 1);
    EXPECT_TRUE(Sink.BoxTexts()[0].contains("新建失败!\r\n")) << Sink.BoxTexts()[0].toStdString();
    EXPECT_TRUE(Sink.BoxTexts()[0].contains("truncation")) << Sink.BoxTexts()[0].toStdString();
    EXPECT_EQ(form->LabelOf(2)->text(), "车辆名称");
    EXPECT_EQ(form->MainData()->RecordCount(), 0);
}

TEST_F(SingleTableEditor, PickerReturnsTheRowKeyAndCopiesRowText)
{
    // Rows 11 and 12 carry appid 29 and row 13 carries 30, so the app filter leaves two rows.
    ASSERT_TRUE(ExecSqlCommit("insert into PP_LOG (ID, APPID, OPNAME, DT, IGROUP, MSG) values "
                              "(11, 29, 'a', '2026-01-01 08:00:00', 1, 'first')"));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_LOG (ID, APPID, OPNAME, DT, IGROUP, MSG) values "
                              "(12, 29, 'b', '2026-01-02 08:00:00', 1, 'second')"));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_LOG (ID, APPID, OPNAME, DT, IGROUP, MSG) values "
                              "(13, 30, 'c', '2026-01-03 08:00:00', 1, 'other program')"));
    auto form = Log(true);
    form->BuildEditors();
    EXPECT_TRUE(form->EditPanel->isHidden());
    EXPECT_TRUE(form->BtnNew->isHidden());
    EXPECT_EQ(form->BtnSave->text(), "选择");
    EXPECT_FALSE(form->BtnSave->isEnabled());
    ASSERT_EQ(form->MainData()->RecordCount(), 2);
    EXPECT_EQ(form->PickResult, 0);
    // Last makes row 12 current. N1Click copies that row's text to the clipboard and shows it in
    // one box.
    form->MainData()->Last();

    form->N1Click();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains("second")) << copied.toStdString();
    ASSERT_EQ(Sink.BoxTexts().size(), 1);
    EXPECT_EQ(Sink.BoxTexts()[0], "已复制到剪贴板:\r\n" + copied);

    form->MainDbGridDblClick();
    // A double click in picker mode sets PickResult to 6 and ResultKey from ResultKeyField, which
    // is 12 for the current row.
    EXPECT_EQ(form->PickResult, 6);
    EXPECT_EQ(form->ResultKey, 12);
}
