/*
 * Tests for the main window's bound-rows panel. Each test stores a data source row in PP_DATABIND,
 * makes edits on Page that are bound to it, calls OpenBoundData, and then checks the rows data set
 * ExcelTabel2, the grid, the report in XMemo1, and the calls the window passed to ExcelRowsHook.
 * SetUp opens the database and registers the print controls before any edit is made. TearDown
 * frees Page and resets the global switches BoPreferExcel and BoUseModifiedAddress, so the next
 * test starts from their defaults.
 */
#include "MainFixture.h"

#include "AdoConnection.h"
#include "CodePage.h"
#include "DesignedControls.h"
#include "ExcelStandIn.h"
#include "HintEdit.h"
#include "MainExcelRows.h"
#include "PrintControls.h"
#include "ProcessValues.h"
#include "ProgramOptions.h"
#include "QELVControlComm.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QFile>
#include <QLabel>
#include <QTreeWidget>

namespace {

// Builds the path of a file in the source tree's databind data folder, such as sources.xls.
QString Fixture(const QString &name)
{
    return SourceFolder() + QStringLiteral("tests/data/databind/") + name;
}

// Gets the control's element interface, then its design's data-bind interface; returns nullptr
// when the control offers no element interface.
IQELVDataBind *BindOf(QWidget *control)
{
    IQELVElment *element = Supports<IQELVElment>(AsInterface(control));
    return element ? Supports<IQELVDataBind>(element->GetDesign()) : nullptr;
}

class MainExcelRows : public TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        RegisterPrintControls();
        MainControlList.clear();
        Window->SetUpExcelGrid();
        // Each hook call becomes one "member:argument" entry, so a test can count and read what
        // the window asked for.
        Window->ExcelRowsHook = [this](const QString &member, const QVariant &argument) {
            Calls << member + u':' + argument.toString();
        };
        Page = std::make_unique<QWidget>();
    }
    void TearDown() override
    {
        // The page goes first, since the edits made in BoundEdit are its children.
        Page.reset();
        MainControlList.clear();
        BoPreferExcel = false;
        BoUseModifiedAddress = false;
        TMainWindowTest::TearDown();
    }
    // A source row and two edits bound to it: "姓名" and a recipient-address field.
    QString AddSource(int kind, const QString &value)
    {
        // A per-test counter gives SRC-1, SRC-2 and so on, so several sources in one test get
        // distinct inner ids. As these tests use it, kind 0 is a workbook, 1 a connection string
        // and 2 a CSV file.
        const QString innerId = QStringLiteral("SRC-%1").arg(++Sources);
        EXPECT_TRUE(ExecSqlCommit("insert into PP_DATABIND (INNERID, TITLE, BINDVALUE, BINDTYPE) values (?, ?, ?, ?)",
                                  {innerId, "t", value, kind}));
        return innerId;
    }
    QWidget *BoundEdit(const QString &source, const QString &table, const QString &field)
    {
        // The edit is bound with type 2 to the source's inner id; the table is empty for CSV
        // sources.
        QWidget *edit = CreatePrintControl("TQELVEdit", Page.get());
        IQELVDataBind *bind = BindOf(edit);
        bind->SetBindType(2);
        bind->SetBindSource(source);
        bind->SetBindTable(table);
        bind->SetBindField(field);
        return edit;
    }
    // Splits the report on newlines so whole lines can be compared.
    QStringList MemoLines() const { return Window->XMemo1->toPlainText().split('\n'); }

    std::unique_ptr<QWidget> Page;
    QStringList Calls;
    int Sources = 0;
};

} // namespace

