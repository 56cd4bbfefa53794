/*
 * Tests the goods entry form TFrmGoodsIn and the spreadsheet import form TExcelToGoods_Frm on the
 * shared records fixture. Current and AddGoods drive the entry form, WriteXlsx builds a workbook
 * with the program's own writer, and Mapping finds the import combo box bound to a target field.
 * Each test acts through the forms, then reads PP_GOODS_IN_HISTROY, PP_GOODS_STD, PP_CONFIG and
 * PP_LOG through Isql. Isql returns one string per row, with the columns joined by '|'.
 */
#include "RecordsDbFixture.h"
#include "AppGlobals.h"
#include "ConfigRows.h"
#include "FireBirdDb.h"
#include "FrmGoodsInUtils.h"
#include "Frm_AutoDel.h"
#include "Frm_ExcelToGoods.h"
#include "GridFileWriter.h"
#include "InputStrFrm.h"
#include "ValidateEdit.h"
#include "MainDbProvider.h"
#include "MessageSink.h"
#include "NumEdit.h"
#include "TestSupport.h"
#include "WenkDbGrid.h"
#include "WenkSqlDb.h"
#include "XAdditional.h"
#include "XStandard.h"

#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {

using GoodsTest = RecordsDbTest;

QString Current(TFrmGoodsIn &form, const char *field)
{
    // Reads the dataset's current row, which follows the row the form last saved or stood on.
    return form.GoodsData->FieldByName(QString::fromLatin1(field))->AsString();
}

void AddGoods(TFrmGoodsIn &form, const QString &name, double price, const QString &model5 = QString())
{
    // New, then name, price, unit and model 5, then Save. The unit is always the same text, and
    // model 5 is empty unless it is passed.
    form.BtnNew->click();
    form.GOODSNAME->setText(name);
    form.PriceF->SetValue(price);
    form.EdUnit->setText("箱");
    form.MODELNAME5->setText(model5);
    form.BtnSave->click();
}

TEST_F(GoodsTest, SchemaTurnsAnIntakeRowIntoALiveArticle)
{
    // The first select counts the input parameters of each procedure. The insert then writes only
    // an intake row. The last select shows the row the schema made from it in PP_GOODS_STD, with
    // STATUS 0, AMOUNTTYPE 1, and CLIENTID and IMODEL5 both -1.
    const QStringList counts = Isql(
        "select trim(rdb$procedure_name), count(*) from rdb$procedure_parameters where rdb$parameter_type = 0 "
        "group by 1 order by 1;\n"
        "insert into PP_GOODS_IN_HISTROY (ID, INNERID, GOODSNAME, PRICEF, APPID) "
        "values (gen_id(GEN_PP_GOODS_STD, 1), 'X1', 'isql', 1.5, 29);\n"
        "commit;\n"
        "select ID, INNERID, GOODSNAME, PRICEF, STATUS, AMOUNTTYPE, CLIENTID, IMODEL5 from PP_GOODS_STD;\n");
    EXPECT_EQ(counts, QStringList({"SP_APP_COMMON_ADDCLIENT|20", "SP_APP_MUPO_ADD_SUPPLIER|16",
                                   "SP_APP_MUPO_ADD_SUPPLIER_PERSON|11", "1|X1|isql|1.50|0|1|-1|-1"}));
}

TEST_F(GoodsTest, NewArticleIsAnIntakeRowWithItsLogAndTheGridStandsOnIt)
{
    TFrmGoodsIn form;
    // The mode reads the same value before and after the two saves below.
    EXPECT_EQ(GoodsEditMode, 4);
    EXPECT_TRUE(form.GOODSNAME->isReadOnly());
    AddGoods(form, "first", 1);
    // The name has surrounding spaces and half-width %, ; and , signs, which are stored converted.
    AddGoods(form, "  茶杯%;,大  ", 12.5, "7");
    EXPECT_EQ(GoodsEditMode, 4);
    ASSERT_EQ(form.GoodsData->RecordCount(), 2);
    // The newest article is the current row, texts stored trimmed with the signs full-width.
    EXPECT_EQ(Current(form, "GOODSNAME"), "茶杯％；，大");
    EXPECT_EQ(form.GOODSNAME->text(), "茶杯％；，大");
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());
    // The intake row carries an empty supplier name, SUPPLERID -1 and OPCODE -99. The article row
    // has STATUS 0, APPID 29 and AMOUNTF 0. Both log rows are group 18.
    EXPECT_EQ(Isql("select GOODSNAME, PRICEF, UNIT, MODELNAME5, SUPPLIERNAME, SUPPLERID, OPCODE, OPNAME "
                   "from PP_GOODS_IN_HISTROY where ID = 2;\n"
                   "select GOODSNAME, PRICEF, STATUS, APPID, AMOUNTF from PP_GOODS_STD where ID = 2;\n"
                   "select IGROUP, APPID, OPNAME, MSG from PP_LOG order by ID;\n"),
              QStringList({"茶杯％；，大|12.50|箱|7||-1|-99|admin", "茶杯％；，大|12.50|0|29|0.0000",
                           "18|29|admin|新建商品(非导入)-->名称:first  价格:1",
                           // the log keeps the name as typed, trimmed
                           "18|29|admin|新建商品(非导入)-->名称:茶杯%;,大  价格:12.5"}));
}

