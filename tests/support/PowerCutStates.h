#pragma once
// Crash-consistency checking of the program's file replaces: while a TPowerCutRecorder lives, every
// write, sync, rename and folder sync of FileReplace is recorded; afterwards it builds every state
// of the recorded folders that a power cut could leave at any moment, under POSIX rules: data not
// yet synced may be lost or cut (the file then holds nothing, half of it or all of it), and the
// changes of names not yet made durable by a folder sync may be undone from the last one back.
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
    std::vector<TFileOperation> Operations() const;
    // The file's content at the start, then after each rename onto it, in order.
    QList<QByteArray> Versions(const QString &fileName) const;

    // One state a power cut leaves: the files by path (a missing file is absent), the number of
    // operations done before the cut, and, per file, how many of its versions were durable then
    // (the last one whose rename a folder sync made durable, counting the start as version 0).
    struct TState {
        QMap<QString, QByteArray> Files;
        int Moment = 0;
        QMap<QString, int> DurableVersion;
    };
    // Calls visit with every state; the number of states.
    int ForEachState(const std::function<void(const TState &state)> &visit) const;

private:
    QMap<QString, QByteArray> FStart;
    mutable std::mutex FMutex;
    std::vector<TFileOperation> FOperations;
};
