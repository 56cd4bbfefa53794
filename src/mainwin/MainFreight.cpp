/*
 * Computes a waybill's freight from a price-list row and the billing weight. It writes the
 * freight, with the total, into the page's amount controls, which are found by their store flags.
 * Money and weight are handled as 64-bit integers in ten-thousandths and become doubles only when
 * written. PickPriceAndCalculate lets the user pick a price row before CalculateFreight runs.
 * OnSetUpBtnPriceClick links the current page to a price name and saves that link in the template
 * XML.
 */
#include "MainFreight.h"
#include "Main.h"

#include "AppGlobals.h"
#include "Base64.h"
#include "DesignedControls.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "FrmDbQuickSelect.h"
#include "Frm_SingleTable_Edit.h"
#include "MainReferenceTables.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "QELVInterface.h"
#include "SettingsXml.h"
#include "WaitFrmUtils.h"

#include <cmath>
#include <memory>

namespace {

// Store flags of the amount fields of a waybill.
enum : int {
    FlagBillingWeight = 90,
    FlagFreight = 1100,
    FlagTotal = 1109,
    FlagDiscount = 1103,
};
// Surcharges added to the freight for the total.
const int SurchargeFlags[] = {1102, 1104, 1106, 1107, 1108, 1120};

// A currency column in ten-thousandths.
qint64 TenThousandths(const TField *field)
{
    // Rounds to the nearest unit: a price of 1.25 becomes 12500; a missing column counts as 0.
    return field ? qint64(std::llround(field->AsFloat() * 10000.0)) : 0;
}

qint64 StoredAmount(int flag)
{
    // A missing control counts as 0.
    IQELVDBStore *store = FindDBStoreByFlag(flag);
    if (!store)
        return 0;
    TDataStoreValue value;
    store->GetStoreValue(value);
    return value.Int64Value;
}

IQELVExprFloatValue *FloatValueOf(int flag)
{
    IQELVElment *element = FindControlByStoreFlag(flag);
    IQELVDesign *design = element ? element->GetDesign() : nullptr;
    return design ? Supports<IQELVExprFloatValue>(design) : nullptr;
}

} // namespace

// Example: weight 35000, first weight 10000 at 100000, each further 10000 at 50000. The excess of
// 25000 is two full steps plus a part, so three steps and a freight of 250000. A weight at or
// below the first weight costs the base price even when addWeight is 0.
bool FreightOfWeight(qint64 weight, qint64 baseWeight, qint64 basePrice, qint64 addWeight, qint64 addPrice,
                     qint64 &freight)
{
    const qint64 excess = weight - baseWeight;
    if (excess <= 0) {
        freight = basePrice;
        return true;
    }
    if (addWeight <= 0)
        return false;
    const qint64 steps = excess / addWeight + (excess % addWeight > 0 ? 1 : 0);
    freight = basePrice + steps * addPrice;
    return true;
}

void TFrmMain::FreightButtonClick(QObject *)
{
    PickPriceAndCalculate();
}

// The editor is freed when the method ends. The freight is computed only for result code 6, with
// the picked row's key as the price id.
void TFrmMain::PickPriceAndCalculate()
{
    std::unique_ptr<TSingleTable_Edit_Frm> editor(NewSingleTableEditor(this));
    ConfigurePriceList(*editor, true);
    editor->BuildEditors();
    MessageSink()->ExecDialog(editor.get());
    if (editor->PickResult == 6)
        CalculateFreight(editor->ResultKey);
}

