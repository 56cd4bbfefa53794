#pragma once
#include <QString>

// libcups asks for a login through a question each thread installs for itself. Every exchange with
// the print service runs on a thread of its own, so each one installs ours there: it asks the user
// on the window's thread (PrintServiceLoginTitle, naming `printer` when known), and the silence clock
// stands still while the user answers. A login the print server took is kept for the session, in
// memory only, and every later exchange with that server sends it (its user name too) without asking.
// A login the service refused is not sent again: one typed in this exchange ends it refused (not
// allowed), never asked round again; a kept one is forgotten and the user asked, once. Without an
// application nobody is asked.
void AskForLoginOnThisThread(const QString &printer);
// The exchange on this thread has ended: a login typed in it that the service took is kept for the
// session; one it answered "not allowed" is forgotten. Its copy on the thread is wiped.
void EndLoginOfThisExchange();
// The print service refused the user name or password the exchange on this thread sent, and the user
// did not cancel a question after it: what failed is the login, not the right to print.
bool LoginRefusedInThisExchange();
// Forgets and wipes every kept login (the program ends, or a test starts afresh).
void ForgetPrintServiceLogins();
// The server libcups talks to on this thread, as the session keeps its login ("server:port").
QString PrintServerOfThisThread();
// For what the program asks of its own accord (what became of its jobs): the requests on this thread
// send the login the session keeps for `server` (as PrintServerOfThisThread names it), under its user
// name, and the user is never asked; a login refused is not sent again and the session keeps it.
// Until EndLoginOfThisExchange.
void SendKeptLoginOnThisThread(const QString &server);

// The title of the question for a login.
inline const QString PrintServiceLoginTitle = QStringLiteral("打印服务需要登录");

// Qt's print support installs a question of its own on the thread that first loads it, which would
// open a window from an exchange's thread. It is loaded once here, on a thread of its own that asks
// the print service nothing, before the first exchange runs; called on the window's thread.
void LoadQtPrintSupportApart();
