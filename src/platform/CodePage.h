#pragma once
#include <QByteArray>
#include <QString>

// The system code page (GBK, code page 936): the bytes behind base64 texts, log files and the
// simple Excel export. Characters outside GBK and bytes that do not decode become "?".
// Safe from any thread.
QByteArray ToCodePage(const QString &text);
QString FromCodePage(const QByteArray &bytes);
QString FromCodePage(const char *data, int size);
// GBK code of one UTF-16 code unit: 0 when it has none; a value below 0x100 is a single byte.
quint16 CodePageCodeOf(char16_t unit);
