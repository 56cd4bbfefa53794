#include "KilledChild.h"
#include "RoadProgram.h"
#include "RoadSteps.h"
#include "SystemCallRecorder.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

// Roads of a kill inside a replace: QelvLetter, on a program folder whose Config.ini holds a user's
// setting, is killed by SIGKILL inside a replace, the new bytes synced under their temporary name and
// not yet renamed: Config.ini's first replace at the start, or the PDF of "打印" in print/. Each run
// is a child process (this binary again, asked by QELV_LEFTOVER_CHILD), which leaves its program
// folder's path for the parent. The next start of QelvLetter on that folder removes the temporary
// file, and only the temporary files of the files it replaces: Config.ini is whole, no PDF is cut,
// and the user's files of like names and other programs' temporary files stay.

namespace {

const QByteArray UsersConfig = "[dev]\r\nQuickExit=1\r\n";

struct TKill {
    const char *Replace;   // the replace the kill comes in: a part of its temporary file's path
    bool Print;            // "打印" to the PDF stand-in after the start, else the start itself
    const char *Left;      // the temporary file left, from the program folder, up to its six characters
};
const TKill Kills[] = {
    {"/Config.ini.qelv-", false, "Config.ini.qelv-"},
    {"/print/", true, "print/"},
};

// The names under the folder, print/ included, that hold a replace's infix.
QStringList TemporaryNames(const QString &folder)
{
    QStringList names;
    for (const QString &sub : {QString(), QStringLiteral("print/")})
        for (const QString &name : QDir(folder + sub).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (name.contains(QLatin1String(".qelv-")))
                names << sub + name;
    return names;
}

// Put beside what the kill left before the next start, in each folder it cleans: a leftover of each
// file the program replaces there, and look-alikes. From the program folder, or from the child's
// folder ("out/"), which holds the registry stand-in and the data folder of the desktop's files.
struct TPlanted {
    const char *Path;
    bool Removed;
};
const TPlanted Planted[] = {
    {"Config.ini.qelv-a1B2c3", true},
    {"update.ini.qelv-a1B2c3", true},
    {"addr.ini.qelv-a1B2c3", true},
    {"GoodsListPrn.ini.qelv-a1B2c3", true},
    {"LastPrintInfo.dat.qelv-a1B2c3", true},
    {"notes.qelv-backup", false},
    {"Config.ini.123456", false},
    {"print/20240102030405678.pdf.qelv-a1B2c3", true},
    {"print/20240102030405678_2.pdf.qelv-a1B2c3", true},
    {"print/notes.qelv-backup", false},
    {"print/运单.pdf.qelv-a1B2c3", false},
    {"print/运单.pdf.123456", false},
    {"print/运单.pdf.qelv-1234", false},
    {"update/DocList.txt.qelv-a1B2c3", true},
    {"update/notes.qelv-backup", false},
    {"Cache/Image/Image_JPG_Logo-1_2.jpg.qelv-a1B2c3", true},
    {"Cache/Image/notes.qelv-backup", false},
    {"out/registry.ini.qelv-a1B2c3", true},
    {"out/notes.qelv-backup", false},
    {"out/data/applications/qelvletter-qelv-import.desktop.qelv-a1B2c3", true},
    {"out/data/applications/notes.qelv-backup", false},
    {"out/data/applications/org.other.Viewer.desktop.qelv-a1B2c3", false},
    {"out/data/mime/packages/qelvletter-qelv.xml.qelv-a1B2c3", true},
    {"out/data/mime/packages/notes.qelv-backup", false},
    {"out/data/mime/packages/org.other.Viewer.xml.qelv-a1B2c3", false},
};

QString PlantedPath(const TPlanted &planted, const QString &folder, const QString &out)
{
    const QString path = QString::fromUtf8(planted.Path);
    return path.startsWith(QLatin1String("out/")) ? out + path.mid(3) : folder + path;
}

QStringList PrintedPdfs(const QString &folder)
{
    return QDir(folder + QStringLiteral("print")).entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

// The child: the program folder with the user's Config.ini, then the start, and "打印" when the
// kill's replace is the PDF's, until the kill.
void RunKilled(const QString &out, const TKill &kill)
{
    auto *program = new TRoadProgram;   // left to the parent, with its folder
    ASSERT_TRUE(WriteFileBytes(program->File(QStringLiteral("Config.ini")), UsersConfig));
    QFile folder(out + QStringLiteral("/folder"));
    ASSERT_TRUE(folder.open(QIODevice::WriteOnly) && folder.write(program->Folder().toUtf8()) > 0);
    folder.close();
    ASSERT_TRUE(SystemCallsInterposed());
    static QString replace;
    replace = QString::fromLatin1(kill.Replace);
    const auto killInTheReplace = [](const TFileOperation &operation) {
        if (operation.Kind == TFileOperation::Sync && operation.Path.contains(replace)
            && operation.Path.contains(QLatin1String(".qelv-")))
            std::raise(SIGKILL);
    };
    if (!kill.Print) {
        SetSystemCallRecorder(killInTheReplace);
        program->Start();
    } else {
        ASSERT_TRUE(RoadStartWithTemplate(*program, QStringLiteral("快递单"), QStringLiteral("中通运单")));
        SetSystemCallRecorder(killInTheReplace);
        RoadPrintToPdf(*program);
    }
    ADD_FAILURE() << "the road ended without the kill";
}

// The next start: QelvLetter itself on the folder, closing itself once its window is up.
int StartQelvLetter(const QString &folder, const QString &out, QByteArray &output)
{
    return RunProgram(BuildProgramFolder() + QStringLiteral("QelvLetter"), {}, {}, &output, 60000,
                      {QStringLiteral("QELV_HOME=") + folder, QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                       QStringLiteral("QELV_MESSAGE_LOG=") + out + QStringLiteral("/messages.txt"),
                       QStringLiteral("QELV_REGISTRY=") + out + QStringLiteral("/registry.ini"),
                       QStringLiteral("XDG_DATA_HOME=") + out + QStringLiteral("/data"),
                       QStringLiteral("QELV_AUTOCLOSE_MS=300")});
}

} // namespace

TEST(ReplaceLeftovers, TheNextStartRemovesWhatAKillInsideAReplaceLeft)
{
    if (const QString out = qEnvironmentVariable("QELV_LEFTOVER_CHILD"); !out.isEmpty()) {
        RunKilled(out, Kills[qBound(0, qEnvironmentVariableIntValue("QELV_LEFTOVER_CASE"), int(std::size(Kills)) - 1)]);
        return;
    }
    std::vector<std::unique_ptr<TKilledChild>> children;
    for (int index = 0; index < int(std::size(Kills)); ++index) {
        children.push_back(std::make_unique<TKilledChild>());
        children.back()->Start(QStringLiteral("QELV_LEFTOVER"), QStringLiteral("ReplaceLeftovers.*"), index);
    }
    for (const std::unique_ptr<TKilledChild> &child : children) {
        const TKill &kill = Kills[child->Index];
        SCOPED_TRACE(kill.Replace);
        const QString folder = child->Finish();
        if (folder.isEmpty()) {
            ADD_FAILURE() << "the child named no program folder";
            continue;
        }
        // The kill came inside the replace: the new bytes under their temporary name, Config.ini as
        // the user had it when the kill came in its replace, no PDF under its name.
        const QStringList left = TemporaryNames(folder);
        ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
        EXPECT_TRUE(left[0].startsWith(QLatin1String(kill.Left))) << left[0].toStdString();
        if (!kill.Print) {
            EXPECT_EQ(FileBytes(folder + QStringLiteral("Config.ini")), UsersConfig);
        }
        EXPECT_EQ(PrintedPdfs(folder), QStringList());
        const QString out = child->Out.path();
        for (const TPlanted &planted : Planted) {
            const QString path = PlantedPath(planted, folder, out);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()) && WriteFileBytes(path, planted.Path)) << planted.Path;
        }

        QByteArray output;
        EXPECT_EQ(StartQelvLetter(folder, out, output), 0)
            << output.toStdString() << FileBytes(out + QStringLiteral("/messages.txt")).toStdString();
        EXPECT_FALSE(QFile::exists(folder + left[0])) << left[0].toStdString();
        for (const TPlanted &planted : Planted) {
            const QString path = PlantedPath(planted, folder, out);
            if (planted.Removed)
                EXPECT_FALSE(QFile::exists(path)) << planted.Path;
            else
                EXPECT_EQ(FileBytes(path).toStdString(), planted.Path) << "kept";
        }
        EXPECT_EQ(PrintedPdfs(folder), QStringList());
        // Config.ini whole: the user's setting, and what the start wrote after it.
        EXPECT_EQ(IniSectionLines(folder + QStringLiteral("Config.ini"), QStringLiteral("dev")),
                  QStringList{QStringLiteral("QuickExit=1")});
        EXPECT_FALSE(IniSectionLines(folder + QStringLiteral("Config.ini"), QStringLiteral("update")).isEmpty());
    }
}
