#pragma once
#include <QString>

// One target of a worksheet import: the column a mapped sheet column (or a fixed value) goes to.
struct TExcelToDbInfo {
    enum TValueKind { vkText = 1, vkInteger = 3, vkDecimal = 6 };

    int CaptionId = -1;         // renameable caption id; -1 or 0 when none
    QString FieldName;          // target column
    QString Caption;
    int ValueKind = vkText;
    QString Spare;
    bool Required = false;
    bool Fixed = false;         // takes FixedValue and gets no mapping row
    int FixedValue = 0;
};
