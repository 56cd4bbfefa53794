/*
 * Tests row merging: rows whose keys match are folded into the first row of that key, and the
 * source fields' texts are appended to its target field after their separators. Free tests drive
 * MergeRows on in-memory rows built by Rows, read results back with Column, and start from the
 * options in Options. MergeRows returns a new dataset, or an empty result when the options cannot
 * merge. The fixture tests load bound CSV rows into the main window and check that MergeExcelRows
 * swaps in the merged dataset and keeps the grid, labels and row handlers in step.
 */
#include "MainFixture.h"

#include "Base64.h"
#include "CodePage.h"
#include "DesignedControls.h"
#include "MainExcelRows.h"
#include "MainMerge.h"
#include "PrintControls.h"
#include "QELVControlComm.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

namespace {

// Rows of (recipient, phone, goods, remark); every value text.
std::unique_ptr<TWenkMemoryDataSet> Rows(const QList<QStringList> &values)
{
    auto rows = std::make_unique<TWenkMemoryDataSet>();
    // Field 0 is BoPrint and the four text fields follow in order, so row value i goes to field i
    // + 1; values a row leaves out stay unset.
    rows->FieldDefs().Add("BoPrint", ftInteger);
    for (const char *name : {"Name", "Phone", "Goods", "Remark"})
        rows->FieldDefs().Add(name, ftWideString, 200);
    rows->Open();
    for (const QStringList &row : values) {
        rows->Append();
        // Every built row is marked 1 for printing before its texts are set.
        rows->Fields(0)->SetAsInteger(1);
        for (int i = 0; i < row.size(); ++i)
            rows->Fields(i + 1)->SetAsString(row[i]);
        rows->Post();
    }
    return rows;
}

QStringList Column(TDataSet *rows, const QString &field)
{
    QStringList values;
    // The walk leaves the cursor at Eof, so callers that need a current row must move it again
    // afterwards.
    for (rows->First(); !rows->Eof(); rows->Next())
        values << rows->FieldByName(field)->AsString();
    return values;
}

TMergeOptions Options(int useKey2, int blankRule)
{
    TMergeOptions options;
    // Key and target names are given in capitals so that the name lookups are also exercised
    // without regard to case.
    options.KeyField1 = "NAME";
    options.KeyField2 = "PHONE";
    options.UseKey2 = useKey2;
    options.UseBlankRule = blankRule;
    options.TargetField = "GOODS";
    options.SourceFields[0] = "GOODS";
    options.Separators[0] = "/";
    return options;
}

} // namespace

TEST(MainMerge, RowsOfOneRecipientJoinTheirTexts)
{
    static const struct {
        const char *Rule;
        int UseKey2, BlankRule;
        QList<QStringList> Source;
        QStringList Goods;   // the merged rows' goods, in order
    } cases[] = {
        {"first key, trimmed and case-insensitive",
         0, -1,
         {{"Li", "1", "a"}, {" LI ", "2", "b"}, {"Wang", "3", "c"}, {"li", "4", "d"}},
         {"a/b/d", "c"}},
        {"both keys must match",
         1, -1,
         {{"Li", "1", "a"}, {"li", " 1 ", "b"}, {"Li", "2", "c"}},
         {"a/b", "c"}},
        {"a blank recipient joins the row added just before it",
         0, 1,
         {{"Li", "1", "a"}, {"Wang", "2", "b"}, {"  ", "", "c"}, {"Li", "", "d"}, {"Zhao", "", "e"}},
         {"a/d", "b/c", "e"}},
        {"a blank recipient without the rule is its own row, and later blanks join it",
         0, 0,
         {{"Li", "1", "a"}, {"", "", "b"}, {"", "", "c"}},
         {"a", "b/c"}},
        {"no key rule: only blanks join the last row",
         -1, 1,
         {{"Li", "1", "a"}, {"Li", "1", "b"}, {"", "", "c"}},
         {"a", "b/c"}},
    };
    // Each case builds its own source, so no case sees rows that an earlier merge changed.
    for (const auto &c : cases) {
        auto source = Rows(c.Source);
        const TMergeOptions options = Options(c.UseKey2, c.BlankRule);
        auto merged = MergeRows(source.get(), options);
        ASSERT_TRUE(merged) << c.Rule;
        EXPECT_EQ(Column(merged.get(), "Goods"), c.Goods) << c.Rule;
    }
}

