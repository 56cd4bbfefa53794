/*
 * Tests freight pricing at two levels. FreightOfWeight is checked as a pure rule on ten-thousandth
 * amounts. CalculateFreight is checked through the main window: it reads a weight field and a
 * price row, then writes the freight and total fields. The fixture adds page fields by role flag
 * through Amount and inserts price rows through PriceRow. Refusals are checked through the sink's
 * last box, with preset values left unchanged. The picker and price-link tests answer dialogs
 * through the sink's DialogHandler.
 */
#include "PrintFixture.h"

#include "FrmDbQuickSelect.h"
#include "Frm_SingleTable_Edit.h"
#include "MainFreight.h"
#include "ValidateEdit.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QTreeWidget>

namespace {

// Amounts and weights are compared as integers scaled by this, so 22 yuan is 220000.
constexpr qint64 Unit = 10000;   // one yuan or one kilogram in ten-thousandths

class MainFreight : public PrintFixture {
protected:
    void TearDown() override
    {
        // Tree nodes carry the addresses of records local to a test, so they are cleared before
        // the base teardown runs.
        if (Main && Main->QelvDocTreeView)
            Main->QelvDocTreeView->clear();
        PrintFixture::TearDown();
    }
    // An amount field of the page: currency (ten-thousandths), or integer for the weight.
    TJvValidateEdit *Amount(int flag, qint64 value)
    {
        // Each new field sits 30 units below the last; Fields keeps counting for the fixture's
        // life, even after MainControlList is cleared.
        auto *edit = qobject_cast<TJvValidateEdit *>(AddEdit(QString(), 10, 10 + 30 * Fields++, flag));
        // Flag 90 marks the weight, kept as a whole number; every other flag is a currency amount
        // in ten-thousandths.
        if (flag == 90) {
            edit->SetDisplayFormat(dfInteger);
            edit->SetAsInteger(int(value));
        } else {
            edit->SetDisplayFormat(dfCurrency);
            edit->SetAsCurrency(value);
        }
        return edit;
    }
    // A price row of the application (weights in kg, prices in yuan, two decimals).
    void PriceRow(int id, const char *baseWeight, const char *basePrice, const char *addWeight, const char *addPrice,
                  int appId = 29)
    {
        // Weights and prices go in as decimal text, and AREAID and ROOTID are always 1; an appId
        // other than the default 29 makes the row belong to another application.
        ASSERT_TRUE(ExecSqlCommit("insert into PP_EXT_LETTERPRICELIST (ID, AREAID, BASEWEIGHT, BASEPRICE, ADDWEIGHT, "
                                  "ADDPRICE, ROOTID, APPID) values (?, 1, ?, ?, ?, ?, 1, ?)",
                                  {id, QString(baseWeight), QString(basePrice), QString(addWeight), QString(addPrice),
                                   appId}));
    }
    int Fields = 0;
};

} // namespace

// Freight from the first weight and every further step begun, on ten-thousandths.
TEST(FreightOfWeight, FirstWeightThenEveryStepBegun)
{
    static const struct {
        qint64 weight, baseWeight, basePrice, addWeight, addPrice;
        bool computed;
        qint64 freight;
        const char *rule;
    } rows[] = {
        {1 * Unit, 1 * Unit, 10 * Unit, 1 * Unit, 6 * Unit, true, 10 * Unit, "within the first weight"},
        {3 * Unit, 1 * Unit, 10 * Unit, 1 * Unit, 6 * Unit, true, 22 * Unit, "two further steps"},
        {4 * Unit, 1 * Unit, 12 * Unit, 2 * Unit, 8 * Unit, true, 28 * Unit, "one step and one begun"},
        {0, 1 * Unit, 12 * Unit, 2 * Unit, 8 * Unit, true, 12 * Unit, "nothing weighed costs the first weight"},
        {2 * Unit, 1 * Unit, 10 * Unit, Unit / 2, 3 * Unit, true, 16 * Unit, "steps under 1 kg are charged"},
        {1 * Unit, Unit / 2, 10 * Unit, 1 * Unit, 6 * Unit, true, 16 * Unit,
         "half a kilogram above a 0.5 kg first weight begins a step"},
        {2 * Unit, 1 * Unit, 10 * Unit, 0, 6 * Unit, false, 0, "no further step: not computed"},
        {1 * Unit, 1 * Unit, 10 * Unit, 0, 6 * Unit, true, 10 * Unit, "no further step needed"},
    };
    // Worked: 4 kg over a 1 kg first weight leaves 3 kg, which begins two 2 kg steps, so 12 + 2 ×
    // 8 = 28. With a zero step, any excess cannot be charged and the call returns false; a weight
    // within the first weight needs no step.
    for (const auto &row : rows) {
        // Starts at -1 so an output left unchanged would show; freight is compared only when the
        // call reports it computed.
        qint64 freight = -1;
        EXPECT_EQ(FreightOfWeight(row.weight, row.baseWeight, row.basePrice, row.addWeight, row.addPrice, freight),
                  row.computed)
            << row.rule;
        if (row.computed) {
            EXPECT_EQ(freight, row.freight) << row.rule;
        }
    }
}

