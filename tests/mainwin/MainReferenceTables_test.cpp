/*
 * Tests the reference-table editors of the main window against a Firebird database file kept in a
 * temporary program folder. The fixture pins the program clock and opens the database. Each opener
 * runs its editor form as a dialog, and a recording message sink hands that dialog to a callback
 * that types into it and clicks its buttons. Isql closes the program's connection before reading
 * the file, so checks through isql come after the editor work, and a test that needs the
 * connection again must reopen it.
 */
#include "MainReferenceTables.h"
#include "MainFixture.h"

#include "ConfigRows.h"
#include "ExcelStandIn.h"
#include "FireBirdDb.h"
#include "Frm_SingleTable_Edit.h"
#include "HintEdit.h"
#include "MainSettings.h"
#include "MessageSink.h"
#include "NumEdit.h"
#include "ProgramClock.h"
#include "SelFrmUtils.h"
#include "TestSupport.h"
#include "WenkDbGrid.h"
#include "WenkSqlCombobox.h"
#include "WenkSqlDb.h"
#include "XAdditional.h"
#include "XStandard.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class MainReferenceTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is fixed before the database opens, so any time the code under test reads is
        // the same on every run.
        SetProgramNowForTest([] { return QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)); });
        OpenMainDatabase("db\\QELV_DATA3.FDB");
    }
    void TearDown() override
    {
        // The connection is closed before the clock hook is cleared.
        Close();
        SetProgramNowForTest(nullptr);
    }
    void Close()
    {
        FreeConfigQuery();
        CloseMainDatabase();
    }
    // The start-up schema steps bring the generators of cities and counties.
    void RunStartupSteps()
    {
        TMainSettings settings;
        settings.LoadSettings();
    }
    QString Isql(const QString &sql)
    {
        // The program's configuration query and connection are released first, so isql reads the
        // file alone. Afterwards the main database stays closed until OpenMainDatabase is called
        // again.
        Close();
        // "set list on" makes isql print each column as a "NAME value" line, which is the shape
        // the regular expressions in the tests match, for example "T 7".
        return RunIsql(Folder.File("db/QELV_DATA3.FDB"), "set list on;\n" + sql + "\n");
    }
    // Runs the opener with a handler that drives the editor while it is shown.
    void Open(void (*opener)(QWidget *), const std::function<void(TSingleTable_Edit_Frm &)> &drive)
    {
        // The handler captures drive by reference. A TSelFrm choice dialog gets ExportChoice as
        // its radio index. Any other dialog must be the editor form; a null cast only fails the
        // expectation and skips the callback.
        Sink.DialogHandler = [&](QDialog *dialog) {
            if (auto *choice = qobject_cast<TSelFrm *>(dialog)) {
                choice->XRadioGroup1->SetItemIndex(ExportChoice);
                return 1;
            }
            auto *form = qobject_cast<TSingleTable_Edit_Frm *>(dialog);
            EXPECT_NE(form, nullptr);
            if (form)
                drive(*form);
            return 0;
        };
        opener(nullptr);
        // Cleared once the opener returns, so no later dialog can reach the captured callback
        // after it goes out of scope.
        Sink.DialogHandler = nullptr;
    }
    static void Type(TSingleTable_Edit_Frm &form, const QString &field, const QString &text)
    {
        // Field names match without regard to case, so "PriceName" finds PRICENAME. A name that
        // matches no field leaves every editor untouched.
        for (const TDbEditInfo &info : form.Fields())
            if (info.FieldName.compare(field, Qt::CaseInsensitive) == 0)
                qobject_cast<THintEdit *>(form.EditorOf(info.Index))->setText(text);
    }
    // The rows as the grid shows them: the visible columns, one line per row.
    static QStringList Shown(TSingleTable_Edit_Frm &form)
    {
        QStringList rows;
        TDataSet *data = form.MainData();
        // Rows are read by index through ValueAt, so the dataset cursor does not move. Hidden
        // columns are skipped, and a null value becomes an empty cell after toString().trimmed().
        for (int row = 0; row < data->RecordCount(); ++row) {
            QStringList cells;
            for (int i = 0; i < form.MainDbGrid->ColumnCount(); ++i)
                if (form.MainDbGrid->Columns(i).Visible)
                    cells << data->ValueAt(row, data->FindField(form.MainDbGrid->Columns(i).FieldName)->Index())
                                 .toString().trimmed();
            rows << cells.join('|');
        }
        return rows;
    }

    // The radio index given to any selection dialog that appears while an editor runs.
    int ExportChoice = 1;
    // Before the program folder: it sets its own folders and then clears the program folder.
    bool UserFoldersSet = (UserFolders(), true);
    TTempProgramFolder Folder{true};
    // Sink is declared before Guard, so it outlives the guard that holds its address.
    TRecordingMessageSink Sink;
    TMessageSinkGuard Guard{&Sink};
};

} // namespace

