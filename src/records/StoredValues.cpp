#include "StoredValues.h"

int StoreFlagToColumn(int flag)
{
    if (flag > 1000)
        return flag - 1000;
    if (flag >= 101 && flag <= 106)
        return flag - 85;
    if (flag == 107)
        return 0;
    return flag;
}

int ColumnTextLength(int column)
{
    if (column == 4 || column == 19)
        return 300;
    if (column >= 0 && column <= 31)
        return 100;
    return 30;
}

bool IsRecipientKeyFlag(int flag)
{
    switch (flag) {
    case 2: case 3: case 4: case 6: case 7: case 14:
        return true;
    default:
        return false;
    }
}

bool IsRecipientFlag(int flag)
{
    return (flag >= 1 && flag <= 7) || flag == 14 || flag == 15 || flag == 33 || flag == 34 || flag == 35 || flag == 79;
}

bool IsSenderFlag(int flag)
{
    switch (flag) {
    case 23: case 60: case 61: case 62: case 63: case 65: case 80: case 114:
        return true;
    default:
        return flag >= 101 && flag <= 107;
    }
}
