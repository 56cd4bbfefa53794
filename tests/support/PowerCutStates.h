#pragma once
// Crash-consistency checking of the program's file replaces: while a TPowerCutRecorder lives, the
// content each replace writes, and every sync, rename, remove and folder sync that the process's
// system calls made in the folders, are recorded; afterwards it builds every state
// of the recorded folders that a power cut could leave at any moment, under POSIX rules: data not
// yet synced may be lost or cut (the file then holds nothing, half of it or all of it), and the
// changes of names not yet made durable by a folder sync may be undone from the last one back (a
// rename is durable only once its folder is synced). The moments the user was told "done" are
// marked; from each on, a state must hold the files at least as new as they were then.
#include "FileReplace.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <vector>

class TPowerCutRecorder {
public:
    // The regular files now in the folders are the durable start.
    explicit TPowerCutRecorder(const QStringList &folders);
    ~TPowerCutRecorder();
    TPowerCutRecorder(const TPowerCutRecorder &) = delete;
    TPowerCutRecorder &operator=(const TPowerCutRecorder &) = delete;

    // Stops the recording (the destructor does too).
    void Stop();
    // The user was told "done" (a print returned, a setting saved): from now on every state must
    // hold each of the files at its newest version now, or a newer one. Called where no replace is
    // under way.
    void MarkDone(const QStringList &fileNames);
    // The number of operations recorded so far: the moment that is now.
    int Moment() const;
    std::vector<TFileOperation> Operations() const;
    // The file's content at the start, then after each rename onto it, in order.
    QList<QByteArray> Versions(const QString &fileName) const;

    // One state a power cut leaves: the files by path (a missing file is absent), the number of
    // operations done before the cut, and, per file, the oldest of its versions (in the order of
    // Versions) the state may hold by what the user had been told by then; a file without one may
    // hold any.
    struct TState {
        QMap<QString, QByteArray> Files;
        int Moment = 0;
        QMap<QString, int> ToldVersion;
    };
    // Calls visit with every state; the number of states.
    int ForEachState(const std::function<void(const TState &state)> &visit) const;
    // The states in which the file is not one of its versions whole, at or after the one told done
    // by then (an absent file counts as a version when it was absent at the start), described, the
    // first few of them; a failure too when there were no states.
    QStringList WholeVersionFailures(const QString &fileName) const;

private:
    // The path with its folder as given, when that is one of the recorded folders; else empty.
    QString InFolders(const QString &path, bool isFolder) const;
    struct TDone {
        int Moment;
        QString FileName;
        int Version;
    };
    QMap<QString, QString> FFolders;   // the recorded folders: canonical path, path as given
    QMap<QString, QByteArray> FStart;
    mutable std::mutex FMutex;
    std::vector<TFileOperation> FOperations;
    std::vector<TDone> FDone;
};
