#include "MainDesktop.h"
#include "MainFixture.h"

#include "AppFolder.h"
#include "Base64.h"
#include "IniFile.h"
#include "MyLinkEx.h"
#include "SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using MainDesktop = TMainWindowTest;

// The rotating link by the day of the month.
TEST_F(MainDesktop, RotatingLinkByDay)
{
    static const struct {
        int Day;
        const char *Caption;
        const char *Key;
    } cases[] = {
        {31, "下载免费的商业进销存软件", "FreeInventory"},   // 31 mod 6 = 1
        {2, "下载免费的快递单打印软件", "FreeWaybill"},
        {3, "下载免费的送货单软件", "FreeDeliveryNote"},
        {5, "下载免费的送货单软件", "FreeDeliveryNote"},
        {6, "下载免费的条码设计打印软件", "FreeBarcode"},
        {10, "下载免费的条码设计打印软件", "FreeBarcode"},
    };
    TIniFile(Folder.File("Config.ini")).WriteString("WebLinks", "FreeInventory", "https://example.invalid/erp");
    for (const auto &c : cases) {
        Now = QDateTime(QDate(2026, 1, c.Day), QTime(9, 0));
        Window->ChooseRotatingLink();
        EXPECT_EQ(Window->WebLink_BarCode->text(), QString::fromUtf8(c.Caption)) << c.Day;
        EXPECT_EQ(Window->WebLink_BarCode->toolTip(), QString::fromUtf8(c.Caption)) << c.Day;
        EXPECT_EQ(Window->RotatingLinkKey, c.Key) << c.Day;
    }
    Now = QDateTime(QDate(2026, 1, 31), QTime(9, 0));
    Window->ChooseRotatingLink();
    Window->WebLink_BarCodeClick(nullptr);
    Window->Btn1Click(nullptr);
    ASSERT_EQ(Recorder.Urls.size(), 2);
    EXPECT_EQ(Recorder.Urls[0], "https://example.invalid/erp29?mainver=5?subver=0");
    EXPECT_TRUE(Recorder.Urls[1].startsWith("file://")) << "unset keys open the local help page";
    EXPECT_TRUE(Recorder.Urls[1].endsWith("/help/index.html")) << "a file takes no query: " << Recorder.Urls[1].toStdString();
}