TEST_F(GoodsTest, BlankNameIsRefusedAndTheModeStays)
{
    TFrmGoodsIn form;
    form.BtnNew->click();
    form.GOODSNAME->setText("   ");
    form.BtnSave->click();
    ASSERT_NE(Sink.LastBox(), nullptr);
    EXPECT_EQ(Sink.LastBox()->Text, "商品名不能为空");
    EXPECT_EQ(Sink.LastBox()->Caption, "错误");
    // After the refusal the mode is 0, not the resting value, so Save stays enabled and New stays
    // disabled.
    EXPECT_EQ(GoodsEditMode, 0);
    EXPECT_TRUE(form.BtnSave->isEnabled());
    EXPECT_FALSE(form.BtnNew->isEnabled());
}

TEST_F(GoodsTest, EditKeepsSupplierAndIntakeAndDeletesLeaveOtherProgramsAlone)
{
    // The intake row takes its ID from GEN_PP_GOODS_STD and becomes ID 1. The APPID 30 row belongs
    // to another program and must survive every delete below.
    ASSERT_TRUE(ExecSqlCommit("insert into PP_GOODS_IN_HISTROY (ID, GOODSNAME, SUPPLIERNAME, AMOUNTF, APPID) "
                              "values (gen_id(GEN_PP_GOODS_STD, 1), 'old', 'supplier', 5, 29)"));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_GOODS_STD (ID, GOODSNAME, APPID) values (100, 'other program', 30)"));
    {
        TFrmGoodsIn form;
        ASSERT_EQ(form.GoodsData->RecordCount(), 1);
        form.BtnEdit->click();
        EXPECT_FALSE(form.GOODSNAME->isReadOnly());
        form.GOODSNAME->setText(" new's, 1% ");
        form.PriceF->SetValue(3.25);
        form.BtnSave->click();
        EXPECT_EQ(Current(form, "GOODSNAME"), "new's， 1％");
        AddGoods(form, "second", 2);
        AddGoods(form, "third", 3);
        // The range dialog closed without confirming deletes nothing.
        Sink.DialogHandler = [](QDialog *) { return int(QDialog::Rejected); };
        form.cyBitBtn1->click();
        EXPECT_EQ(form.GoodsData->RecordCount(), 3);
        // The handler ticks the range box, sets IDs 2 to 200 and confirms. That removes "second"
        // and "third" (IDs 2 and 3), but not ID 100, whose APPID is 30 even though 100 lies within
        // the range.
        Sink.DialogHandler = [](QDialog *dialog) {
            auto *range = qobject_cast<TAutoDel_Frm *>(dialog);
            range->XCheckBox1->click();
            range->IntEdit1->SetValue(2);
            range->IntEdit2->SetValue(200);
            range->XButton1->click();
            return int(QDialog::Accepted);
        };
        form.cyBitBtn1->click();
        ASSERT_EQ(form.GoodsData->RecordCount(), 1);
        EXPECT_EQ(Current(form, "GOODSNAME"), "new's， 1％");
        // Deletes the current row, ID 1.
        form.BtnDel->click();
        EXPECT_EQ(form.GoodsData->RecordCount(), 0);
    }
    // The intake row keeps its old name, supplier and amount, so the edit and the deletes only
    // touched PP_GOODS_STD. The edit log shows the name as typed, while the stored name is
    // converted. The range delete logs in group 1.
    EXPECT_EQ(Isql("select GOODSNAME, SUPPLIERNAME, AMOUNTF from PP_GOODS_IN_HISTROY where ID = 1;\n"
                   "select ID, GOODSNAME from PP_GOODS_STD;\n"
                   "select IGROUP, MSG from PP_LOG where IGROUP = 1 or MSG starting with '修改' or MSG starting with '删除商品-';\n"),
              QStringList({"old|supplier|5.0000", "100|other program",
                           "18|修改商品-->编号: 1 原名称:old 新名词:new's, 1% 原价格:0 新价格:3.25",
                           "1|删除商品数据  编号从:2 到：200", "18|删除商品-->编号: 1 名称:new's， 1％ 价格:3.25"}));
}