// Freight and total written from the picked price row; surcharges added and the discount taken
// off the total; a page without a total still gets its freight.
TEST_F(MainFreight, WritesFreightAndTotal)
{
    PriceRow(1, "1", "10", "1", "6");
    // Worked: 3 kg with a first 1 kg at 10 and each further 1 kg at 6 gives 10 + 2 × 6 = 22. The
    // total adds flag 1102's 5 and takes off flag 1103's 2, giving 25.
    TJvValidateEdit *weight = Amount(90, 3);
    TJvValidateEdit *freight = Amount(1100, 0);
    TJvValidateEdit *total = Amount(1109, 0);
    Amount(1102, 5 * Unit);
    Amount(1103, 2 * Unit);
    Main->CalculateFreight(1);
    EXPECT_EQ(freight->AsCurrency(), 22 * Unit);
    EXPECT_EQ(total->AsCurrency(), 25 * Unit);
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());

    // A fresh page with weight and freight fields but no total field; the freight is still
    // written, 12 + 2 × 8 = 28 for 4 kg.
    MainControlList.clear();
    Amount(90, 4);
    TJvValidateEdit *alone = Amount(1100, 0);
    PriceRow(2, "1", "12", "2", "8");
    Main->CalculateFreight(2);
    EXPECT_EQ(alone->AsCurrency(), 28 * Unit);
    (void)weight;
}

