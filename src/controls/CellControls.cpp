#include "CellControls.h"

void RegisterCellControls()
{
    TPCustomZipCodeEdit::RegisterPublished();
    TPZipCodeEditDesigned::RegisterPublished();
    TPPassWordEditDesigned::RegisterPublished();
    TPCurrencyEditDesigned::RegisterPublished();
    TPCostomCurrencyLabel::RegisterPublished();
    TPCurrencyLabelDesigned::RegisterPublished();
    TPCnMoneyEditDesigned::RegisterPublished();
    TPCustomDateEdit::RegisterPublished();
    TPDateEditDesigned::RegisterPublished();
}
