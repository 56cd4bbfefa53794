#include "KilledChild.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

void TKilledChild::Start(const QString &prefix, const QString &testFilter, int index, const QString &cupsSocket)
{
    Index = index;
    const QString out = Out.path();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(prefix + QStringLiteral("_CHILD"), out);
    environment.insert(prefix + QStringLiteral("_CASE"), QString::number(index));
    if (!cupsSocket.isEmpty())
        environment.insert(prefix + QStringLiteral("_CUPS"), cupsSocket);
    // What a killed child leaves in its temporary folders, its program folder too, goes with the parent's.
    QDir(out).mkdir(QStringLiteral("tmp"));
    environment.insert(QStringLiteral("TMPDIR"), out + QStringLiteral("/tmp"));
    Process.setProcessEnvironment(environment);
    // To a file: children running side by side never wait on a full pipe.
    Process.setProcessChannelMode(QProcess::MergedChannels);
    Process.setStandardOutputFile(out + QStringLiteral("/output"));
    Process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testFilter});
    EXPECT_TRUE(Process.waitForStarted());
}

QString TKilledChild::Finish(bool killed)
{
    // The child may be gone already, noticed by Qt while the parent waited on something else.
    if (Process.state() != QProcess::NotRunning && !Process.waitForFinished(240000)) {
        ADD_FAILURE() << "the child did not end";
        Process.kill();
        Process.waitForFinished();
    }
    const QByteArray said = FileBytes(Out.path() + QStringLiteral("/output"));
    EXPECT_EQ(Process.exitStatus(), killed ? QProcess::CrashExit : QProcess::NormalExit) << said.toStdString();
    if (!killed) {
        EXPECT_EQ(Process.exitCode(), 0) << said.toStdString();
    }
    EXPECT_FALSE(said.contains("Failure")) << said.toStdString();
    return QString::fromUtf8(FileBytes(Out.path() + QStringLiteral("/folder")));
}
