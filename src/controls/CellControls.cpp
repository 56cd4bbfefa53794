/*
 * Registers the published properties of each cell, currency, money and date kind, with one static
 * RegisterPublished call per kind, in a fixed order.
 */
#include "CellControls.h"

void RegisterCellControls()
{
    TPCustomZipCodeEdit::RegisterPublished();
    TPZipCodeEditDesigned::RegisterPublished();
    TPPassWordEditDesigned::RegisterPublished();
    TPCostomCurrencyEdit::RegisterPublished();
    TPCurrencyEditDesigned::RegisterPublished();
    TPCostomCurrencyLabel::RegisterPublished();
    TPCurrencyLabelDesigned::RegisterPublished();
    TCustomCnMoneyEdit::RegisterPublished();
    TPCnMoneyEditDesigned::RegisterPublished();
    TPCustomDateEdit::RegisterPublished();
    TPDateEditDesigned::RegisterPublished();
}
