#pragma once
#include <QString>

// The fixed folders of the program folder, each ending with "/". Where a folder was spelt in two
// cases ("DB" and "db", "Res" and "res"), the lower-case one is the one on disk.
class TAppPath {
public:
    QString GetDbPath() const;        // db/
    QString GetAddInsPath() const;    // Add-ins/
    QString GetConfigPath() const;    // Config/
    QString GetCorePath() const;      // Core/
    QString GetAppPath() const;       // the program folder itself
    QString GetReportPath() const;    // Report/
    QString GetResPath() const;       // res/
};
