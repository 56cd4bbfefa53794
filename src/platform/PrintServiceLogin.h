#pragma once
#include <QString>

// libcups asks for a login through a question each thread installs for itself. Every exchange with
// the print service runs on a thread of its own, so each one installs ours there: it asks the user
// on the window's thread, and the silence clock stands still while the user answers.
void AskForLoginOnThisThread(const QString &printer);

// Qt's print support installs a question of its own on the thread that first loads it, which would
// open a window from an exchange's thread. It is loaded once here, on a thread of its own that asks
// the print service nothing, before the first exchange runs; called on the window's thread.
void LoadQtPrintSupportApart();