TEST_F(MainReferenceTables, TablesAndGeneratorsComeWithTheDatabase)
{
    // Counts the seven reference tables and their seven generators in one row, printed as T and G.
    const QString count =
        "select (select count(*) from RDB$RELATIONS where trim(RDB$RELATION_NAME) in ('PROVINCE', 'CITY', 'COUNTY', "
        "'PP_EXT_LETTERPRICENAME', 'PP_EXT_LETTERPRICENAMEDETAIL', 'PP_EXT_LETTERPRICELIST', 'PP_CARINFO')) as T, "
        "(select count(*) from RDB$GENERATORS where trim(RDB$GENERATOR_NAME) in ('GEN_PP_PROVINCE', "
        "'GEN_PP_LETTERPRICENAME', 'GEN_PP_LETTERPRICENAMEDETAIL', 'GEN_PP_LETTERPRICELIST', 'GEN_PP_CARINFO', "
        "'GEN_PP_CITY', 'GEN_PP_COUNTY')) as G from RDB$DATABASE;";
    const QString fresh = Isql(count);
    EXPECT_TRUE(fresh.contains(QRegularExpression("T\\s+7\\s+G\\s+7"))) << fresh.toStdString();
    // The connection is reopened so the start-up steps can run. The second count shows those steps
    // still leave exactly seven of each.
    OpenMainDatabase("db\\QELV_DATA3.FDB");
    RunStartupSteps();
    const QString started = Isql(count);
    EXPECT_TRUE(started.contains(QRegularExpression("T\\s+7\\s+G\\s+7"))) << started.toStdString();
}

TEST_F(MainReferenceTables, EachConfigurationOpensWithItsTitleAndEditors)
{
    RunStartupSteps();
    // Shown is the expected number of labels and editors. Master says whether a root grid is
    // shown. Picker says whether the edit panel is hidden and the save button is labelled "选择"
    // instead of "保存".
    static const struct {
        void (*Opener)(QWidget *);
        const char *Title;
        size_t Shown;
        bool Master;
        bool Picker;
    } configurations[] = {
        {EditProvinceTable, "编辑此数据，将影响淘宝地址识别及大头笔", 5, false, false},
        {EditCityTable, "编辑此数据，将影响淘宝地址识别", 5, true, false},
        {EditCountyTable, "编辑此数据，将影响淘宝地址识别", 5, true, false},
        {EditCourierNameTable, "快递名称分类，如中通 ，圆通 ", 4, false, false},
        {EditPriceClassTable, "价格分类，如中通价格，圆通价格", 3, true, false},
        {EditPriceListTable, "详细的价格列表，价格和重量均精确到2位小数，超过会四舍五入", 7, true, false},
        {ShowOperationLog, "日志操作记录", 4, false, true},
        {EditVehicleTable, "  车辆信息表", 8, false, false},
    };
    for (const auto &c : configurations) {
        SCOPED_TRACE(c.Title);
        // Set only inside the callback, so it proves the opener really showed a form for this
        // configuration.
        bool shown = false;
        Open(c.Opener, [&](TSingleTable_Edit_Frm &form) {
            shown = true;
            EXPECT_EQ(form.windowTitle(), "编辑");
            EXPECT_EQ(form.XLabel1->text(), QString::fromUtf8(c.Title));
            EXPECT_EQ(form.XLabel1->palette().color(QPalette::WindowText), QColor(Qt::red));
            EXPECT_EQ(form.Labels().size(), c.Shown);
            EXPECT_EQ(form.Editors().size(), c.Shown);
            EXPECT_EQ(form.ShowRoot(), c.Master);
            EXPECT_EQ(form.EditPanel->isHidden(), c.Picker);
            EXPECT_EQ(form.BtnSave->text(), c.Picker ? "选择" : "保存");
            EXPECT_FALSE(form.BtnSave->isEnabled());
            EXPECT_TRUE(form.MainData()->Active());
        });
        EXPECT_TRUE(shown);
    }
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join("|").toStdString();
}

