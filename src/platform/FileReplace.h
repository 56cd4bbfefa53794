#pragma once
#include <QByteArray>
#include <QString>

// Replaces the file in one step: the bytes go to a temporary file beside it, which then takes its
// name, so a reader, or a kill at any moment, finds the old file or the new one, whole. No sync to
// disk: for files written often whose loss in a power cut costs little or is kept elsewhere. The
// file keeps its permissions. False, with the reason in error, when it failed; the old file stays.
bool ReplaceFileWithoutSync(const QString &fileName, const QByteArray &bytes, QString &error);

// The whole of a regular file; false, with no bytes, when it cannot be opened or read.
bool ReadFileBytes(const QString &fileName, QByteArray &bytes);