TEST(MainMerge, SeparatorsAndTheRepeatedField)
{
    // The fourth value fills Remark, which the options below name as a source field.
    auto source = Rows({{"Li", "1", "a", "r1"}, {"li", "2", "b", "r2"}});
    TMergeOptions options = Options(0, -1);
    options.SourceFields[0] = "Goods";
    options.SourceFields[1] = " goods ";   // names the same field: appended once
    options.SourceFields[2] = "Remark";
    options.SourceFields[3] = "Phone";
    options.Separators[0] = ",";
    options.Separators[1] = "[";
    options.Separators[2] = " ";            // a blank is a separator too
    // The target is still GOODS, so the second row's texts go into Goods, while Remark keeps the
    // first row's value, r1.
    auto merged = MergeRows(source.get(), options);
    ASSERT_TRUE(merged);
    EXPECT_EQ(Column(merged.get(), "Goods"), QStringList{"a,b[r2[ 2 "});
    EXPECT_EQ(Column(merged.get(), "Remark"), QStringList{"r1"});
}

TEST(MainMerge, StoredNamesFindPaddedHeaders)
{
    // The header names carry spaces, yet "NAME" and "GOODS" must still find them once trimmed and
    // matched without regard to case.
    TWenkMemoryDataSet rows;
    rows.FieldDefs().Add(" Name ", ftWideString, 20);
    rows.FieldDefs().Add("Goods  ", ftWideString, 20);
    rows.Open();
    rows.AppendRecord({"Li", "a"});
    rows.AppendRecord({"li", "b"});
    TMergeOptions options = Options(0, -1);
    options.TargetField = "GOODS";
    auto merged = MergeRows(&rows, options);
    ASSERT_TRUE(merged);
    // The merged rows keep the stored, padded field name, so the column is read as "Goods  ".
    EXPECT_EQ(Column(merged.get(), "Goods  "), QStringList{"a/b"});
}

TEST(MainMerge, OptionsThatCannotMergeChangeNothing)
{
    // One source serves every case, because a refused merge is expected to leave it unchanged.
    auto source = Rows({{"Li", "1", "a"}, {"Li", "1", "b"}});
    static const struct {
        const char *Rule;
        const char *Key1, *Key2, *Target;
        int UseKey2;
    } cases[] = {
        {"first key missing", "Nobody", "PHONE", "GOODS", 0},
        {"second key missing with both keys", "NAME", "", "GOODS", 1},
        {"target missing: matched rows would vanish", "NAME", "PHONE", "", 0},
        {"target names no field", "NAME", "PHONE", "Nothing", 0},
    };
    for (const auto &c : cases) {
        TMergeOptions options = Options(c.UseKey2, -1);
        options.KeyField1 = c.Key1;
        options.KeyField2 = c.Key2;
        options.TargetField = c.Target;
        EXPECT_FALSE(MergeRows(source.get(), options)) << c.Rule;
    }
    // A null dataset is refused as well.
    EXPECT_FALSE(MergeRows(nullptr, Options(0, -1)));
}

TEST(MainMerge, MergingMergedRowsAgainAndAKeyTheMergeChanges)
{
    auto source = Rows({{"Li", "1", "a"}, {"Wang", "2", "b"}, {"Li", "3", "c"}});
    const TMergeOptions options = Options(0, -1);
    auto once = MergeRows(source.get(), options);
    ASSERT_TRUE(once);
    // Merging the already merged rows again changes nothing, since each key is then left with only
    // one row.
    auto twice = MergeRows(once.get(), options);
    ASSERT_TRUE(twice);
    EXPECT_EQ(Column(twice.get(), "Goods"), (QStringList{"a/c", "b"}));

    // The target is the key itself: the joined row no longer matches its old key.
    TMergeOptions onKey = Options(0, -1);
    onKey.TargetField = "NAME";
    onKey.SourceFields[0] = "PHONE";
    auto rows = Rows({{"Li", "1"}, {"Li", "2"}, {"Li", "3"}});
    auto merged = MergeRows(rows.get(), onKey);
    ASSERT_TRUE(merged);
    // Trace: Li plus "/" plus 2 gives "Li/2"; the third Li no longer matches that key, so it
    // starts a new row holding just "Li".
    EXPECT_EQ(Column(merged.get(), "Name"), (QStringList{"Li/2", "Li"}));
}

TEST(MainMerge, OptionsComeFromTheSettingsXml)
{
    QObject owner;
    const QString xml = QStringLiteral("<Root><COMBINE_CB_1 VALUE=\"NAME\"/><COMBINE_CB_USE2 VALUE=\"1\"/>"
                                       "<COMBINE_CA_1 VALUE=\"GOODS\"/><COMBINE_CA_3 VALUE=\"REMARK\"/>"
                                       "<COMBINE_SEDIT_2 VALUE=\"%1\"/></Root>")
                            .arg(EncodeStringEx(" ; "));
    // The expected values show the mapping: COMBINE_CB_1 gives the first key, COMBINE_CA_1 the
    // target, COMBINE_CA_3 SourceFields[1], and COMBINE_SEDIT_2 Separators[1], which is decoded
    // from EncodeStringEx.
    const TMergeOptions options = TMergeOptions::FromSettingsXml(xml, &owner);
    EXPECT_EQ(options.KeyField1, "NAME");
    EXPECT_EQ(options.UseKey2, 1);
    EXPECT_EQ(options.UseBlankRule, -1);   // missing
    EXPECT_EQ(options.TargetField, "GOODS");
    EXPECT_EQ(options.SourceFields[1], "REMARK");
    EXPECT_EQ(options.Separators[1], " ; ");
}

