#include "PrintServiceLogin.h"

void AskForLoginOnThisThread(const QString &)
{
}

void LoadQtPrintSupportApart()
{
}