TEST_F(MainExcelRows, WorkbooksShowTheirRowsWithCheckBoxesAndFillThePage)
{
    for (const char *file : {"sources.xls", "sources.xlsx"}) {
        for (bool preferExcel : {false, true}) {
            SCOPED_TRACE(std::string(file) + (preferExcel ? " through Excel" : " through the reader"));
            BoPreferExcel = preferExcel;
            if (preferExcel)
                RegisterExcelStandIn();
            MainControlList.clear();
            const QString source = AddSource(0, Fixture(file));
            QWidget *name = BoundEdit(source, "Sheet1$", "姓名");
            Window->OpenBoundData();
            TWenkMemoryDataSet *rows = Window->ExcelTabel2;
            ASSERT_TRUE(rows && rows->Active()) << Window->XMemo1->toPlainText().toStdString();
            // Through Excel the header ends at its first blank cell and the print field follows it.
            const int printColumn = preferExcel ? 2 : 0;
            const int rowCount = preferExcel ? 3 : 4;
            EXPECT_EQ(rows->Fields(printColumn)->FieldName(), preferExcel ? "BoPrint" : "Boprint");
            EXPECT_EQ(Window->LbRecordCount->text(), QString::number(rowCount) + "行 ");
            EXPECT_TRUE(Window->ExcelGrid->isVisibleTo(Window.get()));
            EXPECT_EQ(Window->ExcelGrid->Columns(printColumn).Title, "<打印>");
            EXPECT_EQ(Window->ExcelGrid->Columns(printColumn).Width, 60);
            EXPECT_EQ(Window->ExcelGrid->CheckBoxColumn(), printColumn);
            EXPECT_EQ(Window->ExcelGrid->SelectedRows.size(), rowCount);
            // The print field is not offered as a search column, while the bound data field is.
            EXPECT_FALSE(Window->XComboBox1->findText("Boprint", Qt::MatchFixedString) >= 0);
            EXPECT_GE(Window->XComboBox1->findText("姓名"), 0);
            for (int row = 0; row < rowCount; ++row)
                EXPECT_TRUE(Window->RowCheckState(Window->ExcelGrid, row));

            // A click on the second row's box moves there, fills the page and clears the mark.
            Window->ExcelGrid->ClickCheckBox(1);
            // The second row's value, 李四, has replaced the first row's in the bound edit.
            EXPECT_EQ(BindOf(name)->GetBindValue(), "李四");
            EXPECT_FALSE(Window->RowCheckState(Window->ExcelGrid, 1));
            // Toggles the mark on the current row, which is row 1 after the click.
            Window->ToggleRowPrintFlag();
            EXPECT_TRUE(Window->RowCheckState(Window->ExcelGrid, 1));

            rows->First();
            EXPECT_EQ(BindOf(name)->GetBindValue(), "张三");
            // Closing the rows resets the caption and hides the grid.
            rows->Close();
            EXPECT_EQ(Window->DbPanelCaption->text(), "未打开Excel");
            EXPECT_FALSE(Window->ExcelGrid->isVisibleTo(Window.get()));
        }
    }
}

TEST_F(MainExcelRows, CsvRowsTakeTheModifiedAddress)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("orders.csv");
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three lines: a header and two rows. The first row leaves the modified address empty; the
    // second replaces 广州市 with 上海市浦东新区.
    file.write(ToCodePage("\"订单号\",\"收货地址\",\"修改后的收货地址\"\r\n1,北京市海淀区,\r\n2,广州市,上海市浦东新区\r\n"));
    file.close();
    BoUseModifiedAddress = true;   // the field names left empty stand for their defaults
    const QString source = AddSource(2, csv);
    QWidget *addr = BoundEdit(source, "", "收货地址");
    Window->OpenBoundData();
    TWenkMemoryDataSet *rows = Window->ExcelTabel2;
    ASSERT_TRUE(rows && rows->Active()) << Window->XMemo1->toPlainText().toStdString();
    EXPECT_EQ(rows->RecordCount(), 2);
    // An empty modified address keeps the original, so the first row shows 北京市海淀区.
    EXPECT_EQ(BindOf(addr)->GetBindValue(), "北京市海淀区");
    rows->Next();
    // The second row's modified address wins over its original.
    EXPECT_EQ(BindOf(addr)->GetBindValue(), "上海市浦东新区");
    EXPECT_EQ(Window->ReplaceExcelBtn->text(), "替换CSV文件");
}

