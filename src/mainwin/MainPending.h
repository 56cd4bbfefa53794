#pragma once
#include <QString>

// Which provider opens Excel workbooks on this machine (1, 2, 3; -1 when none); filled by later work.
int DetectExcelConnection(const QString &fileName);
