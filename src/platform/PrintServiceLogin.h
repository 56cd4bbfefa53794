#pragma once
#include <QString>

// libcups asks for a login through a question each thread installs for itself. Every exchange with
// the print service runs on a thread of its own, so each one installs ours there: it asks the user
// on the window's thread (PrintServiceLoginTitle, naming `printer` when known), and the silence clock
// stands still while the user answers. An exchange asks the user once: a login the service refused
// is not asked again, and the exchange ends refused (not allowed). Without an application nobody is
// asked.
void AskForLoginOnThisThread(const QString &printer);

// The title of the question for a login.
inline const QString PrintServiceLoginTitle = QStringLiteral("打印服务需要登录");

// Qt's print support installs a question of its own on the thread that first loads it, which would
// open a window from an exchange's thread. It is loaded once here, on a thread of its own that asks
// the print service nothing, before the first exchange runs; called on the window's thread.
void LoadQtPrintSupportApart();