TEST_F(MainExcelRows, AddressParsingAndWalksThatFillNothingPerRow)
{
    const QString source = AddSource(0, Fixture("sources.xlsx"));
    BoundEdit(source, "Sheet1$", "姓名");
    // The address parser is switched on before the rows open.
    Window->CbAddrparser->setChecked(true);
    Window->OpenBoundData();
    ASSERT_TRUE(Window->ExcelTabel2 && Window->ExcelTabel2->Active());
    Calls.clear();
    Window->ExcelTabel2->Next();
    ASSERT_EQ(Calls.size(), 1);
    EXPECT_TRUE(Calls[0].startsWith("ParseAddressText:")) << Calls[0].toStdString();
    // With no recipient-address field bound, the parser gets the whole row's text.
    EXPECT_TRUE(Calls[0].contains("李四")) << "no address field: the row's text";

    // Select-all and the search fill the page once at most.
    Calls.clear();
    Window->SelectAllRows();
    EXPECT_TRUE(Calls.isEmpty());
    // After select-all, both global flags are still set.
    EXPECT_TRUE(ExcelRowFill);
    EXPECT_TRUE(BoundValuePause);
    Window->XComboBox1->setCurrentText("单号");
    // The spaces around the text do not stop it from matching 000123 in the second row's 单号, so
    // RecNo becomes 2 with one fill.
    Window->EdExcelFind->setText(" 0001 ");
    EXPECT_TRUE(Window->FindRow());
    EXPECT_EQ(Window->ExcelTabel2->RecNo(), 2);
    EXPECT_EQ(Calls.size(), 1);
    Window->EdExcelFind->setText("没有");
    Window->ExcelTabel2->First();
    // With no match the position stays on record 1.
    EXPECT_FALSE(Window->FindRow());
    EXPECT_EQ(Window->ExcelTabel2->RecNo(), 1);
    EXPECT_TRUE(ExcelRowFill);
}

TEST_F(MainExcelRows, FailedOpensLeaveTheirReport)
{
    // A missing workbook: the three lines; a missing sheet: the report naming it.
    const QString missing = AddSource(0, "/nowhere/gone.xls");
    BoundEdit(missing, "Sheet1$", "姓名");
    Window->OpenBoundData();
    // The report has three lines: a heading, the file path in brackets, and 不存在.
    EXPECT_EQ(MemoLines(), QStringList({"打开模板数据绑定中设置的Excel文件错误:", "Excel文件:[/nowhere/gone.xls]", "不存在 "}));

    // The test workbook's name, stored as a Windows path, falls back to the program folder's copy.
    QFile::copy(QString(qgetenv("QELV_BUILD_BIN")) + "/qelv_test_{B8D39A16-E518-43D8-BE6C-D19012E10B6E}.xls",
                Folder.File("qelv_test_{B8D39A16-E518-43D8-BE6C-D19012E10B6E}.xls"));
    MainControlList.clear();
    // The stored name differs from the copy in case as well as in folder, and it still opens with
    // the copy's two rows.
    const QString sample = AddSource(0, "C:\\old\\QELV_TEST_{B8D39A16-E518-43D8-BE6C-D19012E10B6E}.xls");
    BoundEdit(sample, "Sheet1$", "收件人");
    Window->OpenBoundData();
    ASSERT_TRUE(Window->ExcelTabel2 && Window->ExcelTabel2->Active()) << Window->XMemo1->toPlainText().toStdString();
    EXPECT_EQ(Window->ExcelTabel2->RecordCount(), 2);

    Window->XMemo1->clear();
    MainControlList.clear();
    const QString noSheet = AddSource(0, Fixture("sources.xls"));
    BoundEdit(noSheet, "Gone$", "姓名");
    Window->OpenBoundData();
    // The report names the sheet in upper case and lists the workbook's tables.
    EXPECT_TRUE(MemoLines().contains("错误明细:找不到表: GONE$")) << Window->XMemo1->toPlainText().toStdString();
    EXPECT_TRUE(MemoLines().contains("TableList:"));
    EXPECT_FALSE(Window->ExcelTabel2->Active());
    EXPECT_EQ(Window->DbPanelCaption->text(), "未打开Excel");
    EXPECT_FALSE(Window->ExcelGrid->isVisibleTo(Window.get()));

    // A refused connection string, its password never shown.
    Window->XMemo1->clear();
    MainControlList.clear();
    // An unsupported provider is refused. The report gives the heading, the table and the
    // provider, but never the password, and the replace button stays hidden for a database source.
    const QString server = AddSource(1, "Provider=SQLOLEDB.1;User ID=sa;Password=hush");
    BoundEdit(server, "ORDERS", "name");
    Window->OpenBoundData();
    EXPECT_EQ(MemoLines().value(0), "打开模板数据绑定中设置的数据库连接错误:");
    EXPECT_EQ(MemoLines().value(1), "表:ORDERS");
    EXPECT_TRUE(MemoLines().value(2).contains("不支持的Provider: SQLOLEDB.1"));
    EXPECT_FALSE(Window->XMemo1->toPlainText().contains("hush"));
    EXPECT_TRUE(Window->ReplaceExcelBtn->isHidden());
}

