#pragma once

// The stand-in for Excel automation (the workbook reader and the .xlsx grid writer) registers the
// program id "Excel.Application" with the registry stand-in, so the check for an installed Excel
// finds it. The programs call this once at start.
void RegisterExcelStandIn();
