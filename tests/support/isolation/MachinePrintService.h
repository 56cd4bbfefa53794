#pragma once
#include <string>

// Keeps a test program, and every program it starts, away from the machine's print service.

// Called first in a test program, before any thread. The process goes to a network namespace of its
// own that holds only a loopback interface, brought up so the tests' own schedulers and printers on
// loopback ports answer: no port of the machine (631 on 127.0.0.1, ::1 or any of its addresses, a
// print server elsewhere) can be reached from it. And to a mount namespace of its own where the
// folder of the machine's scheduler socket (/run/cups), when there is one, is empty. Root takes both
// directly; a user takes them in a user namespace of their own in which they stay themself, and keeps
// no capability there. False when the machine refuses them; MachinePrintServiceError() then says
// which step failed and why, in one line.
bool LeaveMachinePrintService();
std::string MachinePrintServiceError();

// Takes the namespaces `flags` names (CLONE_NEW...): directly where the process may, as root; else
// in a user namespace of its own in which the user stays themself (`inUserNamespace` says which).
// Null when taken; else the step that failed, errno telling why.
const char *UnshareAsSelf(int flags, bool *inUserNamespace);
// Brings the loopback interface of the process's network namespace up.
bool BringLoopbackUp();
// Writes the text to the file in one write, the file opened for writing with `openFlags` added
// (O_CREAT | O_TRUNC for a file of one's own; none for a kernel setting); errno tells why it failed.
bool WriteFileInOneWrite(const char *file, const std::string &text, int openFlags = 0);
