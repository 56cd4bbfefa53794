/*
 * Crash-consistency recording and replay for files in a set of folders. The constructor keeps the
 * folders' readable files as the durable start and routes both recorder hooks to one lambda, which
 * keeps only operations touching those folders. ForEachState replays the recorded operations over
 * a model of content slots ("inodes"), the names a process sees and the names a cut keeps. At each
 * moment it yields every mix of kept pending name changes and lost, halved or whole unsynced data.
 * WholeVersionFailures checks those states against Versions and the MarkDone marks; FMutex guards
 * the operation and mark lists, which hook callbacks append to.
 */
#include "PowerCutStates.h"

#include "SystemCallRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TPowerCutRecorder::TPowerCutRecorder(const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QDir dir(folder);
        // Keyed by canonical path so any spelling of a folder matches; the value keeps the
        // spelling the test uses, so recorded paths compare equal to its file names.
        FFolders.insert(QFileInfo(dir.absolutePath()).canonicalFilePath(), dir.absolutePath());
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
            QFile file(dir.absoluteFilePath(name));
            // A file that cannot be opened is left out of the start, as if absent.
            if (file.open(QIODevice::ReadOnly))
                FStart.insert(file.fileName(), file.readAll());
        }
    }
    // Without the test process's own system calls the record would hold no sync, no rename.
    if (!SystemCallsInterposed())
        ADD_FAILURE() << "the system calls of this test are not seen by the power-cut recorder";
    // An operation is kept when its path or its rename target lies in a recorded folder. The side
    // outside keeps its raw path, so a rename from elsewhere into a folder still counts as a
    // rename onto that file.
    const auto record = [this](const TFileOperation &operation) {
        TFileOperation recorded = operation;
        const bool folder = operation.Kind == TFileOperation::SyncFolder;
        recorded.Path = InFolders(operation.Path, folder);
        if (!operation.Target.isEmpty())
            recorded.Target = InFolders(operation.Target, false);
        if (recorded.Path.isEmpty() && recorded.Target.isEmpty())
            return;
        if (recorded.Path.isEmpty())
            recorded.Path = operation.Path;
        if (recorded.Target.isEmpty())
            recorded.Target = operation.Target;
        std::lock_guard<std::mutex> lock(FMutex);
        FOperations.push_back(recorded);
    };
    // Both hooks share this lambda; Stop clears them, and the destructor calls Stop so no callback
    // outlives the object.
    SetSystemCallRecorder(record);
    SetFileOperationRecorder(record);
}

TPowerCutRecorder::~TPowerCutRecorder()
{
    Stop();
}

void TPowerCutRecorder::Stop()
{
    SetFileOperationRecorder(nullptr);
    SetSystemCallRecorder(nullptr);
}

// For a file the parent folder is canonicalized, for a folder the folder itself; a folder that
// does not exist canonicalizes to empty and is rejected.
QString TPowerCutRecorder::InFolders(const QString &path, bool isFolder) const
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(isFolder ? info.absoluteFilePath() : info.absolutePath()).canonicalFilePath();
    const auto found = FFolders.constFind(folder);
    if (folder.isEmpty() || found == FFolders.constEnd())
        return QString();
    return isFolder ? found.value() : found.value() + QLatin1Char('/') + info.fileName();
}

void TPowerCutRecorder::MarkDone(const QStringList &fileNames)
{
    for (const QString &fileName : fileNames) {
        // Index of the newest version now: with a start file and two renames onto it, three
        // versions, so version 2.
        const int version = int(Versions(fileName).size()) - 1;
        if (version < 0)
            continue;   // never written: nothing to keep
        std::lock_guard<std::mutex> lock(FMutex);
        FDone.push_back({int(FOperations.size()), fileName, version});
    }
}

int TPowerCutRecorder::Moment() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return int(FOperations.size());
}

std::vector<TFileOperation> TPowerCutRecorder::Operations() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FOperations;
}

// Writes are remembered by path, and a rename onto the file adds the bytes last written to its
// source path. A source never written in the record gives an empty version.
QList<QByteArray> TPowerCutRecorder::Versions(const QString &fileName) const
{
    QList<QByteArray> versions;
    if (FStart.contains(fileName))
        versions << FStart.value(fileName);
    QMap<QString, QByteArray> written;
    for (const TFileOperation &operation : Operations()) {
        if (operation.Kind == TFileOperation::Write)
            written.insert(operation.Path, operation.Bytes);
        else if (operation.Kind == TFileOperation::Rename && operation.Target == fileName)
            versions << written.value(operation.Path);
    }
    return versions;
}

namespace {

// A content slot; its index in the inodes vector is its identity. Start files begin durable, and a
// Sync makes one durable for every later state.
struct TInode {
    QByteArray Data;
    bool Durable = false;
};

// A change of names not yet made durable.
struct TNameChange {
    TFileOperation::TKind Kind;
    QString Path;
    QString Target;
    // Index of the written inode for writes; -1 for renames and removes.
    int Inode = -1;
};

QString FolderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// A rename of an unknown name changes nothing, matching a rename that failed.
void Apply(QMap<QString, int> &names, const TNameChange &change)
{
    if (change.Kind == TFileOperation::Write) {
        names.insert(change.Path, change.Inode);
    } else if (change.Kind == TFileOperation::Rename) {
        if (names.contains(change.Path))
            names.insert(change.Target, names.take(change.Path));
    } else if (change.Kind == TFileOperation::Remove) {
        names.remove(change.Path);
    }
}

} // namespace

