#pragma once
#include <QHash>
#include <QString>

// Counts, from outside the code under test, what happens to the files of one folder (inotify): the
// opens of each name and the files that arrive under each name by a rename (a whole replace).
class TFolderWatch {
public:
    explicit TFolderWatch(const QString &folder);
    ~TFolderWatch();
    TFolderWatch(const TFolderWatch &) = delete;
    TFolderWatch &operator=(const TFolderWatch &) = delete;

    bool Ready() const { return FWatch >= 0; }
    // Since the watch began or was last cleared. The kernel queues an event when the call happens,
    // so the counts hold every call that returned before they are asked for.
    int Opens(const QString &name);
    int Replaces(const QString &name);
    void Clear();

private:
    void Drain();
    int FWatch = -1;
    QHash<QString, int> FOpens, FReplaces;
};
