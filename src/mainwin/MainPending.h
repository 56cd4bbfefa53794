#pragma once
#include <QString>

#include "FrmDataBind.h"   // DetectExcelConnection
