#pragma once
#include "IniFile.h"

#include <QString>

// The process-wide INI object on Config.ini in the program folder, created on first use.
TIniFile *GetConfigIni();
// Writes "  " + text to the message log when Config.ini [Log] BoLog is set; read on every call.
void TraceIfEnabled(const QString &text);
void DebugTrace(const QString &text);
// Start-up service: writes the [Server] keys back with the values read (or their defaults).
void WriteBackServerKeys();
