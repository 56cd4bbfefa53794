#pragma once
// This test program run again as a child that is killed on purpose part-way (SIGKILL from inside,
// at the moment its case names), or that is ended by the parent's signal or ends by itself, so the
// parent can read what the end left: the child's folder holds its output, its temporary files and
// the name of the program folder it used ("folder").
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TKilledChild {
public:
    // Starts the test program with `testFilter`; the child finds its folder in <prefix>_CHILD, its
    // case in <prefix>_CASE and, when given, its scheduler's socket in <prefix>_CUPS.
    void Start(const QString &prefix, const QString &testFilter, int index, const QString &cupsSocket = QString());
    // Waits for the child's end, whenever it came, and checks it was killed (or, not `killed`, that
    // it ended by itself with 0) without a test failure of its own. The program folder it named, ""
    // when it named none.
    QString Finish(bool killed = true);

    int Index = 0;
    QTemporaryDir Out;
    QProcess Process;
};
