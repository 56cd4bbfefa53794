#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Replaces the file in one step and makes it durable: the bytes go to a temporary file beside it,
// which is synced to disk, then takes the file's name, and the folder is synced so the new name
// survives a power cut. A reader, a kill or a power cut at any moment finds the old file or the new
// one, whole. For data that cannot be recomputed (settings, the registry stand-in, the last job,
// exported files). A replaced file keeps its permissions; a new one gets those the umask gives (0666
// less the umask), as any file the user's programs make. A kill part-way leaves the temporary file (see
// RemoveReplaceLeftovers).
enum class TReplaceResult {
    Durable,      // the new file is in place and on the disk
    Unconfirmed,  // the new file is in place, but the folder sync after the rename failed (the reason
                  // in error): not yet confirmed on the disk, a power cut may still bring back the old one
    Failed,       // the reason in error; the old file stays as it was
};
TReplaceResult ReplaceFile(const QString &fileName, const QByteArray &bytes, QString &error);

// As ReplaceFile for a file that another writer (a library that makes its own file) wrote whole
// under the name temporary, in fileName's folder: its data synced, then renamed onto fileName, then
// the folder synced. Failed leaves the temporary file for the caller to remove.
TReplaceResult ReplaceFileWithWritten(const QString &fileName, const QString &temporary, QString &error);

// As ReplaceFile without the syncs: a kill still finds the old file or the new one, whole, but a
// power cut may leave either, or an empty file. Only for caches that can be made again.
bool ReplaceFileWithoutSync(const QString &fileName, const QByteArray &bytes, QString &error);

// The files of a folder that the program itself replaces: these names, and the names that match
// Shape whole (a regular expression; no name when it is empty).
struct TReplacedFiles {
    QStringList Names;
    QString Shape;
};

// A replace's temporary file is named for the file it becomes: "<name>.qelv-" and six letters or
// digits, so that no name a user gives ("a.pdf.123456") is taken for one. The replace holds a lock on
// it from the moment it is made until it has the file's name; the lock ends with the process. A kill
// part-way leaves it behind: this removes from the folder the temporary files whose replace is gone
// and whose <name> is one of own, and only those, so that a user's "notes.qelv-backup", another
// program's file in a shared folder and a replace still under way in another running program all
// stay. The names removed.
QStringList RemoveReplaceLeftovers(const QString &folder, const TReplacedFiles &own);

// The whole of a regular file; false, with no bytes, when it cannot be opened or read.
bool ReadFileBytes(const QString &fileName, QByteArray &bytes);
// The same, telling why: 0 when read, ENOENT when the file does not exist, else the error met.
int ReadFileBytesOrError(const QString &fileName, QByteArray &bytes);

// What the file system tells of a file's content without reading it: which file the name stands for
// and when it last changed. Equal stamps taken at two moments mean the same content, except for a
// write in place within the file system's time step of the stamp's times (see TimeStepNs).
struct TFileStamp {
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = -1;
    qint64 ModifiedNs = 0;
    qint64 ChangedNs = 0;
    bool operator==(const TFileStamp &) const = default;
};
// The stamp of the file the name stands for now: 0, or the error of ReadFileBytesOrError's open.
int FileStampOrError(const QString &fileName, TFileStamp &stamp);
// ReadFileBytesOrError with the stamp of the content read (taken before the read, so a write during
// it leaves a stamp that a later look finds changed) and the step of its file system's times in ns.
int ReadFileBytesOrError(const QString &fileName, QByteArray &bytes, TFileStamp &stamp, qint64 &timeStepNs);

// For tests: the steps of a replace as they reach the file system, so that a test can build the
// states a power cut would leave. The replaces record the whole new content of each temporary file
// (Write, in Path, once written); the tests see the syncs, renames and removes at the system calls
// themselves and describe them with the same record: Sync makes Path's data durable, Rename moves
// Path to Target, SyncFolder makes the names in the folder Path durable, Remove deletes Path.
struct TFileOperation {
    enum TKind { Write, Sync, Rename, SyncFolder, Remove };
    TKind Kind;
    QString Path;
    QString Target;
    QByteArray Bytes;
};
using TFileOperationRecorder = std::function<void(const TFileOperation &)>;
// Null stops the recording. While one is set, replaces run one at a time so the record keeps their order.
void SetFileOperationRecorder(TFileOperationRecorder recorder);

// For tests: an error number (EIO, EACCES, ...) the reads of ReadFileBytesOrError fail with for a
// file, or 0 to read it; null reads every file.
using TFileFault = std::function<int(const QString &path)>;
void SetFileReadFault(TFileFault fault);
// For tests: an error number the folder sync of ReplaceFile fails with for a folder, or 0 to sync it.
void SetFolderSyncFault(TFileFault fault);
// For tests: runs with each replace's new temporary file after it is made and before it is locked,
// the moment a cleaner in another program can take it for a leftover. Null runs nothing.
void SetUnlockedTemporaryHook(std::function<void(const QString &path)> hook);
