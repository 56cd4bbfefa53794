#pragma once
#include <QPixmap>
#include <QString>

// The pictures of the common controls and dialogs live in the library's resource file; a static
// library's resources must be registered before first use.
void InitCommonResources();
// A picture of the resource file by its path under ":/qelv/" (e.g. "bitmaps/106.png").
QPixmap CommonPicture(const QString &path);
