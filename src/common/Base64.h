#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>

// The base64 codec behind every template text, picture and stored setting. The encoder writes a
// CR LF after every 76 characters; the decoder ignores everything outside the alphabet and "=".
// Texts go through their bytes in the system code page (CodePage.h). The "Ex" forms write "_" for "/".

// Reads the input from its position to its end; writes the text at the output's position.
void Base64EncodeStream(QIODevice &input, QIODevice &output);
// Reads base64 text from the input's position to its end; writes the bytes at the output's position.
// A last incomplete group of 2 characters gives 1 byte, of 3 gives 2 bytes, of 1 nothing.
void Base64DecodeStream(QIODevice &input, QIODevice &output);

QString Base64EncodeText(const QString &text);
QString Base64DecodeText(const QString &text);
QByteArray Base64DecodeToBytes(const QByteArray &text);
QByteArray Base64EncodeBuffer(const void *memory, qint64 size);

// Replaces every first character of "from" by the first character of "to", compared in the
// system code page's byte form.
QString ReplaceChar(const QString &text, const QString &from, const QString &to);

QString EncodeStringEx(const QString &text);
QString DecodeStringEx(const QString &text);
// Encodes the whole stream (from position 0, left at its end); empty for no stream.
QString EncodeStreamEx(QIODevice *stream);
// Decodes the whole input (from position 0) and appends at the output's position; nothing unless
// both are given.
void DecodeStreamEx(QIODevice *input, QIODevice *output);
// The bytes behind a "_" base64 text (pictures and streams stored as text).
QByteArray DecodeBytesEx(const QString &text);
