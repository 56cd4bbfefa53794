#include "Main.h"

void TFrmMain::AToolBarButton6Click() {}
