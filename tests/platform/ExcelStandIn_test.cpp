#include "ExcelStandIn.h"
#include "SystemInfo.h"

#include <gtest/gtest.h>

TEST(ExcelStandIn, RegistersExcelApplication)
{
    // Starting unregistered keeps an earlier run's registration from passing the test.
    Registry::UnregisterProgId(QStringLiteral("Excel.Application"));
    EXPECT_FALSE(Registry::ProgIdRegistered(QStringLiteral("Excel.Application")));
    RegisterExcelStandIn();
    RegisterExcelStandIn();   // again at the next start: no harm
    EXPECT_TRUE(Registry::ProgIdRegistered(QStringLiteral("Excel.Application")));
}
