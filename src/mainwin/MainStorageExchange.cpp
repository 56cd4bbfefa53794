#include "Main.h"

void TFrmMain::N6Click() {}
void TFrmMain::ImportUpdateTemplates() {}
