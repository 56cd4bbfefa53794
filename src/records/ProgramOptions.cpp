/*
 * Defines the process-wide print and data-entry options with their start values.
 * ResetProgramOptions writes the same values back. It also resets four options defined elsewhere:
 * AutoPrintInterval to 0, BoAutoPaperFeed and BoMaskPhoneSymbols to false, and PriceDecimals to 2.
 */
#include "ProgramOptions.h"

bool BoGlobalOffset = false;
int GlobalOffsetX = 0;
int GlobalOffsetY = 0;
bool BoAutoTimedPrint = false;
int OffsetUnit = 0;
int MaxStoreTextLen = 100;
bool BoPaperWidthCompensation = true;
int StatementDecimals = 3;
bool BoLandscapePrint = true;
bool BoAnalyseDestination = false;
bool BoNoPrintRecords = false;
bool BoUseModifiedAddress = false;
QString SourceAddressField;
QString ModifiedAddressField;
bool BoPreferExcel = false;
int ExcelProviderType = 0;

void ResetProgramOptions()
{
    BoGlobalOffset = false;
    GlobalOffsetX = 0;
    GlobalOffsetY = 0;
    BoAutoTimedPrint = false;
    AutoPrintInterval = 0;
    OffsetUnit = 0;
    BoAutoPaperFeed = false;
    MaxStoreTextLen = 100;
    BoMaskPhoneSymbols = false;
    BoPaperWidthCompensation = true;
    StatementDecimals = 3;
    PriceDecimals = 2;
    BoLandscapePrint = true;
    BoAnalyseDestination = false;
    BoNoPrintRecords = false;
    BoUseModifiedAddress = false;
    SourceAddressField.clear();
    ModifiedAddressField.clear();
    BoPreferExcel = false;
    ExcelProviderType = 0;
}
