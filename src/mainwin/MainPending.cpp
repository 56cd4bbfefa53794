#include "Main.h"
#include "MainPending.h"

// Members that later work fills; until then each does nothing.
void TFrmMain::PNGButton20Click() {}
void TFrmMain::PNGButton30Click() {}
void TFrmMain::N5Click() {}
void TFrmMain::PNGButton17Click() {}
void TFrmMain::PNGButton40Click() {}
void TFrmMain::N26Click() {}
void TFrmMain::N27Click() {}
void TFrmMain::PNGButton11Click() {}
void TFrmMain::PNGButton10Click() {}
void TFrmMain::PNGButton41Click() {}
void TFrmMain::N1Click() {}