TEST_F(GoodsTest, RenamedCaptionLabelsTheEditAndTheGridColumn)
{
    {
        TFrmGoodsIn form;
        EXPECT_FALSE(form.XSpeedButtons[6]->isVisibleTo(&form));
        EXPECT_EQ(form.CaptionLabels[1]->text(), "价格");
        // Answers the rename prompt with a new caption and marks it confirmed.
        Sink.DialogHandler = [](QDialog *dialog) {
            auto *input = qobject_cast<TFrmInputStr *>(dialog);
            input->Edit->SetText("售价");
            input->InputConfirmed = true;
            return int(QDialog::Accepted);
        };
        // Button 1 renames caption 1, and grid column 2 shows the same field.
        form.XSpeedButtons[1]->click();
        EXPECT_EQ(form.CaptionLabels[1]->text(), "售价");
        EXPECT_EQ(form.WenkDbGrid1->Columns(2).Title, "售价");
        // An unchanged answer writes nothing.
        form.XSpeedButtons[1]->click();
    }
    TFrmGoodsIn reopened;
    EXPECT_EQ(reopened.CaptionLabels[1]->text(), "售价");
    // The caption is stored under config id 2910001 and read again by a new form. There is a
    // single log row because the second, unchanged answer wrote nothing.
    EXPECT_EQ(Isql("select CONFIG_CVALUE from PP_CONFIG where CONFIGID = 2910001;\n"
                   "select IGROUP, MSG from PP_LOG;\n"),
              QStringList({"售价", "15|修改商品属性 原属性价格 新属性售价"}));
}

// Writes a workbook through the program's own .xlsx writer.
void WriteXlsx(const QString &path, const QStringList &captions, const QList<QVariantList> &rows)
{
    TXlsxGridWriter writer;
    int next = 0;
    // ExportGrid pulls rows through the callback until it returns false, and next walks through
    // rows in order.
    ASSERT_EQ(ExportGrid(writer, path, captions, rows.size(),
                         [&](QVariantList &cells) {
                             if (next >= rows.size())
                                 return false;
                             cells = rows[next++];
                             return true;
                         }),
              TGridExportResult::Written);
}

TExcelComboBox *Mapping(TExcelToGoods_Frm &form, const QString &field)
{
    // Returns nullptr when no box targets the field, and the tests dereference the result
    // directly, so each name they pass must exist.
    for (TExcelComboBox *box : form.MappingBoxes)
        if (box->Info.FieldName == field)
            return box;
    return nullptr;
}

