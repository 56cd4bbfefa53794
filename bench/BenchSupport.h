#pragma once
// What the benchmarks share: a program folder of their own with copies of what the build made.
#include "AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <initializer_list>

// Copies the named files of the built program folder (build/bin) into `folder`, sub-folders
// included, and makes `folder` the program folder. False, after naming the file, when one is missing.
inline bool StageProgramFolder(const QTemporaryDir &folder,
                               std::initializer_list<const char *> files = {"db/QELV_DATA3.FDB"})
{
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    for (const char *name : files) {
        const QString target = folder.filePath(QString::fromUtf8(name));
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(built + QString::fromUtf8(name), target)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(built + QString::fromUtf8(name)));
            return false;
        }
    }
    SetProgramFolderForTest(folder.path());
    return true;
}
