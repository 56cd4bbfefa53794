#include "FolderWatch.h"
#include "IniFile.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The files the start reads and writes, all in the program folder here.
const QString Settings[] = {QStringLiteral("Config.ini"), QStringLiteral("registry.ini"), QStringLiteral("update.ini")};

// A new program folder as the build ships it, past the starts that open the product page.
void MakeProgramFolder(const QString &home)
{
    QDir().mkpath(home + "/db");
    QDir().mkpath(home + "/Area");
    for (const char *name : {"db/QELV_DATA3.FDB", "db/QELV_AREA.FDB", "qelv.xml", "Area/LetterArea.QelvAddr"})
        ASSERT_TRUE(QFile::copy(ShippedFile(name), home + "/" + name)) << name;
    TIniFile(home + "/update.ini").WriteInteger("web", "c", 2);
    TIniFile(home + "/Config.ini").WriteBool("dev", "QuickExit", true);
}

// QelvLetter started in the folder and closed once its window is up.
void StartQelvLetter(const QString &home)
{
    QByteArray output;
    const int code = RunProgram(BuildProgramFolder() + "QelvLetter", {}, {}, &output, 60000,
                                {"QELV_HOME=" + home, "QT_QPA_PLATFORM=offscreen", "QELV_MESSAGE_LOG=" + home + "/messages.txt",
                                 "QELV_REGISTRY=" + home + "/registry.ini", "XDG_DATA_HOME=" + home + "/data",
                                 "QELV_AUTOCLOSE_MS=0"});
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_FALSE(QFile::exists(home + "/messages.txt")) << FileBytes(home + "/messages.txt").toStdString();
}

// Waits until the settings files are older than the coarsest time step a file system keeps (2 s):
// a file read within its step of a change is read again, so only then does the count show the
// start's own reads.
void WaitUntilSettledOnAnyFileSystem(const QString &home)
{
    QDateTime newest;
    for (const QString &name : Settings) {
        const QFileInfo info(home + "/" + name);
        newest = qMax(newest, qMax(info.lastModified(), info.metadataChangeTime()));
    }
    const qint64 wait = 2100 - newest.msecsTo(QDateTime::currentDateTime());
    if (wait > 0)
        QThread::msleep(ulong(wait));
}

} // namespace

// The first start in a new program folder replaces each settings file once; the next start reads
// each of Config.ini and the registry stand-in once, finds in them what the first start wrote and
// writes them no more; only the launch count in update.ini is written at every start.
TEST(StartSettings, EachFileIsWrittenOnceAndReadOnce)
{
    QTemporaryDir dir;
    const QString home = dir.path();
    MakeProgramFolder(home);
    TFolderWatch watch(home);
    ASSERT_TRUE(watch.Ready());
    watch.Clear();

    StartQelvLetter(home);
    for (const QString &name : Settings)
        EXPECT_EQ(watch.Replaces(name), 1) << name.toStdString() << " in the first start";
    const QByteArray config = FileBytes(home + "/Config.ini");
    const QByteArray registry = FileBytes(home + "/registry.ini");

    WaitUntilSettledOnAnyFileSystem(home);
    watch.Clear();
    StartQelvLetter(home);
    EXPECT_EQ(watch.Opens("Config.ini"), 1);
    EXPECT_EQ(watch.Opens("registry.ini"), 1);
    EXPECT_EQ(watch.Replaces("Config.ini"), 0);
    EXPECT_EQ(watch.Replaces("registry.ini"), 0);
    EXPECT_EQ(watch.Replaces("update.ini"), 1);
    EXPECT_EQ(FileBytes(home + "/Config.ini"), config);
    EXPECT_EQ(FileBytes(home + "/registry.ini"), registry);
    EXPECT_EQ(TIniFile(home + "/update.ini").ReadInteger("web", "c", 0), 4);
}