TEST_F(MainExcelRows, ReplaceFileAndPageSwitches)
{
    const QString source = AddSource(0, Fixture("sources.xls"));
    BoundEdit(source, "Sheet1$", "姓名");
    // The dialog's answer is the new file. The click stores it as the source's BINDVALUE and asks
    // for a reload.
    Sink.TextAnswers.push_back(Fixture("sources.xlsx"));
    Window->ReplaceExcelBtnClick();
    EXPECT_TRUE(Window->ReloadRequest);
    TFireBirdQuery *query = NewQuery();
    ASSERT_TRUE(OpenSql(query, "select BINDVALUE from PP_DATABIND where INNERID = ?", false, {source}));
    EXPECT_EQ(query->FieldByName("BINDVALUE")->AsString(), Fixture("sources.xlsx"));
    FreeQuery(query);

    // The switches store into the template text only with a template selected.
    TRPItem item;
    item.Kind = 2;
    item.InnerId = "TPL";
    // The node holds the address of the stack item in UserRole, so the tree is cleared at the end
    // while the item still exists.
    auto *node = new QTreeWidgetItem(Window->QelvDocTreeView);
    node->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(&item)));
    Window->QelvDocTreeView->setCurrentItem(node);
    // The template text starts with BORoatePrint set to False.
    Window->CurrentTemplateXml = "<QELV><TEditPanels TYPE=\"CLASS\"><BORoatePrint TYPE=\"ENUM\" VALUE=\"False\"/></TEditPanels></QELV>";
    Calls.clear();
    Window->CbRoatePrint->setChecked(true);
    Window->CbRoatePrintClick();
    // Two calls: first the stored template text, now True, then the rotation of all controls.
    ASSERT_EQ(Calls.size(), 2);
    EXPECT_TRUE(Calls[0].contains("VALUE=\"True\"")) << Calls[0].toStdString();
    EXPECT_EQ(Calls[1], "RotateAllControls:true");

    Calls.clear();
    // A No answer to the question unticks the box and stores nothing.
    Sink.BoxAnswers.push_back(IDNO);
    Window->CbAddrparser->setChecked(true);
    Window->CbAddrparserClick();
    EXPECT_FALSE(Window->CbAddrparser->isChecked());
    EXPECT_TRUE(Calls.isEmpty());
    Window->CbAddrparserClick();                     // unticked: no question, stored
    ASSERT_EQ(Calls.size(), 1);
    EXPECT_TRUE(Calls[0].contains("BOEXCELADDRPARSER", Qt::CaseInsensitive)) << Calls[0].toStdString();
    Window->QelvDocTreeView->clear();
}
