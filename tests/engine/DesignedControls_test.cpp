/*
 * Tests the registry of designed controls, which is kept in two lists, MainControlList and
 * DesignerControlList. The DesignerOpen flag chooses which list a new control joins and which list
 * the lookups, binding changes and checks read; removal, by contrast, finds a control in either
 * list. SetUp fills the main list with A to D, two of which share ID-2 and one of which is bound
 * with a blank source. It puts E in the designer list; E shares A's ID and caption. Each
 * TStandInEdit carries a design object with ID, store flag, help text, font and binding fields.
 */
#include "DesignedControls.h"
#include "MemoryDataSet.h"
#include "TemplateStandIns.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Controls of the main window's page and of the designer's page, as the registry sees them.
class DesignedControls : public ::testing::Test {
protected:
    // The TStandInEditDesign is registered first, and the flag is switched on only around the
    // creation of E.
    void SetUp() override
    {
        TStandInEditDesign::Register();
        DesignerOpen = false;
        A = Add("A", "id-1");                  // stored in lower case
        A->Design->HelpText = QStringLiteral("文本框1");
        A->Design->StoreFlag = 5;
        Bind(A, "A", "T1", "NAME", "va");
        B = Add("B", " ID-2 ");                // stored with blanks
        Bind(B, "B", "T1", "ADDR", "vb");
        C = Add("C", "ID-2");                  // the same ID, created later
        D = Add("D", "ID-4");
        Bind(D, "  ", "  ", "NAME", "vd");     // bound, but with a blank source
        DesignerOpen = true;
        E = Add("E", "ID-1");
        E->Design->HelpText = QStringLiteral("文本框1");
        E->Design->FontKind = 1;
        E->Design->Rotation = 900;
        DesignerOpen = false;
    }
    void TearDown() override
    {
        DesignerOpen = false;
        Window.reset();
        MainControlList.clear();
        DesignerControlList.clear();
    }

    // The control is owned by Window, which frees it in TearDown.
    TStandInEdit *Add(const char *name, const char *id)
    {
        auto *control = new TStandInEdit(Window.get());
        control->setObjectName(name);
        control->Design->ControlId = id;
        return control;
    }
    // Bind type 2 is the type that the binding functions in these tests act on.
    static void Bind(TStandInEdit *control, const char *source, const char *table, const char *field, const char *value)
    {
        control->Design->BindType = 2;
        control->Design->BindSource = source;
        control->Design->BindTable = table;
        control->Design->BindField = field;
        control->Design->BindValue = value;
    }

    // Parent of every control; resetting it frees them, and TearDown then empties both lists for
    // the next test.
    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
    TStandInEdit *A, *B, *C, *D, *E;
};

// Returns none for null so that a failed lookup compares as text.
QString NameOf(QObject *object)
{
    return object ? object->objectName() : QStringLiteral("none");
}

QString NameOfElement(IQELVElment *element)
{
    return NameOf(dynamic_cast<QObject *>(element));
}

// Stores are checked through the TStandInEditDesign, whose Control names the owning widget.
QString NameOfStore(IQELVDBStore *store)
{
    auto *design = dynamic_cast<TStandInEditDesign *>(store);
    return design ? design->Control->objectName() : QStringLiteral("none");
}

QString Bool(bool value)
{
    return value ? "true" : "false";
}

// DesignerIsOpen is set before Ask runs, so each row chooses the list it queries.
struct TLookupRow {
    bool DesignerIsOpen;
    std::function<QString()> Ask;
    const char *Expected;
    const char *Rule;
};

TEST_F(DesignedControls, LookupsInBothListModes)
{
    // F has an empty ID, so the blank-ID rows show that a blank ID does not match it.
    Add("F", "");   // saved without an ID
    // FindControlById compares trimmed text, ignores case and returns the later of two matches,
    // while ControlIdExists compares exactly. For ID-1, stored as id-1, the first finds A and the
    // second answers false.
    const TLookupRow Rows[] = {
        {false, [] { return NameOf(FindControlById("ID-1")); }, "A", "ID stored in lower case"},
        {false, [] { return NameOf(FindControlById("  id-2")); }, "C", "two with one ID: the later one"},
        {false, [] { return NameOf(FindControlById("ID-9")); }, "none", "no such ID"},
        {false, [] { return NameOf(FindControlById("")); }, "none", "a blank ID names no control, not one without an ID"},
        {false, [] { return NameOf(FindControlById("  ")); }, "none", "blanks alone are a blank ID"},
        {false, [] { return Bool(ControlIdExists("ID-1")); }, "false", "exact: case counts"},
        {false, [] { return Bool(ControlIdExists("id-1")); }, "true", "exact match"},
        {false, [] { return Bool(ControlIdExists("ID-2 ")); }, "false", "exact: blanks count"},
        {false, [] { return Bool(IsComponentNameUsed("a")); }, "true", "names ignore case"},
        {false, [] { return NameOf(FindControlByCaption(QStringLiteral("文本框1"))); }, "A", "help text"},
        {false, [] { return NameOfElement(FindControlByStoreFlag(5)); }, "A", "store flag"},
        {false, [] { return NameOfStore(FindDBStoreByFlag(5)); }, "A", "store of that flag"},
        {false, [] { return NameOfStore(FindDBStoreByFlag(6)); }, "none", "no such flag"},
        {false, [] { return Bool(HasBoundControls()); }, "true", "bound entries"},
        {false, [] { return Bool(HasExtFontStyle()); }, "false", "no rotated font here"},
        {false, [] { return GetBoundSourceName(); }, "A", "nearest the start; the blank source passed over"},
        {false, [] { return GetBoundTableName(); }, "T1", "table likewise"},
        {true, [] { return NameOf(FindControlById("ID-1")); }, "E", "only the designer's controls"},
        {true, [] { return NameOf(FindControlById("ID-2")); }, "none", "the main window's page is not seen"},
        {true, [] { return Bool(IsComponentNameUsed("A")); }, "false", "names of the other list"},
        {true, [] { return NameOf(FindControlByCaption(QStringLiteral("文本框1"))); }, "E", "caption in the designer"},
        {true, [] { return Bool(HasBoundControls()); }, "false", "nothing bound in the designer"},
        {true, [] { return Bool(HasExtFontStyle()); }, "true", "font kind and rotation above 0"},
        {true, [] { return GetBoundSourceName(); }, "", "none bound"},
    };
    for (const TLookupRow &row : Rows) {
        DesignerOpen = row.DesignerIsOpen;
        EXPECT_EQ(row.Ask(), QString::fromUtf8(row.Expected)) << row.Rule;
    }
}

