#pragma once
// This test program run again as a child that is killed on purpose part-way (SIGKILL from inside,
// at the moment its case names), so the parent can read what the kill left: the child's folder holds
// its output, its temporary files and the name of the program folder it used ("folder").
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TKilledChild {
public:
    // Starts the test program with `testFilter`; the child finds its folder in <prefix>_CHILD, its
    // case in <prefix>_CASE and, when given, its scheduler's socket in <prefix>_CUPS.
    void Start(const QString &prefix, const QString &testFilter, int index, const QString &cupsSocket = QString());
    // Waits for the child's end, whenever it came, and checks it was killed without a test failure
    // of its own. The program folder it named, "" when it named none.
    QString Finish();

    int Index = 0;
    QTemporaryDir Out;
    QProcess Process;
};
