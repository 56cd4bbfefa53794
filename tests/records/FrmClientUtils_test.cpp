/*
 * Drives the client form and the client import form against the records test database, clicking
 * their buttons as a user would. It then checks the stored APP_COMM_CLIENT and PP_LOG rows through
 * isql. The fixture's recording sink collects message boxes and answers modal dialogs through its
 * DialogHandler. ProgramAdminFlag is read when a form is built and sets the search component's
 * BoExcel flag.
 */
#include "RecordsDbFixture.h"
#include "AppGlobals.h"
#include "ConfigRows.h"
#include "FireBirdDb.h"
#include "FrmClientUtils.h"
#include "Frm_AutoDel.h"
#include "Frm_ExcelToGoods.h"
#include "GridFileWriter.h"
#include "Frm_AutoDel.h"
#include "WenkSqlNavigator.h"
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

using ClientTest = RecordsDbTest;


TEST_F(ClientTest, AddedThenEditedClientKeepsEveryFieldInItsColumn)
{
    ProgramAdminFlag = false;
    TFrmClient form;
    EXPECT_FALSE(form.WenkSqlDbSearch1->BoExcel);
    form.BtnNew->click();
    // A new client starts as type 1, whose id label reads as a tax registration number. Switching
    // to type 0 below relabels it as an identity card.
    EXPECT_EQ(form.RdClientType->ItemIndex(), 1);
    EXPECT_EQ(form.LbPersonId->text(), "税务登记号");
    TXEdit *const edits[] = {form.EdName, form.EdPersonId, form.EdAddr1, form.EdPhone, form.EdMPhone,
                             form.EdFax,  form.EdQQ,       form.EdMSN,   form.EdEmail, form.EdBank,
                             form.EdAccount, form.EdWeb,   form.EdZipCode};
    int n = 0;
    // Each edit gets a distinct text, numbered 1 to 13 in the array's order, holding a quote,
    // comma, percent sign and semicolon. The stored row then shows which edit landed in which
    // column.
    for (TXEdit *edit : edits)
        edit->setText(QString("客'%1,%;").arg(++n));
    form.EdDescript->setPlainText("备注 'x'");
    form.BtnSave->click();
    ASSERT_EQ(form.ClientData->RecordCount(), 1);
    EXPECT_EQ(form.EdName->text(), "客'1,%;");
    // After a save the edits stay read-only until Edit is clicked.
    EXPECT_TRUE(form.EdName->isReadOnly());

    form.BtnEdit->click();
    form.RdClientType->SetItemIndex(0);
    EXPECT_EQ(form.LbPersonId->text(), "身份证");
    form.EdName->setText(" 新'名 ");
    form.BtnSave->click();
    EXPECT_EQ(form.ClientData->RecordCount(), 1);
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());
    // Fields 2 to 13 fill PERSONID through ZIPCODE in order, with ADDR2 left empty between ADDR1
    // and PHONE. The brackets show the name keeps its outer blanks, and CLIENTTYPE is 0 after the
    // edit.
    EXPECT_EQ(Isql("select SID, STATE, ILEVEL, '[' || CLIENTNAME || ']', CLIENTTYPE, PERSONID, ADDR1, ADDR2, PHONE, MPHONE, FAX, "
                   "IMQQ, IMMSN, EMAIL, BANK, ACCOUNT, WEBSITE, ZIPCODE, CUSTOMID, DESCRIPT from APP_COMM_CLIENT;\n"),
              QStringList({"1|0|-1|[ 新'名 ]|0|客'2,%;|客'3,%;||客'4,%;|客'5,%;|客'6,%;|客'7,%;|客'8,%;|客'9,%;|"
                           "客'10,%;|客'11,%;|客'12,%;|客'13,%;|-1|备注 'x'"}));
}

