#pragma once
#include <QString>

// The program folder: where Config.ini, db/, log/ and the other files "beside the program" live.
// QELV_HOME names another folder (tests run in a temporary one); otherwise the executable's folder.
QString ProgramFolder();                     // always ends with "/"
void SetProgramFolderForTest(const QString &folder); // empty text: back to QELV_HOME / executable
// Joins a path written with Windows separators ("db\QELV_DATA3.FDB") onto the program folder.
QString ProgramPath(const QString &relative);
// Turns "\" into "/"; nothing else.
QString ToLocalSeparators(const QString &path);
// The running executable's full path.
QString ProgramFilePath();
