/*
 * Registers the program id Excel.Application unless it is already registered.
 */
#include "ExcelStandIn.h"

#include "SystemInfo.h"

void RegisterExcelStandIn()
{
    if (!Registry::ProgIdRegistered(QStringLiteral("Excel.Application")))
        Registry::RegisterProgId(QStringLiteral("Excel.Application"));
}
