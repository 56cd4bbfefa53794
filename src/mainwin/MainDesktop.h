#pragma once
#include <QString>
#include <functional>

// The desktop's files for the template file type, under the user's data folder.
inline const QString DesktopEntryFile = QStringLiteral("applications/qelvletter-qelv-import.desktop");
inline const QString MimePackageFile = QStringLiteral("mime/packages/qelvletter-qelv.xml");

// The address-parser add-in's answer (1 or more: working). The in-program stand-in answers 1;
// tests install another.
extern std::function<int()> AddrParserProbe;
