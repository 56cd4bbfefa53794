#pragma once
#include <QString>

class TStringList;

// A file handle of ours. A POSIX descriptor can be 0, so "missing file", "failed" and "open" are
// states, not special descriptor values. Move-only; closes the file when it goes.
class TFileHandle {
public:
    enum TState { hsMissing, hsFailed, hsOpen };

    TFileHandle() = default;                    // failed (the invalid handle)
    static TFileHandle Missing();
    static TFileHandle Open(int descriptor);
    TFileHandle(TFileHandle &&other) noexcept;
    TFileHandle &operator=(TFileHandle &&other) noexcept;
    TFileHandle(const TFileHandle &) = delete;
    TFileHandle &operator=(const TFileHandle &) = delete;
    ~TFileHandle();

    TState State() const { return FState; }
    bool IsOpen() const { return FState == hsOpen; }
    bool IsMissing() const { return FState == hsMissing; }
    bool IsInvalid() const { return FState == hsFailed; }
    int Descriptor() const { return FDescriptor; }   // -1 unless open
    void Close();

private:
    TState FState = hsFailed;
    int FDescriptor = -1;
};

// Adds folder + "/" + name of every directory entry matching the mask (Windows rules: "*" and "?",
// case-insensitive, "*.*" matches every name; "." and ".." and folders included), in the order the
// file system gives them. Creates the list when it is null, clears it when asked.
void ListFolderFiles(const QString &folder, const QString &mask, TStringList *&list, bool clearFirst);
// Whether a file name matches a mask by the Windows rules above.
bool MatchesFileMask(const QString &name, const QString &mask);

// Opens for reading and writing, creating the file when it does not exist; failed on error.
TFileHandle OpenFileReadWrite(const QString &path);
// Missing when the file does not exist; otherwise opened read-only (failed on error, also for a folder).
TFileHandle OpenFileReadOnly(const QString &path);
// The size of an existing file that can be opened; 0 otherwise.
qint64 GetFileSize64(const QString &path);