TEST_F(MainReferenceTables, VehiclesChangedThroughTheWindowLandAsShown)
{
    QStringList seen;
    Open(EditVehicleTable, [&](TSingleTable_Edit_Frm &form) {
        // One of the lines carries a quote, a semicolon and a comment marker, so it must be stored
        // as plain text. Its CARNAME becomes "车O'B", from the first three characters.
        for (const char *line : {"杭州-上海", "O'Brien; --x", "宁波"}) {
            form.BtnNew->click();
            Type(form, "LINENAME", QString::fromUtf8(line));
            Type(form, "CARNAME", "车" + QString::fromUtf8(line).left(3));
            Type(form, "CARNO_1", "浙A12345");
            form.BtnSave->click();
        }
        ASSERT_EQ(form.MainData()->RecordCount(), 3);
        // Change the first row, delete the last.
        form.MainData()->First();
        form.BtnEdit->click();
        Type(form, "PHONE_1", "0571-1234");
        form.BtnSave->click();
        // After an edit is saved, the cursor stays on the changed first record.
        EXPECT_EQ(form.MainData()->RecNo(), 1);
        form.MainData()->Last();
        // The delete raises a confirmation box that the sink records. The two rows seen afterwards
        // show that the delete went ahead.
        form.BtnDel->click();
        EXPECT_EQ(form.Editors().size(), 8u);
        seen = Shown(form);
    });
    ASSERT_EQ(seen.size(), 2);
    ASSERT_EQ(Sink.BoxTexts().size(), 1);
    EXPECT_EQ(Sink.BoxTexts()[0], "确定要删除\r\n删除数据，将导致查询数据中，和此车辆相关的信息丢失?");

    // Rows are limited to APPID 29. The total count N must also be 2, so no row was written under
    // any other id.
    const QString out = Isql("select ID, LINENAME, CARNAME, SHORTCARNAME, CARNO_1, CARNO_2, PHONE_1, PHONE_2 "
                             "from PP_CARINFO where APPID = 29 order by ID;\nselect count(*) as N from PP_CARINFO;");
    QStringList stored;
    QStringList cells;
    // Each record is read from isql's list output until PHONE_2, its last column, closes it.
    // "<null>" becomes an empty cell, as in Shown. The comparison with seen holds only if the
    // grid's visible columns are these eight, in this order.
    for (const QString &line : out.split('\n')) {
        static const QRegularExpression item("^(\\w+)(?:\\s+(.*))?$");
        const auto match = item.match(line.trimmed());
        if (!match.hasMatch() || match.captured(1) == "N")
            continue;
        cells << (match.captured(2) == "<null>" ? QString() : match.captured(2).trimmed());
        if (match.captured(1) == "PHONE_2") {
            stored << cells.join('|');
            cells.clear();
        }
    }
    EXPECT_EQ(stored, seen) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("N\\s+2"))) << out.toStdString();
}

