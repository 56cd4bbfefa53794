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