TEST_F(GoodsTest, ImportMapsColumnsByKindWithFallbacksAndDuplicates)
{
    // Row 50 belongs to this program (APPID 29), so the first workbook row counts as a duplicate.
    ASSERT_TRUE(ExecSqlCommit("insert into PP_GOODS_STD (ID, GOODSNAME, APPID) values (50, 'stored', 29)"));
    const QString path = Folder.File("goods.xlsx");
    WriteXlsx(path, {"名称", "价", "型号", "码"},
              {{"stored", 1, 1, "a"},        // exists: skipped under "忽略"
               {"平价", "", "x", "b%"},       // empty price and bad integer: the fallback
               {"贵", "abc", 12, "c"},       // a price that is no number: the fallback
               {"1.5", 9.75, 3, "d"}});      // a name equal to a price is no duplicate
    TExcelToGoods_Frm form;
    form.Initialize();
    EXPECT_EQ(form.XRadioGroup1->title(), "当[商品名称]重复时");
    ASSERT_TRUE(form.OpenWorkbookFile(path));
    ASSERT_EQ(form.MappingBoxes.size(), 11);   // the quantity is fixed
    EXPECT_EQ(form.MappingBoxes[0]->geometry(), QRect(180, 50, 100, 24));
    // The four choices are the four workbook captions.
    EXPECT_EQ(form.MappingBoxes[0]->count(), 4);

    // A required target without a column stops before anything is imported.
    Mapping(form, "GOODSNAME")->setCurrentText("名称");
    form.XButton1Click();
    // Only the name is mapped, so the box lists every required target still unmapped, and nothing
    // is imported.
    EXPECT_EQ(Sink.LastBox()->Text, "Ctrl+C 拷贝以下信息:\r\n\r\n下列项必须被选择:\r\n\r\n商品名称\r\n价格");

    Mapping(form, "PriceF")->setCurrentText("价");
    Mapping(form, "MODELNAME5")->setCurrentText("型号");
    Mapping(form, "SELLBARCODE")->setCurrentText("码");
    // -3 is the fallback that replaces an empty or non-numeric price and a model that is no
    // integer. "平价" gets price -3.00 and model -3 from "x", "贵" gets price -3.00, and "1.5" keeps
    // 9.75 and model 3.
    form.IntEdit1->SetValue(-3);
    form.XButton1Click();
    // Three rows come in, because "stored" already exists and the default duplicate option skips
    // it.
    EXPECT_EQ(Sink.LastBox()->Text, "Ctrl+C 拷贝以下信息:\r\n\r\n3条数据被导入");
    EXPECT_EQ(Isql("select GOODSNAME, PRICEF, MODELNAME5, SELLBARCODE, AMOUNTF, APPID, SID, STATUS "
                   "from PP_GOODS_STD where ID <> 50 order by ID;\n"),
              QStringList({"平价|-3.00|-3|b％|0.0000|29|-1|0", "贵|-3.00|12|c|0.0000|29|-1|0",
                           "1.5|9.75|3|d|0.0000|29|-1|0"}));

    // Everything again: every row is a duplicate now and the box lists them.
    form.XButton1Click();
    EXPECT_EQ(Sink.LastBox()->Text, "Ctrl+C 拷贝以下信息:\r\n\r\n0条数据被导入\r\n\r\n[stored]已存在\r\n[平价]已存在"
                                    "\r\n[贵]已存在\r\n[1.5]已存在");
    // With nothing imported, the box is captioned as an error.
    EXPECT_EQ(Sink.LastBox()->Caption, "错误");
    // "插入 " runs no check.
    form.XRadioGroup1->SetItemIndex(0);
    // All four rows come in again, including further copies of names that already exist.
    form.XButton1Click();
    EXPECT_EQ(Sink.LastBox()->Text, "Ctrl+C 拷贝以下信息:\r\n\r\n4条数据被导入");
}

TEST_F(GoodsTest, ImportOfThreeGoodsFromAGbkCsvAndAFailingRow)
{
    const QString path = Folder.File("goods.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // GBK bytes of "名称,价格\r\n甲,1\r\n乙,2\r\n<300 characters>,3\r\n丙,4\r\n"
    QByteArray name300(300, 'n');
    const QString text = "名称,价格\r\n甲,1\r\n乙,2\r\n" + QString::fromLatin1(name300) + ",3\r\n丙,4\r\n";
    QByteArray gbk;
    // The UTF-8 text is converted to GBK with the iconv program, so the file is in that code page
    // and the test needs iconv installed.
    ASSERT_EQ(RunProgram("iconv", {"-f", "UTF-8", "-t", "GBK"}, text.toUtf8(), &gbk), 0);
    file.write(gbk);
    file.close();
    TExcelToGoods_Frm form;
    form.Initialize();
    ASSERT_TRUE(form.OpenWorkbookFile(path));
    Mapping(form, "GOODSNAME")->setCurrentText("名称");
    Mapping(form, "PriceF")->setCurrentText("价格");
    form.XButton1Click();
    // The name longer than the column fails; the other three come in and the failure is listed.
    const QString shown = Sink.LastBox()->Text;
    EXPECT_TRUE(shown.startsWith("Ctrl+C 拷贝以下信息:\r\n\r\n3条数据被导入\r\n\r\n")) << shown.toStdString();
    // The failed row's entry carries the database's truncation message for the 300-character name.
    EXPECT_TRUE(shown.contains("truncation")) << shown.toStdString();
    // 丙 follows the failing row and still comes in, so a failed row does not end the import.
    EXPECT_EQ(Isql("select GOODSNAME, PRICEF from PP_GOODS_STD order by ID;\n"),
              QStringList({"甲|1.00", "乙|2.00", "丙|4.00"}));
}

} // namespace
