#pragma once
#include <QString>

class QImage;

class JpegImage;

// A picture file the user chose for a page's background, by its extension upper-cased ("JPG" or
// "BMP"), read by the program's own picture readers with their checks, so a damaged file is refused
// wherever it is chosen: a JPEG keeps the file's bytes, a bitmap becomes a JPEG of quality 100 (the
// stored background is always JPEG). False when the file cannot be read or holds no whole picture of
// its type, with what went wrong in failure (for the error log); the picture then stays as it was.
bool ReadPictureFile(const QString &fileName, const QString &extension, JpegImage &picture, QString &failure);

// What the user is told when ReadPictureFile refuses a picture file, naming the file.
QString RefusedPictureText(const QString &fileName);

// The stored text of a page's background made from a picture: a JPEG of quality 100, in base64.
QString JpegTextOf(const QImage &image);
