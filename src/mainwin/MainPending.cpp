#include "Main.h"
#include "MainPending.h"

// Members that later work fills; until then each does nothing.
int DetectExcelConnection(const QString &) { return -1; }
void TFrmMain::BuildTemplateTree() {}
void TFrmMain::LoadTemplate() {}
void TFrmMain::ImportUpdateTemplates() {}
bool TFrmMain::SaveTemplateData(const QString &, const QString &) { return true; }
void TFrmMain::FillRegionTable() {}
void TFrmMain::FillSurnameTable() {}
void TFrmMain::LoadAreaFile(const QString &) {}
void TFrmMain::ParseAddressText(const QString &) {}
void TFrmMain::AToolBarButton6Click(QObject *) {}
void TFrmMain::SelectSearchedTemplate(QObject *) {}
void TFrmMain::MoveTemplateToCategory(QObject *) {}
void TFrmMain::PNGButton2Click(QObject *) {}
void TFrmMain::PNGButton39Click(QObject *) {}
void TFrmMain::PNGButton20Click(QObject *) {}
void TFrmMain::PNGButton23Click(QObject *) {}
void TFrmMain::PNGButton30Click(QObject *) {}
void TFrmMain::N5Click(QObject *) {}
void TFrmMain::N6Click(QObject *) {}
void TFrmMain::PNGButton17Click(QObject *) {}
void TFrmMain::PNGButton33Click(QObject *) {}
void TFrmMain::PNGButton34Click(QObject *) {}
void TFrmMain::PNGButton35Click(QObject *) {}
void TFrmMain::PNGButton36Click(QObject *) {}
void TFrmMain::PNGButton37Click(QObject *) {}
void TFrmMain::PNGButton38Click(QObject *) {}
void TFrmMain::PNGButton40Click(QObject *) {}
void TFrmMain::PNGButton43Click(QObject *) {}
void TFrmMain::N26Click(QObject *) {}
void TFrmMain::N27Click(QObject *) {}
void TFrmMain::PNGButton11Click(QObject *) {}
void TFrmMain::PNGButton10Click(QObject *) {}
void TFrmMain::PNGButton41Click(QObject *) {}
void TFrmMain::N1Click(QObject *) {}
