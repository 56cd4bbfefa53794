#pragma once
#include "PEditDesigned.h"
#include "PEditPrintData.h"
#include "ProcessValues.h"

#include <QString>

// Process-wide print and data-entry options, mirrored from PP_CONFIG: filled by the settings load
// at start-up and by the settings centre. BoAutoPaperFeed, AutoPrintInterval (engine),
// BoMaskPhoneSymbols and PriceDecimals (controls) live with the code that uses them.
extern bool BoGlobalOffset;
extern int GlobalOffsetX;
extern int GlobalOffsetY;
extern bool BoAutoTimedPrint;
extern int OffsetUnit;
extern int MaxStoreTextLen;
extern bool BoPaperWidthCompensation;
extern int StatementDecimals;
extern bool BoLandscapePrint;
extern bool BoAnalyseDestination;
extern bool BoNoPrintRecords;
extern bool BoUseModifiedAddress;
extern QString SourceAddressField;
extern QString ModifiedAddressField;
extern bool BoPreferExcel;
// How Excel workbooks are opened (1 "Excel 5.0", 2 "Excel 8.0", 3 ODBC "Excel Files"): determined once
// at start-up from Config.ini [db]; 0 until then.
extern int ExcelProviderType;

// Puts every option back to its initial value (tests).
void ResetProgramOptions();
