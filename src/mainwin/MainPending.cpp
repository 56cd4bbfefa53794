#include "Main.h"
#include "MainPending.h"

#include <QTreeWidgetItem>

// Members that later work fills; until then each does nothing.
void TFrmMain::cySpeedButton3Click(QObject *) {}
void TFrmMain::cySpeedButton6Click(QObject *) {}
void TFrmMain::BuildTemplateTree() {}
// Until the library keeps its own records in its nodes: a record's address under Qt::UserRole.
TRPItem *TFrmMain::NodeData(QTreeWidgetItem *node)
{
    return node ? reinterpret_cast<TRPItem *>(node->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}
void TFrmMain::LoadTemplate() {}
void TFrmMain::ImportUpdateTemplates() {}
bool TFrmMain::SaveTemplateData(const QString &, const QString &) { return true; }
void TFrmMain::FillRegionTable() {}
void TFrmMain::FillSurnameTable() {}
void TFrmMain::LoadAreaFile(const QString &) {}
void TFrmMain::ParseAddressText(const QString &) {}
void TFrmMain::AToolBarButton6Click() {}
void TFrmMain::SelectSearchedTemplate(int) {}
void TFrmMain::MoveTemplateToCategory(const QString &) {}
void TFrmMain::PNGButton1Click() {}
void TFrmMain::PNGButton2Click() {}
void TFrmMain::PNGButton39Click() {}
void TFrmMain::PNGButton20Click() {}
void TFrmMain::N28Click() {}
void TFrmMain::PNGButton23Click() {}
void TFrmMain::PNGButton30Click() {}
void TFrmMain::N5Click() {}
void TFrmMain::N6Click() {}
void TFrmMain::PNGButton17Click() {}
void TFrmMain::PNGButton33Click() {}
void TFrmMain::PNGButton34Click() {}
void TFrmMain::PNGButton35Click() {}
void TFrmMain::PNGButton36Click() {}
void TFrmMain::PNGButton37Click() {}
void TFrmMain::PNGButton38Click() {}
void TFrmMain::PNGButton40Click() {}
void TFrmMain::PNGButton43Click() {}
void TFrmMain::N26Click() {}
void TFrmMain::N27Click() {}
void TFrmMain::PNGButton11Click() {}
void TFrmMain::PNGButton10Click() {}
void TFrmMain::PNGButton41Click() {}
void TFrmMain::N1Click() {}