TEST_F(MainReferenceTables, DetailRowsTakeTheMasterKey)
{
    RunStartupSteps();
    ASSERT_TRUE(ExecSqlCommit("insert into PROVINCE (ID, NAME) values (7, '浙江')"));
    ASSERT_TRUE(ExecSqlCommit("insert into PROVINCE (ID, NAME) values (8, '江苏')"));
    Open(EditCourierNameTable, [&](TSingleTable_Edit_Frm &form) {
        form.BtnNew->click();
        Type(form, "PriceName", "中通");
        // Editor 3 is reached by index; the stored IVALUE1 of 12 checked below ties it to that
        // column.
        qobject_cast<TIntEdit *>(form.EditorOf(3))->SetValue(12);
        form.BtnSave->click();
    });
    Open(EditPriceClassTable, [&](TSingleTable_Edit_Frm &form) {
        // The courier name saved just before is the only master row.
        ASSERT_EQ(form.RootData()->RecordCount(), 1);
        form.BtnNew->click();
        Type(form, "PriceName", "中通价格");
        form.BtnSave->click();
        EXPECT_EQ(form.MainData()->RecordCount(), 1);
    });
    Open(EditCityTable, [&](TSingleTable_Edit_Frm &form) {
        ASSERT_EQ(form.RootData()->RecordCount(), 2);
        // Selects the last province (ID 8 here), so the new city must be stored with PARAID 8.
        // Moving back to the first province then shows no cities.
        form.RootData()->Last();
        form.BtnNew->click();
        Type(form, "NAME", "南京");
        form.BtnSave->click();
        EXPECT_EQ(form.MainData()->RecordCount(), 1);
        form.RootData()->First();
        EXPECT_EQ(form.MainData()->RecordCount(), 0);
    });
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join("|").toStdString();
    const QString out = Isql("select n.ID as NID, n.IVALUE1, n.APPID as NAPP, char_length(n.INNERID) as NLEN, "
                             "d.ROOTID, d.APPID as DAPP, char_length(d.INNERID) as DLEN from PP_EXT_LETTERPRICENAME n "
                             "join PP_EXT_LETTERPRICENAMEDETAIL d on d.ROOTID = n.ID;\n"
                             "select PARAID, NAME from CITY;");
    // NLEN and DLEN of 36 are the length of a hyphenated UUID string. They show that the new rows
    // got a generated INNERID.
    for (const char *expected : {"IVALUE1\\s+12", "NAPP\\s+29", "NLEN\\s+36", "DAPP\\s+29", "DLEN\\s+36",
                                 "PARAID\\s+8", "NAME\\s+南京"})
        EXPECT_TRUE(out.contains(QRegularExpression(QString::fromUtf8(expected)))) << expected << out.toStdString();
    const auto nid = QRegularExpression("NID\\s+(\\d+)").match(out).captured(1);
    // \b stops a prefix match, so an NID of 1 cannot be satisfied by a ROOTID of 12.
    EXPECT_TRUE(out.contains(QRegularExpression("ROOTID\\s+" + nid + "\\b"))) << out.toStdString();
}

