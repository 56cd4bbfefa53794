#pragma once
#include <QString>

// The application number of QelvLetter: fills the APPID columns of shared tables and every log row.
constexpr int AppId = 29;

// The program runs without a login: one operator for the whole run, written with log and history rows.
constexpr int CurrentOperatorId = -99;
inline const QString CurrentOperatorName = QStringLiteral("admin");

// The program's title: the main window's caption and the name in the about box and messages.
inline const QString ProgramTitle = QStringLiteral("QelvLetter");
// The program's version (shown as 5.03), its build text and build date.
constexpr int ProgramMainVersion = 5;
constexpr int ProgramSubVersion = 0;
constexpr int ProgramBuildDigit = 3;
inline const QString ProgramBuildText = QStringLiteral(" ");
inline const QString ProgramBuildDate = QStringLiteral("2016年01月07日");
