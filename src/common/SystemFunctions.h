#pragma once
#include <QString>

// Windows version tests, answered from the version stand-in of SystemInfo.h.
bool IsWindows7();          // 6.1
bool IsWindows8();          // 6.2 or 6.3
bool IsServerWindows();     // 5.2, or 6.x with product type server or domain controller

// Whether a COM program id is registered (registry stand-in of SystemInfo.h).
bool ProgIdRegistered(const QString &progId);
bool IsExcelInstalled();    // "Excel.Application"

// "major.minor.release.build" of a program file: the build's version for our own programs
// (QelvLetter, Ulmo), empty for any other file or a missing one.
QString GetFileVersionText(const QString &filePath);
// The system folder, without a trailing delimiter.
QString GetSystemFolder();
// True when version a is 0.0 or not newer than version b (major first, then minor).
bool VersionNotNewer(int majorA, int minorA, int majorB, int minorB);
// File-type registration is done by the installer; kept as the entry point callers know.
void RegisterFileAssociation();
// Opens (creating when missing) the current user's key "PDf" for the program's run; called once
// at start, later calls do nothing.
void OpenPdfRegistryKey();
