#pragma once
#include "UlmoFile.h"

#include <QStringList>
#include <functional>
#include <vector>

using TUlmoLog = std::function<void(const QString &line)>;

// Fills the list with the files of the folder matching the mask, each read whole. Empty files are
// skipped; unreadable, short and malformed ones are logged and left out.
void LoadUpgradeFiles(const QString &folder, const QString &mask, std::vector<UlmoFileRec> &list, const TUlmoLog &log);
// Sorts the list by sequence number (unsigned, ascending) and returns one list line per file.
QStringList FillFileList(std::vector<UlmoFileRec> &list);
// True when the sorted sequence numbers run without gaps (false for an empty list).
bool CheckFileSequence(const std::vector<UlmoFileRec> &list);

// Cuts a script after every ";" (also one inside quotes or comments); the pieces keep their ";"
// and are not trimmed; blank pieces are dropped.
QStringList SplitSqlStatements(const QString &text);

// The database file that a name from an upgrade file or from SYS_DBGROUP stands for: db/<name>.fdb
// in the program folder, the extension and the name matched without regard to case. False for a
// name that is not a plain file name.
bool UpgradeDatabasePath(const QString &name, QString &path);

struct TUlmoRunEvents {
    TUlmoLog Log;
    std::function<void(int index, int count)> BeforeFile;
};

// Applies the files in list order: a file's main script runs when its database is older than the
// file, then the file is recorded in PP_VER; its group script runs on every database of
// SYS_DBGROUP when the group flag is set. The first failing main statement, connection or read ends
// the run. False when anything failed; failure then holds the first error for the user.
bool ApplyUpgradeFiles(const std::vector<UlmoFileRec> &files, const TUlmoRunEvents &events, QString &failure);