// What stops the calculation, each with its box and nothing written.
TEST_F(MainFreight, RefusalsWriteNothing)
{
    // Row 1 is sound, row 2 has a zero step and row 3 belongs to application 30, so each case
    // fails for exactly one reason.
    PriceRow(1, "1", "10", "1", "6");
    PriceRow(2, "1", "10", "0", "6");
    PriceRow(3, "1", "10", "1", "6", 30);
    static const struct {
        bool freightField, weightField;
        int priceId;
        const char *box;
    } cases[] = {
        {false, true, 1, "模板上缺少设置成[运费]的组件，无法计算价格!"},
        {true, false, 1, "模板上缺少设置成[计价重量]的组件，无法计算价格!"},
        {true, true, 9, "未找到价格记录，无法计算价格!"},
        {true, true, 3, "未找到价格记录，无法计算价格!"},   // another application's row
        {true, true, 2, "价格列表的续重为0，无法计算价格!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        MainControlList.clear();
        Sink.Requests.clear();
        // Total and freight start at 7 yuan, so any write would show.
        TJvValidateEdit *total = Amount(1109, 7 * Unit);
        TJvValidateEdit *freight = c.freightField ? Amount(1100, 7 * Unit) : nullptr;
        if (c.weightField)
            Amount(90, 3);
        Main->CalculateFreight(c.priceId);
        ASSERT_NE(Sink.LastBox(), nullptr);
        EXPECT_TRUE(Sink.LastBox()->Text.contains(QString::fromUtf8(c.box))) << Sink.LastBox()->Text.toStdString();
        EXPECT_EQ(total->AsCurrency(), 7 * Unit);
        if (freight) {
            EXPECT_EQ(freight->AsCurrency(), 7 * Unit);
        }
    }
}

// The calculator button's picker: the price list of every application in pick mode; a picked
// row fills the page, a closed picker leaves it.
TEST_F(MainFreight, PickerFillsThePageFromThePickedRow)
{
    PriceRow(4, "1", "10", "1", "6");
    Amount(90, 3);
    TJvValidateEdit *freight = Amount(1100, 0);
    for (bool picked : {false, true}) {
        SCOPED_TRACE(picked);
        // Returning 0 stands for a closed picker and leaves freight at 0. Returning 1 with
        // ResultKey 4 picks row 4, so 3 kg gives 10 + 2 × 6 = 22.
        Sink.DialogHandler = [&](QDialog *dialog) {
            auto *editor = qobject_cast<TSingleTable_Edit_Frm *>(dialog);
            EXPECT_NE(editor, nullptr);
            if (!editor)
                return 0;
            // The picker must be the table editor in select mode over the price table, across all
            // applications, keyed by id.
            EXPECT_TRUE(editor->SelectMode());
            EXPECT_TRUE(editor->ShowRoot());
            EXPECT_FALSE(editor->UseAppIdFilter);
            EXPECT_EQ(editor->ResultKeyField, "id");
            EXPECT_EQ(editor->UpdateTable.toUpper(), "PP_EXT_LETTERPRICELIST");
            EXPECT_EQ(editor->FormWidth(), 1024);
            EXPECT_EQ(editor->Fields().size(), 7u);
            if (picked) {
                editor->PickResult = 6;
                editor->ResultKey = 4;
            }
            return picked ? 1 : 0;
        };
        Main->FreightButtonClick(nullptr);
        EXPECT_EQ(freight->AsCurrency(), picked ? 22 * Unit : 0);
    }
}

// The price link is set only with a template node selected: the answers go into the page and
// into the template text.
TEST_F(MainFreight, PriceLinkNeedsATemplateNode)
{
    // Price name 7 of application 29 is the one the quick-select dialog picks below.
    ASSERT_TRUE(ExecSqlCommit("insert into PP_EXT_LETTERPRICENAME (ID, PRICENAME, APPID) values (7, ?, 29)", {"中通"}));
    Main->CurrentTemplateXml = "<QELV><TEditPanels TYPE=\"CLASS\"></TEditPanels></QELV>";
    TRPItem category;
    category.Kind = 1;
    category.InnerId = "DIR";
    TRPItem templ;
    templ.Kind = 2;
    templ.InnerId = "TPL";
    // Kind 1 is a category node and Kind 2 a template node; only the template node stores the
    // link.
    for (const TRPItem *record : {&category, &templ}) {
        SCOPED_TRACE(record->Kind);
        Sink.Requests.clear();
        auto *node = new QTreeWidgetItem(Main->QelvDocTreeView);
        // The node carries the record's address as an integer under Qt::UserRole.
        node->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(record)));
        Main->QelvDocTreeView->setCurrentItem(node);
        // Ticks the dialog's check box and picks ID 7; any other dialog is simply accepted.
        Sink.DialogHandler = [](QDialog *dialog) {
            if (auto *pick = qobject_cast<TDbQuickSelectFrm *>(dialog)) {
                pick->XCheckBox1->setChecked(true);
                pick->SelectId(7);
            }
            return 1;
        };
        Main->OnSetUpBtnPriceClick();
        const bool stored = record->Kind == 2;
        // With a category node no dialog or box is requested at all, and both the page and the
        // template text stay unlinked.
        EXPECT_EQ(Sink.Requests.empty(), !stored);
        EXPECT_EQ(Page->BoLinkPrice, stored);
        EXPECT_EQ(Page->LinkPriceId, stored ? 7 : 0);
        EXPECT_EQ(Main->CurrentTemplateXml.contains("VALUE=\"7\""), stored) << Main->CurrentTemplateXml.toStdString();
    }
}
