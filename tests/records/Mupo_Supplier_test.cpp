/*
 * Tests the supplier form against the records database. Saving checks the trimmed name and the
 * organization code against live suppliers. Deleting marks a row with STATUS 1 instead of removing
 * it, so its name can be reused. Contacts are saved through the IdsPerson dataset. The global
 * SupplierEditMode is 4 while browsing. Refusals appear as boxes in the fixture's sink, and Isql
 * reads stored rows as "|"-separated fields.
 */
#include "RecordsDbFixture.h"
#include "AppGlobals.h"
#include "ConfigRows.h"
#include "FireBirdDb.h"
#include "Mupo_Supplier.h"
#include "WenkSqlCombobox.h"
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

using SupplierTest = RecordsDbTest;


// When no code is given, ORGANIZEID is cleared so an earlier entry's code does not carry over.
void FillSupplier(TMupo_Supplier_Frm &form, const QString &name, const QString &organizeId = QString())
{
    form.SUPPLYNAME->setText(name);
    form.ORGANIZEID->setText(organizeId);
}

TEST_F(SupplierTest, NamesAndNumbersAreUniqueAmongLiveSuppliers)
{
    TMupo_Supplier_Frm form;
    // Mode 4 holds both before and after every save, whether refused or not.
    EXPECT_EQ(SupplierEditMode, 4);
    form.MupoNew->click();
    FillSupplier(form, "甲'供应", "ORG-1");
    // Blanks at both ends, a percent sign and a comma are stored exactly, as the bracketed
    // SUPPLYADDR in the final Isql shows.
    form.SUPPLYADDR->setText(" 上海%路, 1号 ");
    form.BUSINESSID->setText("B1");
    form.TAXID->setText("T1");
    form.DESCRIPT->setPlainText("说明");
    form.MupoSave->click();
    ASSERT_EQ(form.SupplierData->RecordCount(), 1);
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());

    struct TCase {
        const char *Name;
        const char *OrganizeId;
        const char *Message;    // nullptr: saved
    };
    // Each row is a second supplier with the expected message prefix, or nullptr when the save
    // must succeed.
    static const TCase kCases[] = {
        {" 甲'供应 ", "", "供应商已存在!!!"},                   // trimmed name of a live supplier
        {"乙", "ORG-1", "组织机构代码证编号已存在!!!"},
        {"乙", "", nullptr},                                    // an empty code is never looked up
    };
    for (const TCase &row : kCases) {
        SCOPED_TRACE(row.Name);
        Sink.Requests.clear();
        form.MupoNew->click();
        FillSupplier(form, QString::fromUtf8(row.Name), QString::fromUtf8(row.OrganizeId));
        form.MupoSave->click();
        if (row.Message) {
            ASSERT_NE(Sink.LastBox(), nullptr);
            EXPECT_TRUE(Sink.LastBox()->Text.startsWith(QString::fromUtf8(row.Message)));
            EXPECT_EQ(Sink.LastBox()->Caption, "提示");
        } else {
            EXPECT_TRUE(Sink.BoxTexts().isEmpty());
        }
        EXPECT_EQ(SupplierEditMode, 4);
    }
    // Only the "乙" row with the empty code was added, giving two.
    ASSERT_EQ(form.SupplierData->RecordCount(), 2);

    // Editing the first without changes saves.
    form.SupplierData->First();
    Sink.Requests.clear();
    form.MupoEdit->click();
    form.WEBSITE->setText("www");
    form.MupoSave->click();
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());
    EXPECT_EQ(form.WEBSITE->text(), "www");

    // A deleted supplier no longer blocks its name.
    form.SupplierData->Last();
    form.MupoDel->click();
    ASSERT_EQ(form.SupplierData->RecordCount(), 1);
    form.MupoNew->click();
    FillSupplier(form, "乙");
    form.MupoSave->click();
    EXPECT_EQ(form.SupplierData->RecordCount(), 2);
    // Each row shows APPID 29 and -1 for CLIENTID and ITYPE, although no editor filled them.
    EXPECT_EQ(Isql("select SID, STATUS, APPID, CLIENTID, ITYPE, SUPPLYNAME, '[' || SUPPLYADDR || ']', ORGANIZEID, "
                   "WEBSITE, DESCRIPT from APP_MUPO_SUPPLIER order by SID;\n"),
              QStringList({"1|0|29|-1|-1|甲'供应|[ 上海%路, 1号 ]|ORG-1|www|说明", "2|1|29|-1|-1|乙|[]|||",
                           "3|0|29|-1|-1|乙|[]|||"}));
}

TEST_F(SupplierTest, ContactsGoThroughTheProvider)
{
    // Dictionary row SID 5 is what the JOB2 code "5" displays as "经理".
    ASSERT_TRUE(ExecSqlCommit("insert into APP_DICT_TREE (SID, ROOTID, SNAME, STATE) values (5, 17, '经理', 0)"));
    TMupo_Supplier_Frm form;
    // On an empty form the missing name is reported first; the missing supplier is reported only
    // after a name is typed.
    form.MupoSave2->click();
    EXPECT_EQ(Sink.LastBox()->Text.section("\r\n", 0, 0), "联系人姓名不能为空");
    form.PERSONNAME2->setText("x");
    form.MupoSave2->click();
    EXPECT_EQ(Sink.LastBox()->Text.section("\r\n", 0, 0), "没有供应商，无法建立联系人");
    form.MupoNew->click();
    FillSupplier(form, "丙");
    form.MupoSave->click();

    form.MupoNew2->click();
    EXPECT_EQ(form.SEX2->ItemIndex(), 2);
    form.PERSONNAME2->setText("王'五");
    form.EMAIL2->setText("a%b,c;d");
    form.JOB2->SetCodeValue("5");
    // Clearing the sex choice to -1 is allowed; the later edit stores 1.
    form.SEX2->SetItemIndex(-1);
    form.MupoSave2->click();
    ASSERT_TRUE(form.IdsPerson->Active());
    ASSERT_EQ(form.IdsPerson->RecordCount(), 1);
    EXPECT_EQ(form.PERSONNAME2->text(), "王'五");
    EXPECT_EQ(form.JOB2->text(), "经理");

    form.MupoEdit2->click();
    form.PHONE2->setText("010-1");
    form.SEX2->SetItemIndex(1);
    form.MupoSave2->click();
    // The update to 7 runs after the select and is committed. The reopened form therefore reads a
    // value outside the choices, and it shows that value as index 2.
    EXPECT_EQ(Isql("select SID, SUPPLIERID, STATUS, PERSONNAME, PHONE, EMAIL, SEX, JOB from APP_MUPO_SUPPLIER_PERSON;\n"
                   "update APP_MUPO_SUPPLIER_PERSON set SEX = 7;\ncommit;\n"),
              QStringList({"1|1|0|王'五|010-1|a%b,c;d|1|5"}));
    TMupo_Supplier_Frm reopened;
    ASSERT_EQ(reopened.IdsPerson->RecordCount(), 1);
    EXPECT_EQ(reopened.SEX2->ItemIndex(), 2);      // a stored 7 shows "未知"
    // Deleting the only contact empties IdsPerson.
    reopened.MupoDel2->click();
    EXPECT_EQ(reopened.IdsPerson->RecordCount(), 0);
}

} // namespace