int TPowerCutRecorder::ForEachState(const std::function<void(const TState &state)> &visit) const
{
    const std::vector<TFileOperation> operations = Operations();
    std::vector<TDone> done;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        done = FDone;
    }
    std::vector<TInode> inodes;
    // live is what the process sees now; durableNames is what a cut with no pending change keeps.
    QMap<QString, int> live, durableNames;
    for (auto it = FStart.begin(); it != FStart.end(); ++it) {
        inodes.push_back({it.value(), true});
        live.insert(it.key(), int(inodes.size()) - 1);
    }
    durableNames = live;
    std::vector<TNameChange> pending;
    int states = 0;

    // Moment m means the first m operations happened, so operations.size() + 1 moments are
    // visited.
    for (size_t moment = 0; moment <= operations.size(); ++moment) {
        QMap<QString, int> told;
        for (const TDone &mark : done)
            if (mark.Moment <= int(moment))
                told.insert(mark.FileName, qMax(told.value(mark.FileName, mark.Version), mark.Version));
        // The changes of names kept by the cut: from none of the pending ones to all, in order.
        for (size_t kept = 0; kept <= pending.size(); ++kept) {
            QMap<QString, int> names = durableNames;
            for (size_t index = 0; index < kept; ++index)
                Apply(names, pending[index]);
            std::vector<int> unsynced;
            for (const int inode : names)
                if (!inodes[size_t(inode)].Durable && std::find(unsynced.begin(), unsynced.end(), inode) == unsynced.end())
                    unsynced.push_back(inode);
            // Each unsynced file holds nothing, half of its data or all of it.
            int combinations = 1;
            for (size_t index = 0; index < unsynced.size(); ++index)
                combinations *= 3;
            for (int combination = 0; combination < combinations; ++combination) {
                TState state;
                state.Moment = int(moment);
                state.ToldVersion = told;
                for (auto it = names.begin(); it != names.end(); ++it) {
                    const TInode &inode = inodes[size_t(it.value())];
                    QByteArray data = inode.Data;
                    const auto found = std::find(unsynced.begin(), unsynced.end(), it.value());
                    if (found != unsynced.end()) {
                        // The inode's base-3 digit: for combination 7 the first inode gets 7 % 3 =
                        // 1 (half), the second 7 / 3 % 3 = 2 (whole).
                        int choice = combination;
                        for (auto index = unsynced.begin(); index != found; ++index)
                            choice /= 3;
                        choice %= 3;
                        // Half is rounded down, so 5 bytes keep 2.
                        data = choice == 0 ? QByteArray() : choice == 1 ? data.left(data.size() / 2) : data;
                    }
                    state.Files.insert(it.key(), data);
                }
                visit(state);
                ++states;
            }
        }
        if (moment == operations.size())
            break;

        const TFileOperation &operation = operations[moment];
        switch (operation.Kind) {
        case TFileOperation::Write:
            // A write makes a new inode rather than changing one, so the old content stays under
            // any name a cut keeps.
            inodes.push_back({operation.Bytes, false});
            live.insert(operation.Path, int(inodes.size()) - 1);
            pending.push_back({operation.Kind, operation.Path, QString(), int(inodes.size()) - 1});
            break;
        case TFileOperation::Sync:
            if (live.contains(operation.Path))
                inodes[size_t(live.value(operation.Path))].Durable = true;
            break;
        case TFileOperation::Rename:
            // The process sees the rename at once; it reaches durableNames only through a folder
            // sync.
            if (live.contains(operation.Path))
                live.insert(operation.Target, live.take(operation.Path));
            pending.push_back({operation.Kind, operation.Path, operation.Target, -1});
            break;
        case TFileOperation::Remove:
            live.remove(operation.Path);
            pending.push_back({operation.Kind, operation.Path, QString(), -1});
            break;
        case TFileOperation::SyncFolder: {
            const QString folder = QFileInfo(operation.Path).absoluteFilePath();
            std::vector<TNameChange> left;
            for (const TNameChange &change : pending) {
                // Judged by the change's Path, for a rename its source. Changes elsewhere stay
                // pending in their order.
                if (FolderOf(change.Path) != folder) {
                    left.push_back(change);
                    continue;
                }
                Apply(durableNames, change);
            }
            pending = left;
            break;
        }
        }
    }
    return states;
}

QStringList TPowerCutRecorder::WholeVersionFailures(const QString &fileName) const
{
    const QList<QByteArray> versions = Versions(fileName);
    const bool absentAtStart = !FStart.contains(fileName);
    QStringList failures;
    int failed = 0;
    const int states = ForEachState([&](const TState &state) {
        // Versions counts the start as version 0 only when the file was there.
        const int told = state.ToldVersion.value(fileName, 0);
        // An absent file passes only when it was absent at the start and nothing was told done for
        // it.
        bool whole = absentAtStart && !state.ToldVersion.contains(fileName) && !state.Files.contains(fileName);
        for (qsizetype index = told; !whole && index < versions.size(); ++index)
            whole = state.Files.contains(fileName) && state.Files.value(fileName) == versions[index];
        // Only the first five failures are described; the rest are counted into one summary line.
        if (!whole && ++failed <= 5)
            failures << QStringLiteral("after operation %1: %2 is %3, no whole version from version %4 on")
                            .arg(state.Moment)
                            .arg(fileName)
                            .arg(state.Files.contains(fileName) ? QStringLiteral("%1 bytes").arg(state.Files.value(fileName).size())
                                                                : QStringLiteral("absent"))
                            .arg(told);
    });
    if (states == 0)
        failures << QStringLiteral("no states");
    if (failed > 5)
        failures << QStringLiteral("... %1 failing states in all of %2").arg(failed).arg(states);
    return failures;
}
