#pragma once
// What the benchmarks of the print routine share: the main window made ready for prints and the
// 230 x 127 mm waybill page they print.
#include "EditPanels.h"
#include "Main.h"
#include "ProgramOptions.h"
#include "XStandard.h"

// Settings loaded, program options reset, no paper feed. With rows, every row is printed in turn
// and the run moves the rows itself.
inline void PrepareMainForPrints(TFrmMain &main, bool overRows)
{
    main.Settings.LoadSettings();
    ResetProgramOptions();
    BoAutoPaperFeed = false;
    if (!overRows)
        return;
    main.SetUpExcelGrid();
    main.AutoPrint->setChecked(true);
    main.NextRecordCheck->setChecked(false);
}

// A new 230 x 127 mm waybill page of the main window, made its current page.
inline TEditPanels *AddWaybillPage(TFrmMain &main)
{
    auto *page = new TEditPanels(0, main.XScrollBox1);
    main.PageList.Add(page);
    main.CurrentPage = page;
    page->Title = QStringLiteral("快递运单");
    page->RealWidth = 230;
    page->RealHeight = 127;
    page->PrintPaperWidth = 230;
    page->PrintPaperHeight = 127;
    page->OffsetUnit = 1;
    return page;
}