TEST_F(DesignedControls, BindingChangesApplyToBoundControls)
{
    // Only controls of bind type 1 change; A has type 2, so its source stays A.
    SetBoundSourceName(1, "X");
    EXPECT_EQ(A->Design->BindSource, "A") << "only bind type 2";

    // Every type-2 control gets source A. A control whose source was already A keeps its value,
    // the others lose theirs, and C, never bound, is left alone.
    SetBoundSourceName(2, "A");
    EXPECT_EQ(A->Design->BindValue, "va") << "same source keeps the value";
    EXPECT_EQ(B->Design->BindValue, "") << "another source loses it";
    EXPECT_EQ(B->Design->BindSource, "A");
    EXPECT_EQ(C->Design->BindSource, "") << "not bound: untouched";

    A->Design->BindValue = "va";
    B->Design->BindValue = "vb";
    // The table is set on each bound control. A field found in the new list is kept, and one not
    // found is cleared along with its value.
    SetBoundSourceTable(2, "T2", {"NAME", "PHONE"});
    EXPECT_EQ(A->Design->BindTable, "T2");
    EXPECT_EQ(A->Design->BindField, "NAME") << "the new table has the field";
    EXPECT_EQ(A->Design->BindValue, "va");
    EXPECT_EQ(B->Design->BindField, "") << "the new table lacks ADDR";
    EXPECT_EQ(B->Design->BindValue, "");
    // E is in the designer list, which is not read while DesignerOpen is false.
    EXPECT_EQ(E->Design->BindTable, "") << "the designer's list is not current";
}

TEST_F(DesignedControls, ShowBoundValuesCopiesTheCurrentRow)
{
    TMemoryDataSet data;
    data.FieldDefs().Add("Addr", ftString, 40);
    data.FieldDefs().Add(" name ", ftString, 40);

    // The dataset has field definitions but is not created yet, so nothing is copied.
    ShowBoundValues(&data, "Sheet1");
    EXPECT_EQ(A->Design->BindValue, "va") << "a closed dataset changes nothing";

    data.CreateDataSet();
    data.AppendRecord({"北京", QStringLiteral("张三")});
    // The sheet name is passed with blanks, and the tooltip shows it trimmed.
    ShowBoundValues(&data, " Sheet1 ");
    EXPECT_EQ(A->Design->BindValue, QStringLiteral("张三")) << "field names compare upper-cased and trimmed";
    EXPECT_EQ(B->Design->BindValue, QStringLiteral("北京"));
    // The tooltip lists the sheet, table and field on lines separated by CR LF.
    EXPECT_EQ(A->toolTip(), QStringLiteral("绑定的数据：Sheet1\r\n绑定的表：T1\r\n绑定的字段：NAME"));
    EXPECT_TRUE(A->ShowHint);
    EXPECT_EQ(C->toolTip(), "") << "not bound";
}

TEST_F(DesignedControls, CheckGroupsAndRefresh)
{
    A->CheckGroup = 1;
    A->Checked = true;
    B->CheckGroup = 2;
    B->Checked = true;
    // The class name is given in lower case and still matches, and only controls of group 1 are
    // unchecked.
    ClearCheckGroup("tstandinedit", 1);
    EXPECT_FALSE(A->Checked);
    EXPECT_TRUE(B->Checked) << "another group";

    // The window must be exposed before the paint counts can grow.
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    const int before = A->Paints;
    // The class name matches regardless of case, and another class causes no repaint.
    RefreshControlsOfClass("TSTANDINEDIT");
    EXPECT_GT(A->Paints, before);
    const int after = A->Paints;
    RefreshControlsOfClass("TStandInShape");
    EXPECT_EQ(A->Paints, after);
}

TEST_F(DesignedControls, RemovalFindsAControlInTheOtherList)
{
    ASSERT_EQ(DesignerControlList.size(), 1);
    DesignerOpen = false;   // the designer closed before its control was freed
    delete E;
    // E leaves the designer list even though the flag now points at the main list.
    EXPECT_TRUE(DesignerControlList.isEmpty());
    EXPECT_EQ(MainControlList.size(), 4);
    delete B;
    EXPECT_EQ(MainControlList.size(), 3);
    // With B gone, C is the only control with ID-2.
    EXPECT_EQ(NameOf(FindControlById("ID-2")), "C");
    // A plain QObject is not added to the list, and it is still freed with the window.
    AddDesignedControl(new QObject(Window.get()));
    EXPECT_EQ(MainControlList.size(), 3) << "only controls enter the list";
}

} // namespace

#include "moc_TemplateStandIns.cpp"
