#pragma once
#include <QString>

class PrinterDevice;
class TDataSet;

// The texts of the shipping list that do not come from the item rows.
struct TGoodsListTexts {
    QString Buyer;        // after "买家会员名:" in the title band
    QString ShopLine;     // footer: shop name, three blanks, telephone
    QString AddressLine;  // footer: shop address
    QString DateLine;     // footer: "YYYY年MM月DD日"
};

// The value of a column of the current row, looked for first as its name in double quotes (as a
// header line may keep them), then bare; empty when the row set has neither.
QString ShopColumnText(const TDataSet *rows, const QString &name);
// Whether the row set has the column under either name.
bool HasShopColumn(const TDataSet *rows, const QString &name);

// Prints the shipping list "出 货 单" of one order as one job on the printer: A4 portrait, 10 mm
// margins, the title band on the first page, one band per item row, the footer on every page.
// Throws std::runtime_error when the job cannot be started or finished.
void PrintGoodsList(PrinterDevice *printer, TDataSet *items, const TGoodsListTexts &texts);
