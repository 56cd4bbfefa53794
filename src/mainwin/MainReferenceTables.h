#pragma once

class QWidget;
class TSingleTable_Edit_Frm;

// The reference tables of the main window: each creates an editor, configures it, builds its
// editors, shows it modally and frees it.
void EditProvinceTable(QWidget *owner);
void EditCityTable(QWidget *owner);
void EditCountyTable(QWidget *owner);
void EditCourierNameTable(QWidget *owner);
void EditPriceClassTable(QWidget *owner);
void EditPriceListTable(QWidget *owner);
// The price list's master list, table and columns: for editing, or (picker) for picking a row
// of any application by its id.
void ConfigurePriceList(TSingleTable_Edit_Frm &editor, bool picker);
void ShowOperationLog(QWidget *owner);
void EditVehicleTable(QWidget *owner);