TEST_F(ClientTest, BlankNameAndUnconfirmedBatchDeleteChangeNothing)
{
    // Adds two clients directly through the stored procedure: 'a' as a person (type 0) with ADDR2
    // 'second', and 'b' as type 1. Both get level 3 and custom id 8, as the query at the end shows
    // for the survivor.
    ASSERT_TRUE(ExecSqlCommit("EXECUTE PROCEDURE SP_APP_COMMON_ADDCLIENT (0, -1, 3, 'a', 0, '', '', 'second', "
                              "'', '', '', '', '', '', '', '', '', '', 8, '')"));
    ASSERT_TRUE(ExecSqlCommit("EXECUTE PROCEDURE SP_APP_COMMON_ADDCLIENT (0, -1, 3, 'b', 1, '', '', '', "
                              "'', '', '', '', '', '', '', '', '', '', 8, '')"));
    // The flag is read while the form is constructed, so resetting it right away still leaves
    // BoExcel set; the rest of the test runs as a non-admin.
    ProgramAdminFlag = true;
    TFrmClient form;
    EXPECT_TRUE(form.WenkSqlDbSearch1->BoExcel);
    ProgramAdminFlag = false;
    EXPECT_EQ(form.LbPersonId->text(), "身份证");     // the first row is a person
    form.BtnNew->click();
    form.BtnSave->click();
    // Saving a new client with a blank name shows the "client name can't be empty" box and leaves
    // the edit mode at 0.
    EXPECT_EQ(Sink.LastBox()->Text, "客户名不能为空");
    EXPECT_EQ(ClientEditMode, 0);
    form.BtnCancle->click();
    // Rejecting the delete-range dialog leaves both rows in place.
    Sink.DialogHandler = [](QDialog *) { return int(QDialog::Rejected); };
    form.cyBitBtn1->click();
    EXPECT_EQ(form.ClientData->RecordCount(), 2);
    // Accepting with the range checkbox on and both bounds at 2 deletes only SID 2. It also logs a
    // row in group 1 that names the range and warns that reconciliation data may become
    // inaccurate.
    Sink.DialogHandler = [](QDialog *dialog) {
        auto *range = qobject_cast<TAutoDel_Frm *>(dialog);
        range->XCheckBox1->click();
        range->IntEdit1->SetValue(2);
        range->IntEdit2->SetValue(2);
        range->XButton1->click();
        return int(QDialog::Accepted);
    };
    form.cyBitBtn1->click();
    EXPECT_EQ(form.ClientData->RecordCount(), 1);
    EXPECT_EQ(Isql("select SID, ILEVEL, ADDR2, CUSTOMID from APP_COMM_CLIENT;\n"
                   "select IGROUP, MSG from PP_LOG;\n"),
              QStringList({"1|3|second|8", "1|删除客户资料  编号从:2 到：2 可能导致对账数据不准确"}));
}

TEST_F(ClientTest, ImportedClientsAreCompanies)
{
    // An existing client named 'old' makes the sheet's first row a duplicate. Under the form's
    // default duplicate choice only the other two rows are imported.
    ASSERT_TRUE(ExecSqlCommit("EXECUTE PROCEDURE SP_APP_COMMON_ADDCLIENT (0, -1, -1, 'old', 0, '', '', '', "
                              "'', '', '', '', '', '', '', '', '', '', -1, '')"));
    const QString path = Folder.File("clients.xlsx");
    TXlsxGridWriter writer;
    const QList<QVariantList> rows = {{"old", "x"}, {"甲公司", "上海%路"}, {"O'Neil", "1"}};
    int next = 0;
    ASSERT_EQ(ExportGrid(writer, path, {"名", "址"}, rows.size(),
                         [&](QVariantList &cells) {
                             if (next >= rows.size())
                                 return false;
                             cells = rows[next++];
                             return true;
                         }),
              TGridExportResult::Written);
    TExcelToClient_Frm form;
    form.Initialize();
    form.WithAppId = false;
    EXPECT_EQ(form.XRadioGroup1->title(), "当[客户名称]重复时");
    ASSERT_TRUE(form.OpenWorkbookFile(path));
    // Box 0 takes the name column and box 2 the address column, which ends up in ADDR1.
    ASSERT_EQ(form.MappingBoxes.size(), 14);
    form.MappingBoxes[0]->setCurrentText("名");
    form.MappingBoxes[2]->setCurrentText("址");
    form.XButton1Click();
    EXPECT_EQ(Sink.LastBox()->Text, "Ctrl+C 拷贝以下信息:\r\n\r\n2条数据被导入");
    // Imported clients are type 1 (company) with state 0. The ASCII percent sign in the address is
    // stored as a full-width one, while the quote in O'Neil is kept.
    EXPECT_EQ(Isql("select CLIENTNAME, ADDR1, CLIENTTYPE, STATE from APP_COMM_CLIENT where SID > 1 order by SID;\n"),
              QStringList({"甲公司|上海％路|1|0", "O'Neil|1|1|0"}));
}

} // namespace
