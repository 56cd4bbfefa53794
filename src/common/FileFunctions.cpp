/*
 * Wraps POSIX file calls for the program. TFileHandle owns a descriptor and tells a missing file,
 * a failed open and an open file apart by state, not by descriptor value. The open functions
 * return handles by move, and the handle's destructor closes the descriptor. ListFolderFiles reads
 * a folder with opendir/readdir and keeps the names MatchesFileMask accepts. GetFileSize64 opens
 * the file read-only and asks fstat for its size.
 */
#include "FileFunctions.h"

#include "AppFolder.h"
#include "StringList.h"

#include <QFile>
#include <QFileInfo>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TFileHandle TFileHandle::Missing()
{
    TFileHandle handle;
    handle.FState = hsMissing;
    return handle;
}

// A negative descriptor leaves the default, failed handle.
TFileHandle TFileHandle::Open(int descriptor)
{
    TFileHandle handle;
    if (descriptor >= 0) {
        handle.FState = hsOpen;
        handle.FDescriptor = descriptor;
    }
    return handle;
}

// The source is left failed with -1, so its destructor closes nothing.
TFileHandle::TFileHandle(TFileHandle &&other) noexcept : FState(other.FState), FDescriptor(other.FDescriptor)
{
    other.FState = hsFailed;
    other.FDescriptor = -1;
}

TFileHandle &TFileHandle::operator=(TFileHandle &&other) noexcept
{
    if (this != &other) {
        // The handle's own descriptor is closed before it takes the other's.
        Close();
        FState = other.FState;
        FDescriptor = other.FDescriptor;
        other.FState = hsFailed;
        other.FDescriptor = -1;
    }
    return *this;
}

TFileHandle::~TFileHandle()
{
    Close();
}

// An open handle becomes failed after closing; a missing handle stays missing.
void TFileHandle::Close()
{
    if (FState == hsOpen && FDescriptor >= 0)
        ::close(FDescriptor);
    FDescriptor = -1;
    if (FState == hsOpen)
        FState = hsFailed;
}

namespace {
// On a mismatch after a '*', the mask returns to just past that star and the star absorbs one more
// name character. Example: "ab.txt" against "*.txt" retries from n = 1, then n = 2, where ".txt"
// matches. Characters compare case-folded.
bool WildcardMatch(const QString &name, qsizetype n, const QString &mask, qsizetype m)
{
    // Iterative matching with backtracking to the last "*".
    qsizetype starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask.at(m) == '?' || mask.at(m).toCaseFolded() == name.at(n).toCaseFolded())) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask.at(m) == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask.at(m) == '*')
        ++m;
    return m == mask.size();
}
} // namespace

bool MatchesFileMask(const QString &name, const QString &mask)
{
    if (mask.isEmpty() || mask == QLatin1String("*") || mask == QLatin1String("*.*"))
        return true;
    // Example: "readme" fails "readme.*" directly but matches "readme"; against "*." it matches
    // "*".
    if (WildcardMatch(name, 0, mask, 0))
        return true;
    // "name.*" also matches "name", and "*." matches names without an extension.
    if (mask.endsWith(QLatin1String(".*")) && !name.contains('.'))
        return WildcardMatch(name, 0, mask.chopped(2), 0);
    if (mask.endsWith('.') && !name.contains('.'))
        return WildcardMatch(name, 0, mask.chopped(1), 0);
    return false;
}

// When list is null it is created here and handed back through the reference. A folder that cannot
// be opened returns with the list as it stands, cleared if asked.
void ListFolderFiles(const QString &folder, const QString &mask, TStringList *&list, bool clearFirst)
{
    if (!list)
        list = new TStringList;
    if (clearFirst)
        list->Clear();
    QString prefix = ToLocalSeparators(folder);
    if (!prefix.endsWith('/'))
        prefix += '/';
    DIR *dir = ::opendir(QFile::encodeName(prefix).constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (MatchesFileMask(name, mask))
            list->Add(prefix + name);
    }
    ::closedir(dir);
}

TFileHandle OpenFileReadWrite(const QString &path)
{
    // An empty path gives a failed handle, not a missing one.
    if (path.isEmpty())
        return TFileHandle();
    const int descriptor = ::open(QFile::encodeName(ToLocalSeparators(path)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    return TFileHandle::Open(descriptor);
}

TFileHandle OpenFileReadOnly(const QString &path)
{
    const QString local = ToLocalSeparators(path);
    if (local.isEmpty() || !QFileInfo::exists(local))
        return TFileHandle::Missing();
    const int descriptor = ::open(QFile::encodeName(local).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return TFileHandle();
    struct stat status;
    // open can succeed on a directory with O_RDONLY, so fstat is what rejects folders.
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return TFileHandle();
    }
    return TFileHandle::Open(descriptor);
}

qint64 GetFileSize64(const QString &path)
{
    // The handle closes the descriptor when it goes out of scope on every return path.
    const TFileHandle handle = OpenFileReadOnly(path);
    if (!handle.IsOpen())
        return 0;
    struct stat status;
    if (::fstat(handle.Descriptor(), &status) != 0)
        return 0;
    return qint64(status.st_size);
}
