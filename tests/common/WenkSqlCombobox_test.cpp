/*
 * Tests a lookup edit that shows a name for a code and drops down a pop-up list of rows from its
 * own dataset. TComboFixture puts the combo and a second edit in a window, loads five area rows
 * through LoadFromDataSet and shows the window, so each test starts with data present. The tests
 * drive the combo with real mouse and key events through QTest. They check the code and text it
 * takes, where the pop-up is placed on the screen, and which properties take effect before and
 * after the pop-up is built. They also cover the tree view built from parent keys, the
 * design-panel mode, and a load from a Firebird query.
 */
#include "WenkSqlCombobox.h"

#include "FireBirdDb.h"
#include "MessageSink.h"
#include "PngButton.h"
#include "TestSupport.h"
#include "WenkDbGrid.h"
#include "WenkDbTreeView.h"
#include "WenkSqlDb.h"
#include "WenkSqlNavigator.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Areas: SID, NAME, PARENT (the parent's SID; 99 names no row).
void FillAreas(TDataSet &data)
{
    data.FieldDefs().Add("SID", ftInteger);
    data.FieldDefs().Add("NAME", ftWideString, 20);
    data.FieldDefs().Add("PARENT", ftInteger);
    data.Open();
    data.AppendRecord({1, QString::fromUtf8("广东"), QVariant()});
    data.AppendRecord({2, QString::fromUtf8("广州"), 1});
    data.AppendRecord({3, QString::fromUtf8("天河"), 2});
    data.AppendRecord({4, QString::fromUtf8("深圳"), 1});
    // Parent 99 matches no SID, so in tree mode this row has no parent.
    data.AppendRecord({5, QString::fromUtf8("孤岛"), 99});
    // Leaves the cursor on the first row.
    data.First();
}