class MainMergeWindow : public TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        // Bound rows come from the PP_DATABIND table, so the main database must be open before any
        // control is bound.
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        RegisterPrintControls();
        MainControlList.clear();
        Window->SetUpExcelGrid();
        Page = std::make_unique<QWidget>();
    }
    void TearDown() override
    {
        // Page owns the controls created on it, so it is released before the shared control list
        // is cleared.
        Page.reset();
        MainControlList.clear();
        TMainWindowTest::TearDown();
    }
    std::unique_ptr<QWidget> Page;
};

TEST_F(MainMergeWindow, TheBoundRowsAreReplacedByTheMergedOnesAllMarkedForPrinting)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("orders.csv");
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The CSV is written through ToCodePage, so the Chinese header and values must read back as
    // the same field names.
    file.write(ToCodePage("\"收货人\",\"宝贝\"\r\n张三,书\r\n李四,笔\r\n张三,纸\r\n"));
    file.close();
    // BINDTYPE 2 together with the CSV path as BINDVALUE makes source SRC-1 a file source, the
    // same type the edit is given below.
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DATABIND (INNERID, TITLE, BINDVALUE, BINDTYPE) values (?, ?, ?, ?)",
                              {"SRC-1", "t", csv, 2}));
    QWidget *edit = CreatePrintControl("TQELVEdit", Page.get());
    IQELVElment *element = Supports<IQELVElment>(AsInterface(edit));
    IQELVDataBind *bind = Supports<IQELVDataBind>(element->GetDesign());
    bind->SetBindType(2);
    bind->SetBindSource("SRC-1");
    bind->SetBindField("收货人");
    Window->OpenBoundData();
    // On failure the window's log memo is printed to show why the rows did not load.
    ASSERT_TRUE(Window->ExcelTabel2 && Window->ExcelTabel2->Active()) << Window->XMemo1->toPlainText().toStdString();
    TWenkMemoryDataSet *before = Window->ExcelTabel2;

    // The key is the recipient column alone; COMBINE_CA_2 sets 宝贝 as the first source field,
    // joined with "+". Trace: 张三's 书 and 纸 become 书+纸, and 李四 stays 笔.
    Window->CurrentSettingsXml = QStringLiteral("<Root><COMBINE_CB_1 VALUE=\"收货人\"/><COMBINE_CB_USE2 VALUE=\"0\"/>"
                                                "<COMBINE_CA_1 VALUE=\"宝贝\"/><COMBINE_CA_2 VALUE=\"宝贝\"/>"
                                                "<COMBINE_SEDIT_1 VALUE=\"%1\"/></Root>")
                                     .arg(EncodeStringEx("+"));
    Window->MergeExcelRows();
    TWenkMemoryDataSet *rows = Window->ExcelTabel2;
    // A merge replaces the dataset object instead of editing the old one in place, and the grid
    // must follow the new one.
    ASSERT_NE(rows, before);
    EXPECT_EQ(Window->ExcelGrid->DataSet(), rows);
    EXPECT_EQ(Column(rows, "宝贝"), (QStringList{"书+纸", "笔"}));
    // The field is looked up without regard to case, and every merged row is marked 1 for
    // printing.
    EXPECT_EQ(Column(rows, "Boprint"), (QStringList{"1", "1"}));
    EXPECT_EQ(Window->LbRecordCount->text(), "2行 ");
    QStringList searchFields;
    for (int i = 0; i < Window->XComboBox1->count(); ++i)
        searchFields << Window->XComboBox1->itemText(i);
    EXPECT_EQ(searchFields, (QStringList{"收货人", "宝贝"}));
    // The merged rows keep the row handlers: moving fills the bound field.
    rows->Last();
    // Moving to the last merged row, 李四, fills the bound field, which shows the row handlers were
    // carried over.
    EXPECT_EQ(bind->GetBindValue(), "李四");
    for (int c = 0; c < Window->ExcelGrid->ColumnCount(); ++c) {
        const TDbGridColumn &column = Window->ExcelGrid->Columns(c);
        // 50 a character, 120 above 118, the print column 60
        const int expected = column.Title == "<打印>" ? 60 : column.FieldName == "宝贝" ? 100 : 120;
        EXPECT_EQ(column.Width, expected) << c;
    }

    // Options that cannot merge leave the rows as they are.
    Window->CurrentSettingsXml = QStringLiteral("<Root><COMBINE_CB_USE2 VALUE=\"0\"/></Root>");
    Window->MergeExcelRows();
    // Without a key or a target the merge is refused, and the same dataset stays bound.
    EXPECT_EQ(Window->ExcelTabel2, rows);
}
