#pragma once
#include <QString>
#include <QUuid>

// Fills the GUID with zeros, then with a new one from the system (left zero when that fails).
void NewGuid(QUuid &guid);
// Registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
QString GuidToText(const QUuid &guid);
// A new GUID's registry-form text, all 76 bytes of its UTF-16LE form digested by plain MD5, as 32
// lower-case hexadecimal characters; empty on failure.
QString NewUniqueIdText();