// Two videos and three documents: the documents' links follow the videos, 25 pixels a line.
TEST_F(MainDesktop, TutorialLists)
{
    QDir().mkpath(Folder.File("video"));
    QDir().mkpath(Folder.File("Doc"));
    for (const char *name : {"video/a.wmv", "video/b.WMV", "video/skip.txt", "Doc/1.doc", "Doc/2.Doc", "Doc/3.DOC"}) {
        QFile file(Folder.File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Window->FillVideoList();
    Window->FillTutorialList();
    QList<TMylinkEx *> links = Window->VideoPanel->findChildren<TMylinkEx *>();
    std::sort(links.begin(), links.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
    ASSERT_EQ(links.size(), 5);
    static const int tops[] = {2, 27, 52, 77, 102};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(links[i]->y(), tops[i]) << i;
        EXPECT_EQ(links[i]->x(), 25) << i;
        EXPECT_TRUE(links[i]->text().startsWith(QString("(%1.) ").arg(i < 2 ? i + 1 : i - 1))) << i;
    }
    EXPECT_TRUE(links[0]->toolTip().startsWith("查看视频教程\r\n" + Folder.Path()));
    EXPECT_TRUE(links[2]->toolTip().startsWith("查看教程\r\n" + Folder.Path()));
    emit links[3]->clicked();
    ASSERT_EQ(Recorder.Urls.size(), 1);
    EXPECT_TRUE(QFileInfo(Recorder.Urls[0]).isFile());
}

// The importer record is written once and kept; the association is written at every start, the
// desktop's files only when their content changed.
TEST_F(MainDesktop, ImporterRecordAndAssociation)
{
    const QString registryFile = qEnvironmentVariable("QELV_REGISTRY");
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ASSERT_TRUE(dataHome.startsWith(UserFolders().path()));
    TIniFile registry(registryFile);
    registry.EraseSection("Software\\NordVelmo");
    registry.EraseSection("HKEY_CLASSES_ROOT\\.Qelv");
    QFile::remove(dataHome + "/mime/packages/qelvletter-qelv.xml");

    EXPECT_TRUE(Window->RegisterTemplateImporter());
    const QString stored = Registry::ReadString("Software\\NordVelmo", "Qelv_647");
    EXPECT_EQ(Base64DecodeText(stored), Folder.File("QelvFileImports.exe"));
    // The command keeps both pairs of quotes through the stand-in.
    EXPECT_EQ(Registry::ReadString("HKEY_CLASSES_ROOT\\Kivra软件模板\\shell\\open\\command", "@").toStdString(),
              ("\"" + Folder.File("QelvFileImports.exe") + "\" \"%0\"").toStdString());
    EXPECT_EQ(Registry::ReadString("HKEY_CLASSES_ROOT\\Kivra软件模板\\DefaultIcon", "@"),
              "\"" + Folder.File("QelvFileImports.exe") + "\",0");
    QFile mime(dataHome + "/mime/packages/qelvletter-qelv.xml");
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mime.readAll().contains("pattern=\"*.qelv\" case-sensitive=\"false\""));
    QFile desktop(dataHome + "/applications/qelvletter-qelv-import.desktop");
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    EXPECT_TRUE(desktop.readAll().contains(("Exec=\"" + Folder.File("QelvFileImports.exe") + "\" %f").toUtf8()));
    const int updates = Recorder.Programs.size();

    // Second start: the record stays, the association is written again, the files are left alone.
    registry.DeleteKey("HKEY_CLASSES_ROOT\\.Qelv", "@");
    EXPECT_FALSE(Window->RegisterTemplateImporter()) << "the recorded importer names no other program";
    EXPECT_EQ(Registry::ReadString("Software\\NordVelmo", "Qelv_647"), stored);
    EXPECT_EQ(registry.ReadString("HKEY_CLASSES_ROOT\\.Qelv", "@", ""), "Kivra软件模板");
    EXPECT_EQ(Recorder.Programs.size(), updates) << "no second mime database update";

    // The add-in: a working one needs nothing; a missing one is registered silently.
    AddrParserProbe = [] { return 0; };
    Window->EnsureAddrParserRegistered();
    AddrParserProbe = [] { return 1; };
    EXPECT_TRUE(Sink.Requests.empty());
}

// The desktop's MIME database is rebuilt once the start is over, only while it is older than the
// template type's file: a run that ended before the rebuild leaves it to the next start.
TEST_F(MainDesktop, MimeDatabaseRebuiltAfterTheStartWhileOlderThanTheType)
{
    // An update-mime-database of our own on PATH: the recording launcher only names it.
    QTemporaryDir tools;
    const QString updater = tools.filePath("update-mime-database");
    {
        QFile script(updater);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n");
    }
    QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(tools.path()) + ':' + path);
    struct TPathBack {
        QByteArray Path;
        ~TPathBack() { qputenv("PATH", Path); }
    } pathBack{path};

    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString package = dataHome + "/mime/packages/qelvletter-qelv.xml";
    const QString cache = dataHome + "/mime/mime.cache";
    QFile::remove(package);
    QFile::remove(cache);
    const QString rebuild = updater + " " + dataHome + "/mime";
    Window->DesktopUpkeepDelayMs = 300;

    // The first start writes the type's file and asks for no rebuild while it runs.
    Window->RegisterTemplateImporter();
    ASSERT_TRUE(QFileInfo::exists(package));
    EXPECT_FALSE(Recorder.Programs.contains(rebuild)) << "not during the start";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Recorder.Programs.contains(rebuild); }, 30000)) << "after the start";
    EXPECT_EQ(Recorder.Programs.count(rebuild), 1);

    const QDateTime written = QFileInfo(package).lastModified();
    const auto cacheAt = [&](const QDateTime &when) {
        QFile file(cache);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write("cache") == 5 && file.flush());
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    struct TStart {
        const char *What;
        int SecondsAfterTheType;   // the cache's age against the type's file
        bool Rebuilt;
    };
    for (const TStart &start : {TStart{"a database built after the type's file", 60, false},
                                TStart{"a run that ended before the rebuild, the file unchanged", -60, true}}) {
        cacheAt(written.addSecs(start.SecondsAfterTheType));
        Recorder.Programs.clear();
        Window->RegisterTemplateImporter();
        EXPECT_EQ(QFileInfo(package).lastModified(), written) << start.What << ": the type's file left alone";
        EXPECT_EQ(Window->DesktopUpkeepQueued, start.Rebuilt) << start.What;
        if (start.Rebuilt) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return Recorder.Programs.contains(rebuild); }, 30000)) << start.What;
        }
    }
    QFile::remove(cache);
}
