/*
 * Each getter joins ProgramFolder() with one fixed subfolder name and a trailing "/", so every
 * path follows wherever the program folder is.
 */
#include "AppPath.h"

#include "AppFolder.h"

QString TAppPath::GetDbPath() const { return ProgramFolder() + QStringLiteral("db/"); }
QString TAppPath::GetAddInsPath() const { return ProgramFolder() + QStringLiteral("Add-ins/"); }
QString TAppPath::GetConfigPath() const { return ProgramFolder() + QStringLiteral("Config/"); }
QString TAppPath::GetCorePath() const { return ProgramFolder() + QStringLiteral("Core/"); }
// Nothing is appended here, so this path ends exactly as ProgramFolder() ends.
QString TAppPath::GetAppPath() const { return ProgramFolder(); }
QString TAppPath::GetReportPath() const { return ProgramFolder() + QStringLiteral("Report/"); }
QString TAppPath::GetResPath() const { return ProgramFolder() + QStringLiteral("res/"); }