void TFrmMain::CalculateFreight(qint64 priceId)
{
    // Both target fields are checked before the database is queried, each with its own error.
    IQELVDBStore *freightField = FindDBStoreByFlag(FlagFreight);
    if (!freightField) {
        ShowError(QStringLiteral("模板上缺少设置成[运费]的组件，无法计算价格!"), true, true);
        return;
    }
    IQELVDBStore *weightField = FindDBStoreByFlag(FlagBillingWeight);
    if (!weightField) {
        ShowError(QStringLiteral("模板上缺少设置成[计价重量]的组件，无法计算价格!"), true, true);
        return;
    }

    qint64 baseWeight = 0, addWeight = 0, basePrice = 0, addPrice = 0;
    bool found = false;
    TFireBirdQuery *query = NewQuery();
    try {
        // A query that fails to open returns without a message.
        if (!OpenSql(query, QStringLiteral("select * from PP_Ext_LetterPriceList where appid = ? and id = ?;"), false,
                     {AppId, priceId})) {
            FreeQuery(query);
            return;
        }
        found = !query->IsEmpty();
        if (found) {
            baseWeight = TenThousandths(query->FindField(QStringLiteral("BaseWeight")));
            addWeight = TenThousandths(query->FindField(QStringLiteral("AddWeight")));
            basePrice = TenThousandths(query->FindField(QStringLiteral("BasePrice")));
            addPrice = TenThousandths(query->FindField(QStringLiteral("AddPrice")));
        }
    } catch (...) {
        FreeQuery(query);
        throw;
    }
    FreeQuery(query);
    if (!found) {
        ShowError(QStringLiteral("未找到价格记录，无法计算价格!"), true, true);
        return;
    }

    TDataStoreValue weight;
    weightField->GetStoreValue(weight);
    qint64 freight = 0;
    // The weight store's integer value is scaled to ten-thousandths, e.g. 3 becomes 30000, to
    // match the price row.
    if (!FreightOfWeight(qint64(weight.IntValue) * 10000, baseWeight, basePrice, addWeight, addPrice, freight)) {
        ShowError(QStringLiteral("价格列表的续重为0，无法计算价格!"), true, true);
        return;
    }

    // The total is freight plus the six surcharges minus the discount, each read from its control
    // now. Freight 250000, surcharges 20000 and a discount of 10000 give 260000, written as 26.0.
    qint64 surcharges = -StoredAmount(FlagDiscount);
    for (int flag : SurchargeFlags)
        surcharges += StoredAmount(flag);
    if (IQELVExprFloatValue *total = FloatValueOf(FlagTotal))
        total->SetFloatValue(double(surcharges + freight) / 10000.0);
    if (IQELVExprFloatValue *field = FloatValueOf(FlagFreight))
        field->SetFloatValue(double(freight) / 10000.0);
}

void TFrmMain::OnSetUpBtnPriceClick()
{
    TRPItem node;
    // Acts only on a tree node of kind 2 with a page open; a cancelled dialog changes nothing.
    if (!NodeRecord(SelectedNode(), node) || node.Kind != 2 || !CurrentPage)
        return;
    TDbQuickSelectResult answer;
    if (!ShowDbQuickSelect(QStringLiteral("启用关联"), CurrentPage->BoLinkPrice, QStringLiteral("PriceName"), answer,
                           QStringLiteral("select * from PP_Ext_LetterPriceName where appid = ? order by id;"),
                           QStringLiteral("id"), CurrentPage->LinkPriceId, {AppId}))
        return;
    CurrentPage->BoLinkPrice = answer.Checked;
    CurrentPage->LinkPriceId = int(answer.Id);
    QString xml = XmlSetElementProp(CurrentTemplateXml, QStringLiteral("TEditPanels"), QStringLiteral("BoLinkPrice"),
                                    QStringLiteral("ENUM"),
                                    answer.Checked ? QStringLiteral("True") : QStringLiteral("False"), this);
    xml = XmlSetElementProp(xml, QStringLiteral("TEditPanels"), QStringLiteral("LinkPriceId"), QStringLiteral("NUM"),
                            QString::number(answer.Id), this);
    // The page fields and CurrentTemplateXml hold the new link before the save runs.
    CurrentTemplateXml = xml;
    // The wait window is hidden on both the normal and the exception path.
    ShowWaitWindow(QStringLiteral("保存模板设置..."));
    try {
        SaveTemplateData(EncodeStringEx(xml), node.InnerId);
    } catch (...) {
        HideWaitWindow();
        throw;
    }
    HideWaitWindow();
}
