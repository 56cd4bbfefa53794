#include "Main.h"
#include "MainPending.h"

// Members that later work fills; until then each does nothing.
void TFrmMain::PNGButton2Click() {}
void TFrmMain::PNGButton39Click() {}
void TFrmMain::PNGButton20Click() {}
void TFrmMain::PNGButton23Click() {}