TEST_F(MainReferenceTables, PriceListShowsProvinceNamesAndIsWrittenForReview)
{
    // Builds the chain of province 7, courier name 1, price class 2 and a price row under class 2
    // with AREAID 7.
    ASSERT_TRUE(ExecSqlCommit("insert into PROVINCE (ID, NAME, CODE) values (7, '浙江', '330000')"));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_EXT_LETTERPRICENAME (ID, PRICENAME, APPID) values (1, '中通', 29)"));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_EXT_LETTERPRICENAMEDETAIL (ID, PRICENAME, ROOTID, APPID) "
                              "values (2, '标准', 1, 29)"));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_EXT_LETTERPRICELIST (ID, AREAID, BASEWEIGHT, BASEPRICE, ADDWEIGHT, "
                              "ADDPRICE, ROOTID, APPID) values (3, 7, 1, 10, 1, 5, 2, 29)"));
    Open(EditPriceListTable, [&](TSingleTable_Edit_Frm &form) {
        ASSERT_EQ(form.MainData()->RecordCount(), 1);
        // PROVINCE is the province name looked up from AREAID 7, not the id itself.
        EXPECT_EQ(form.MainData()->FieldByName("PROVINCE")->AsString(), "浙江");
        auto *area = qobject_cast<TWenkSqlDbCombobox *>(form.EditorOf(1));
        ASSERT_NE(area, nullptr);
        // The area combobox keeps the id as its code and shows the name.
        EXPECT_EQ(area->GetCodeValue(), "7");
        EXPECT_EQ(area->text(), "浙江");
        // A changed price is stored rounded to two decimals.
        form.BtnEdit->click();
        qobject_cast<TFloatEdit *>(form.EditorOf(3))->SetValue(12.345);
        form.BtnSave->click();
        // The comparison is exact, so rounding 12.345 must yield the same double as the literal
        // 12.35.
        EXPECT_EQ(form.MainData()->FieldByName("BasePrice")->AsFloat(), 12.35);

        // The form is shown at a fixed size so that its column widths are laid out before they are
        // checked and grabbed.
        form.resize(950, 600);
        form.show();
        // Grid columns: 18 per caption character, at least 50; the UUID column its minimum width.
        EXPECT_EQ(form.MainDbGrid->columnWidth(0), 50);
        EXPECT_EQ(form.MainDbGrid->columnWidth(4), 18 * 7);
        const QString file = ReviewFolder() + "PriceListEditor.png";
        ASSERT_TRUE(form.grab().save(file));
        // Loading the saved file again confirms that it holds a readable image.
        EXPECT_FALSE(QImage(file).isNull());
        form.hide();
    });
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join("|").toStdString();
}

TEST_F(MainReferenceTables, CourierNamesExportToAWorkbook)
{
    ASSERT_TRUE(ExecSqlCommit("insert into PP_EXT_LETTERPRICENAME (ID, PRICENAME, INNERID, IVALUE1, APPID) "
                              "values (1, '圆通', 'ABC', 10, 29)"));
    RegisterExcelStandIn();
    QTemporaryDir dir;
    const QString file = dir.filePath("快递.xlsx");
    // The file path answers the save prompt that the export raises.
    Sink.TextAnswers = {file};
    QStringList captions;
    Open(EditCourierNameTable, [&](TSingleTable_Edit_Frm &form) {
        // Export is switched on before the button is clicked; ExportChoice 1 picks the radio entry
        // in the selection dialog.
        form.SetExportEnabled(true);
        for (int i = 0; i < form.MainDbGrid->ColumnCount(); ++i)
            if (form.MainDbGrid->Columns(i).Visible)
                captions << form.MainDbGrid->Columns(i).Title;
        form.ExcelExportBtn->click();
    });
    QByteArray output;
    // openpyxl prints each worksheet row joined by '|', with an empty cell for None, so the lines
    // compare directly to the grid.
    const int rc = RunProgram("/usr/bin/python3",
                              {"-c",
                               "import sys, openpyxl\n"
                               "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                               "for r in ws.iter_rows(values_only=True): print('|'.join('' if v is None else str(v) "
                               "for v in r))\n",
                               file},
                              {}, &output);
    ASSERT_EQ(rc, 0) << output.toStdString();
    const QStringList lines = QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);
    // Expects exactly one caption line and one data line.
    ASSERT_EQ(lines.size(), 2) << output.toStdString();
    EXPECT_EQ(lines[0], captions.join('|'));
    // The four visible columns are ID, PRICENAME, INNERID and IVALUE1, taken from the inserted
    // row.
    EXPECT_EQ(lines[1], "1|圆通|ABC|10");
}