// One combo in a shown window; Other is a second widget to click outside the pop-up.
struct TComboFixture {
    QWidget Window;
    TWenkSqlDbCombobox *Combo;
    QLineEdit *Other;
    TComboFixture()
    {
        Window.resize(400, 200);
        Combo = new TWenkSqlDbCombobox(&Window);
        Combo->setGeometry(10, 10, 200, 28);
        Combo->SetShowButton(true);
        // The padded name still finds NAME, as the SetCodeValue cases show.
        Combo->SetNameField(" NAME ");
        Combo->SetPopupWidth(260);
        Other = new QLineEdit(&Window);
        Other->setGeometry(10, 100, 100, 24);
        // source is destroyed when the constructor returns, so the tests rely only on what
        // LoadFromDataSet put into the combo.
        TWenkDataSet source;
        FillAreas(source);
        Combo->LoadFromDataSet(&source);
        Window.show();
        // Lets the window show before any event is sent to it.
        QCoreApplication::processEvents();
    }
    void PressButton()
    {
        // Press and release both land on the drop button's centre; that pair opens or closes the
        // pop-up.
        const QPoint at = Combo->DropButton().ButtonRect().center();
        QTest::mousePress(Combo, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(Combo, Qt::LeftButton, Qt::NoModifier, at);
    }
    // Open requires all three: the pop-up built, visible, and the combo marked as dropped.
    bool Open() { return Combo->HasPopupForm() && Combo->PopupForm()->isVisible() && Combo->Dropped(); }
    void DoubleClickRow(int row)
    {
        TWenkDbGrid *grid = Combo->Grid();
        // Aims five pixels inside column 1 (NAME) of the given row; for example, row 3 is the
        // fourth area, SID 4.
        const QPoint at(grid->columnViewportPosition(1) + 5, grid->rowViewportPosition(row) + 5);
        // A single click first makes the row current, then the double click takes it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
};

} // namespace

TEST(WenkSqlDbCombobox, SetCodeValue)
{
    static const struct {
        const char *Code;
        bool Close;
        const char *Text;
        const char *Rule;
    } cases[] = {
        {"3", false, "天河", "a present code shows its row's name"},
        {"42", false, "", "an absent code empties the text and keeps the code"},
        {" 3", false, "", "codes compare exactly"},
        {"3", true, "", "a closed dataset empties the text"},
        {"", false, "", "an empty code"},
    };
    for (const auto &c : cases) {
        TComboFixture f;
        // Text set beforehand shows whether each code replaces it.
        f.Combo->SetText("old");
        if (c.Close)
            f.Combo->DataSet()->Close();
        f.Combo->SetCodeValue(c.Code);
        EXPECT_EQ(f.Combo->text(), QString::fromUtf8(c.Text)) << c.Rule;
        // The code is kept as given in every case, even when no row matches.
        EXPECT_EQ(f.Combo->GetCodeValue(), QString::fromUtf8(c.Code)) << c.Rule;
    }
    // The same name again still tells the listeners.
    TComboFixture f;
    f.Combo->SetCodeValue("2");
    int changes = 0;
    f.Combo->OnChange = [&](QObject *) { ++changes; };
    f.Combo->SetCodeValue("2");
    // The repeated call fires OnChange once even though the text does not change.
    EXPECT_EQ(changes, 1);
    // The field readers use the row SetCodeValue found: SID 2, whose PARENT is 1.
    EXPECT_EQ(f.Combo->FieldAsString("NAME"), QString::fromUtf8("广州"));
    EXPECT_EQ(f.Combo->FieldAsInt64("PARENT"), 1);
}

TEST(WenkSqlDbCombobox, SelectCurrentRowWithAMissingFieldReportsIt)
{
    TRecordingMessageSink sink;
    // The guard sends message boxes to the sink for the test's lifetime, so none is shown.
    TMessageSinkGuard guard(&sink);
    TComboFixture f;
    f.Combo->SetCodeValue("2");
    f.Combo->SetNameField("NOPE");
    f.Combo->SelectCurrentRow();
    // When selection fails, both the code and the text are cleared.
    EXPECT_EQ(f.Combo->GetCodeValue(), QString());
    EXPECT_EQ(f.Combo->text(), QString());
    ASSERT_NE(sink.LastBox(), nullptr);
    // The message names both the code field SID and the missing field.
    EXPECT_TRUE(sink.LastBox()->Text.startsWith(QString::fromUtf8("字段[SID]或字段[NOPE]未找到")));
    EXPECT_EQ(sink.LastBox()->Caption, QString::fromUtf8("选则无效"));
    // The box carries the error icon flag.
    EXPECT_EQ(sink.LastBox()->Flags & MB_ICONERROR, unsigned(MB_ICONERROR));
}

TEST(WenkSqlDbCombobox, PlacePopupFollowsTheScreen)
{
    const QRect screen(0, 0, 1024, 768);
    static const struct {
        QPoint Origin;
        bool PopupLeft;
        QPoint Expected;
        const char *Rule;
    } cases[] = {
        {{100, 100}, true, {98, 126}, "below, left edges aligned (2 pixels up and left)"},
        {{100, 600}, true, {98, 298}, "would pass the bottom: above the control"},
        {{900, 100}, true, {762, 126}, "would pass the right edge: ends at it"},
        {{500, 100}, false, {440, 126}, "right edges aligned"},
    };
    // Below the control, the top is the origin's y + 28 - 2, so 100 + 28 - 2 = 126. At y 600 the
    // pop-up would end at 928, past 768, so it goes above at 600 - 300 - 2 = 298. With right edges
    // aligned, x is 500 + 200 - 260 = 440.
    for (const auto &c : cases)
        EXPECT_EQ(PlacePopupAt(c.Origin, QSize(200, 28), QSize(260, 300), screen, c.PopupLeft, true), c.Expected)
            << c.Rule;
    // With the last argument false the vertical two-pixel shift is gone: y is 100 + 28 = 128.
    EXPECT_EQ(PlacePopupAt({100, 100}, QSize(200, 28), QSize(260, 300), screen, true, false), QPoint(98, 128));
}

TEST(WenkSqlDbCombobox, DropButtonOpensAndTheTriggersClose)
{
    TComboFixture f;
    // Showing the button reserves a right text margin for it.
    EXPECT_GT(f.Combo->textMargins().right(), 0);
    f.PressButton();
    ASSERT_TRUE(f.Open());
    EXPECT_TRUE(f.Combo->Built());
    EXPECT_EQ(f.Combo->PopupForm()->height(), 260);
    EXPECT_TRUE(f.Combo->PopupForm()->windowFlags() & Qt::WindowStaysOnTopHint);
    // A freshly built pop-up shows the search bar, OK button and grid. It hides the new link,
    // which was not asked for, and the loading panel, since the data is already loaded.
    EXPECT_FALSE(f.Combo->SearchBar()->isHidden());
    EXPECT_FALSE(f.Combo->OkButton()->isHidden());
    EXPECT_TRUE(f.Combo->NewLink()->isHidden());
    EXPECT_FALSE(f.Combo->Grid()->isHidden());
    EXPECT_TRUE(f.Combo->LoadingPanel()->isHidden());
    // The drop button again closes it.
    f.PressButton();
    EXPECT_FALSE(f.Open());

    // Esc hides it; one press opens it again.
    f.PressButton();
    ASSERT_TRUE(f.Open());
    // Esc is handled on key release.
    QTest::keyRelease(f.Combo->PopupForm(), Qt::Key_Escape);
    EXPECT_FALSE(f.Combo->PopupForm()->isVisible());
    EXPECT_FALSE(f.Combo->Dropped());
    f.PressButton();
    EXPECT_TRUE(f.Open());
    // Esc in a control of the pop-up hides it as well.
    QTest::keyRelease(f.Combo->SearchBar()->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(f.Open());
    // Esc leaves a cancel result on the pop-up.
    EXPECT_EQ(f.Combo->PopupForm()->ModalResult, TWenkSqlPopupForm::mrCancel);
    f.PressButton();
    EXPECT_TRUE(f.Open());

    // A press elsewhere in the program closes it; a press inside it does not.
    QTest::mousePress(f.Combo->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(f.Open());
    QTest::mousePress(f.Other, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(f.Open());

    // The control's window moving closes it.
    f.PressButton();
    ASSERT_TRUE(f.Open());
    // Moving the window closes the pop-up once the move is processed.
    f.Window.move(f.Window.pos() + QPoint(7, 7));
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.Open());

    // Near the bottom of the screen the pop-up opens above the control.
    const QRect screen = f.Combo->screen()->geometry();
    // Eighty pixels above the screen bottom leaves no room below for a 260-pixel pop-up.
    f.Window.move(screen.left() + 20, screen.bottom() - 80);
    QCoreApplication::processEvents();
    f.PressButton();
    ASSERT_TRUE(f.Open());
    const QRect popup = f.Combo->PopupForm()->geometry();
    // The pop-up's bottom is at or above the control's top.
    EXPECT_LE(popup.bottom(), f.Combo->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_GE(popup.top(), screen.top());
    f.Combo->ClosePopup();

    // A press on the button dragged off before the release opens nothing.
    const QPoint button = f.Combo->DropButton().ButtonRect().center();
    QTest::mousePress(f.Combo, Qt::LeftButton, Qt::NoModifier, button);
    // Pressed is set from the press until the release or a drag away.
    EXPECT_TRUE(f.Combo->DropButton().Pressed());
    // A move with the left button held, to a point off the button, sent directly so no real cursor
    // is needed.
    QMouseEvent away(QEvent::MouseMove, QPointF(5, 5), f.Combo->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.Combo, &away);
    EXPECT_FALSE(f.Combo->DropButton().Pressed());
    // Releasing off the button opens nothing once the press was cancelled.
    QTest::mouseRelease(f.Combo, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(f.Open());

    // Without the button: no margin, and a press there is a plain press.
    f.Combo->SetShowButton(false);
    EXPECT_EQ(f.Combo->textMargins().right(), 0);
    EXPECT_TRUE(f.Combo->DropButton().ButtonRect().isNull());
}

TEST(WenkSqlDbCombobox, DoubleClickTakesTheRowAndCloseEmptiesIt)
{
    TComboFixture f;
    int selected = 0;
    f.Combo->OnSelectData = [&](QObject *) { ++selected; };
    f.PressButton();
    ASSERT_TRUE(f.Open());
    QCoreApplication::processEvents();
    // Writes a picture of the open pop-up to an artefacts folder next to the test program.
    const QString folder = QCoreApplication::applicationDirPath() + "/artefacts";
    QDir().mkpath(folder);
    f.Combo->PopupForm()->grab().save(folder + "/WenkSqlDbComboboxPopup.png");
    // Row 3 is the fourth area, SID 4.
    f.DoubleClickRow(3);
    EXPECT_FALSE(f.Open());
    EXPECT_EQ(f.Combo->text(), QString::fromUtf8("深圳"));
    EXPECT_EQ(f.Combo->GetCodeValue(), "4");
    // OnSelectData fires once for the row taken.
    EXPECT_EQ(selected, 1);

    f.PressButton();
    ASSERT_TRUE(f.Open());
    // The close link closes the pop-up and empties both code and text.
    QTest::mouseClick(f.Combo->CloseLink(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_FALSE(f.Open());
    EXPECT_EQ(f.Combo->text(), QString());
    EXPECT_EQ(f.Combo->GetCodeValue(), QString());
}

TEST(WenkSqlDbCombobox, PopupPropertiesBeforeAndAfterTheBuild)
{
    TComboFixture f;
    f.Combo->SetPopupHeight(400);
    f.Combo->SetShowDbSearch(false);
    f.Combo->SetShowNewBtn(true);
    f.Combo->SetNewLblCaption(QString::fromUtf8("添加"));
    // A count of 1 hides the first column, SID.
    f.Combo->HideFieldCount = 1;
    // The handler can change each column's caption and width; NAME's two-space caption shows as a
    // single space in the header.
    f.Combo->OnDbGridShowColumns = [](TWenkSqlDbCombobox *, TDbGridColumn &column, int &width, QString &caption) {
        if (column.FieldName == "NAME") {
            caption = "  ";
            width = 150;
        }
    };
    f.PressButton();
    ASSERT_TRUE(f.Open());
    EXPECT_EQ(f.Combo->PopupForm()->height(), 400);
    EXPECT_FALSE(f.Combo->SearchBar()->isHidden()) << "building shows the bar whatever was set";
    EXPECT_FALSE(f.Combo->NewLink()->isHidden());
    EXPECT_EQ(f.Combo->NewLink()->Caption(), QString::fromUtf8("添加"));
    TWenkDbGrid *grid = f.Combo->Grid();
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), " ");
    EXPECT_EQ(grid->Columns(1).Width, 150);
    // Column 2, PARENT, is centred.
    EXPECT_EQ(grid->Columns(2).Alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The OK button keeps left of the "新建" link.
    EXPECT_LE(f.Combo->OkButton()->geometry().right(), f.Combo->NewLink()->x());
    // After the build, the setters act on the built pop-up at once.
    f.Combo->SetShowDbSearch(false);
    EXPECT_TRUE(f.Combo->SearchBar()->isHidden());
    f.Combo->SetSearchFieldName("NAME");
    // The search field name goes to both the dataset and the search bar.
    EXPECT_EQ(f.Combo->DataSet()->SearchFieldName(), "NAME");
    EXPECT_EQ(f.Combo->SearchBar()->SearchFieldName(), "NAME");
    f.Combo->SetShowOkBtn(false);
    EXPECT_TRUE(f.Combo->OkButton()->isHidden());
}

TEST(WenkSqlDbCombobox, LoadingUntilTheDataArrivesAndNewReloadsThroughTheProvider)
{
    QWidget window;
    auto *combo = new TWenkSqlDbCombobox(&window);
    combo->setGeometry(10, 10, 200, 28);
    combo->SetShowButton(true);
    combo->SetNameField("NAME");
    window.show();
    // Dropping with no data yet shows the loading panel instead of the grid.
    combo->TogglePopup();
    ASSERT_TRUE(combo->Dropped());
    EXPECT_FALSE(combo->LoadingPanel()->isHidden());
    EXPECT_EQ(combo->LoadingPanel()->text(), QString::fromUtf8("获取数据中..."));
    EXPECT_TRUE(combo->Grid()->isHidden());
    EXPECT_TRUE(combo->Loading());
    TWenkDataSet source;
    FillAreas(source);
    // Loading swaps the panel for the grid with all five rows.
    combo->LoadFromDataSet(&source);
    EXPECT_TRUE(combo->LoadingPanel()->isHidden());
    EXPECT_FALSE(combo->Grid()->isHidden());
    EXPECT_EQ(combo->Grid()->model()->rowCount(), 5);

    // "新建": the handler adds the row, the pop-up closes, and the list reloads through the data
    // provider; a test program has none, so the list stays closed.
    int added = 0;
    combo->OnAddRecord = [&](TWenkSqlDbCombobox *sender, TDataSet *data) {
        EXPECT_EQ(sender, combo);
        EXPECT_EQ(data, combo->DataSet());
        ++added;
    };
    combo->Sql().SetText("select SID, NAME from AREAS");
    combo->NewLinkClick();
    EXPECT_EQ(added, 1);
    EXPECT_FALSE(combo->Dropped());
    // The dataset is left closed, holding the combo's SQL.
    EXPECT_FALSE(combo->DataSet()->Active());
    // SQL lines end in line breaks, so the text is trimmed before comparing.
    EXPECT_EQ(combo->DataSet()->Sql().Text().trimmed(), "select SID, NAME from AREAS");
}

TEST(WenkSqlDbCombobox, DesignPanelOwnerMakesAPlainEdit)
{
    QWidget panel;
    // A parent whose Tag property is 1 puts the combo in design mode: no dataset, no drop-down,
    // and UseDefaultDb stays false even after it is set.
    panel.setProperty("Tag", 1);
    TWenkSqlDbCombobox combo(&panel);
    EXPECT_EQ(combo.DataSet(), nullptr);
    EXPECT_FALSE(combo.CanDropDown());
    EXPECT_FALSE(combo.UseDefaultDb());
    combo.SetUseDefaultDb(true);
    EXPECT_FALSE(combo.UseDefaultDb());
    TWenkDataSet source;
    FillAreas(source);
    combo.LoadFromDataSet(&source);
    EXPECT_EQ(combo.DataSet(), nullptr);
    combo.TogglePopup();
    EXPECT_FALSE(combo.Dropped());
    // The combo is read-only and keeps SID as its code field.
    EXPECT_TRUE(combo.ReadOnly());
    EXPECT_EQ(combo.CodeField(), "SID");
}

TEST(WenkSqlDbCombobox, TreeModeNestsRowsByParentKey)
{
    TComboFixture f;
    // SID is the key, PARENT holds a parent's SID, and NAME labels each node.
    f.Combo->SetDBTreeMasterField("SID");
    f.Combo->SetDBTreeDetailField("PARENT");
    f.Combo->SetDBTreeItemField("NAME");
    f.Combo->ShowTree();
    f.PressButton();
    ASSERT_TRUE(f.Open());
    TWenkDBTreeView *tree = f.Combo->Tree();
    EXPECT_FALSE(tree->isHidden());
    EXPECT_TRUE(f.Combo->Grid()->isHidden());
    // The orphan (parent 99) is top-level beside the root.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QString::fromUtf8("广东"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QString::fromUtf8("孤岛"));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), QString::fromUtf8("广州"));
    EXPECT_EQ(root->child(1)->text(0), QString::fromUtf8("深圳"));
    ASSERT_EQ(root->child(0)->childCount(), 1);
    QTreeWidgetItem *tianhe = root->child(0)->child(0);
    EXPECT_EQ(tianhe->text(0), QString::fromUtf8("天河"));

    // Expanding makes the nested row visible, so it has a rectangle to click.
    tree->expandAll();
    QCoreApplication::processEvents();
    const QPoint at = tree->visualItemRect(tianhe).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // A single click moves the dataset to the clicked node's row.
    EXPECT_EQ(f.Combo->DataSet()->FieldByName("NAME")->AsString(), QString::fromUtf8("天河"));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(f.Open());
    // The double click takes that row's code and name and closes the pop-up.
    EXPECT_EQ(f.Combo->GetCodeValue(), "3");
    EXPECT_EQ(f.Combo->text(), QString::fromUtf8("天河"));
}

TEST(WenkDBTreeView, NodesAnnouncedAndLoopsBroken)
{
    TWenkDataSet data;
    data.FieldDefs().Add("K", ftInteger);
    data.FieldDefs().Add("P", ftInteger);
    data.Open();
    // Rows 1 and 2 name each other as parent and row 3 names itself, so every row sits in a loop.
    data.AppendRecord({1, 2});
    data.AppendRecord({2, 1});
    data.AppendRecord({3, 3});
    TWenkDBTreeView tree;
    tree.MasterField = "K";
    tree.DetailField = "P";
    int created = 0;
    // The handler throws on every call, yet the tree is still built and all three nodes are
    // reported.
    tree.OnNodeCreated = [&](TWenkDbTreeNode *) {
        ++created;
        throw std::runtime_error("ignored");
    };
    tree.SetDataSet(&data);
    tree.RefreshTree();
    EXPECT_EQ(created, 3);
    // Every row is reachable: a loop is cut where it would close.
    QTreeWidgetItemIterator it(&tree);
    int nodes = 0;
    for (; *it; ++it)
        ++nodes;
    EXPECT_EQ(nodes, 3);
    // Cutting the two-row loop gives one root and the self-loop gives another.
    EXPECT_EQ(tree.topLevelItemCount(), 2);
}

TEST(WenkSqlCombobox, ListsAndRoutines)
{
    // Each pair of list accessors returns the same object.
    EXPECT_EQ(&Province_List(), &ProvinceNames());
    EXPECT_EQ(&City_List(), &PlaceNames());
    EXPECT_EQ(&County_List(), &PlaceSuffixes());
    EXPECT_EQ(&Name_List(), &SurnameNames());
    EXPECT_EQ(BooleanToInt(true), 1);
    // Any nonzero value counts as true.
    EXPECT_TRUE(IntToBoolean(-5));
    // A zero wait returns.
    WaitWithMessages(0);
}

// A lookup filled from a Firebird query, as the single-table editor fills it.
TEST(WenkSqlDbCombobox, LoadedFromAFirebirdQuery)
{
    TTempProgramFolder folder(true);
    // Creates the table and two rows in the database file before the program opens it.
    const QString out = RunIsql(folder.File("db/QELV_DATA3.FDB"),
                                "create table GOODS (SID INTEGER, NAME VARCHAR(40));\n"
                                "insert into GOODS values (7, '张三');\n"
                                "insert into GOODS values (8, '李四');\n"
                                "commit;\n");
    OpenMainDatabase("db\\QELV_DATA3.FDB");
    TFireBirdQuery *query = NewQuery();
    // On failure, LastSqlError is printed with the assertion.
    ASSERT_TRUE(OpenSql(query, "select SID, NAME from GOODS order by SID", false)) << LastSqlError.toStdString();
    {
        TComboFixture f;
        // The query's rows replace the five areas the fixture loaded.
        f.Combo->LoadFromDataSet(query);
        f.PressButton();
        ASSERT_TRUE(f.Open());
        // Row 1 is SID 8, since the rows are ordered by SID.
        f.DoubleClickRow(1);
        EXPECT_EQ(f.Combo->text(), QString::fromUtf8("李四"));
        EXPECT_EQ(f.Combo->GetCodeValue(), "8");
        f.PressButton();
        ASSERT_TRUE(f.Open());
        QTest::mouseClick(f.Combo->CloseLink(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        EXPECT_EQ(f.Combo->text(), QString());
        EXPECT_EQ(f.Combo->GetCodeValue(), QString());
    }
    FreeQuery(query);
    CloseMainDatabase();
}
