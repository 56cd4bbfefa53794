#include "Main.h"
#include "MainDesktop.h"

#include "AppFolder.h"
#include "AppGlobals.h"
#include "Base64.h"
#include "ConfigIni.h"
#include "FileFunctions.h"
#include "FileReplace.h"
#include "FileLog.h"
#include "IniFile.h"
#include "InfoFrm.h"
#include "MessageSink.h"
#include "Launcher.h"
#include "MyLinkEx.h"
#include "PlainText.h"
#include "ProgramClock.h"
#include "SystemFunctions.h"
#include "SystemInfo.h"
#include "XAdditional.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

std::function<int()> AddrParserProbe = [] { return 1; };

namespace {

const QString ImporterKey = QStringLiteral("Software\\NordVelmo");
const QString ClassesRoot = QStringLiteral("HKEY_CLASSES_ROOT\\");
const QString FileTypeName = QStringLiteral("Kivra软件模板");
const QString DefaultValueName = QStringLiteral("@");
const QString QelvMimeType = QStringLiteral("application/x-qelv-template");

// Writes the file only when its content differs; true when it was written.
bool WriteWhenChanged(const QString &fileName, const QByteArray &content)
{
    QFile current(fileName);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
        return false;
    current.close();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // Written again on every start when it differs: replaced whole, without a sync.
    QString error;
    return ReplaceFileWithoutSync(fileName, content, error);
}

// True when the desktop's MIME database under the data folder was not built since the template
// type's file was written (or not at all). update-mime-database writes its cache after reading every
// package, so a cache as new as the file already holds it, whoever ran the update; a file system
// that keeps whole seconds only may ask for one update more.
bool MimeDatabaseIsOlder(const QString &dataHome)
{
    const QFileInfo package(dataHome + QLatin1Char('/') + MimePackageFile);
    const QFileInfo cache(dataHome + QStringLiteral("/mime/mime.cache"));
    return package.exists() && (!cache.exists() || cache.lastModified() <= package.lastModified());
}

QString VersionQuery()
{
    return QStringLiteral("?mainver=%1?subver=%2").arg(ProgramMainVersion).arg(ProgramSubVersion);
}

const struct {
    int Remainders[2];
    const char *Caption;
    const char *Key;
} RotatingLinks[] = {
    {{1, 1}, "下载免费的商业进销存软件", "FreeInventory"},
    {{2, 2}, "下载免费的快递单打印软件", "FreeWaybill"},
    {{3, 5}, "下载免费的送货单软件", "FreeDeliveryNote"},
    {{0, 4}, "下载免费的条码设计打印软件", "FreeBarcode"},
};

} // namespace

void TFrmMain::EnsureAddrParserRegistered()
{
    int answer = -1;
    try {
        answer = AddrParserProbe ? AddrParserProbe() : -1;
    } catch (...) {
        answer = -1;
    }
    if (answer >= 1)
        return;
    // No COM server to register here: the registration command is only logged.
    LogMessage(GetSystemFolder() + QStringLiteral("/RegSvr32.exe ") + ProgramFolder() +
           QStringLiteral("QELVIE_AddrParser.dll /s"));
}

QString TFrmMain::ImporterPath()
{
    return ProgramFolder() + QStringLiteral("QelvFileImports.exe");
}

bool TFrmMain::RegisterTemplateImporter()
{
    // The importer's record and the association go to the registry stand-in in one write.
    Registry::TWriteBatch registry;
    bool result = true;
    try {
        Registry::CreateKey(ImporterKey);
        const QString name = QStringLiteral("Qelv_") + QString::number(AppId ^ 666);
        TIniReadFailures failures;
        const QString stored = Registry::ReadString(ImporterKey, name).trimmed();
        if (failures.Any()) {
            result = false;   // the record stays as it is
        } else if (!stored.isEmpty()) {
            const QString path = Base64DecodeText(stored);
            result = QFileInfo(path).isFile() && path.trimmed().toUpper() != ImporterPath().trimmed().toUpper();
        } else {
            Registry::WriteString(ImporterKey, name, Base64EncodeText(ImporterPath().trimmed()));
        }
    } catch (const std::exception &error) {
        LogErrorWithException(&error, QStringLiteral("RegisterTemplateImporter"));
    }
    RegisterQelvFileType();
    return result;
}

void TFrmMain::RegisterQelvFileType()
{
    const QString importer = ImporterPath();
    try {
        Registry::WriteStrings({
            {ClassesRoot + QStringLiteral(".Qelv"), DefaultValueName, FileTypeName},
            {ClassesRoot + FileTypeName + QStringLiteral("\\shell\\open\\command"), DefaultValueName,
             QStringLiteral("\"") + importer + QStringLiteral("\" \"%0\"")},
            {ClassesRoot + FileTypeName + QStringLiteral("\\DefaultIcon"), DefaultValueName,
             QStringLiteral("\"") + importer + QStringLiteral("\",0")},
        });
    } catch (...) {
    }
    // The desktop's own association: a MIME type for *.qelv in any case and an entry that runs the importer.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return;
    const QByteArray mimeXml = QStringLiteral(
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                   "  <mime-type type=\"%1\">\n"
                                   "    <comment>%2</comment>\n"
                                   "    <glob pattern=\"*.qelv\" case-sensitive=\"false\"/>\n"
                                   "  </mime-type>\n"
                                   "</mime-info>\n")
                                   .arg(QelvMimeType, FileTypeName)
                                   .toUtf8();
    const QByteArray desktopEntry = QStringLiteral(
                                        "[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=\"%2\" %f\n"
                                        "MimeType=%3;\n"
                                        "NoDisplay=true\n")
                                        .arg(FileTypeName, importer, QelvMimeType)
                                        .toUtf8();
    WriteWhenChanged(dataHome + QLatin1Char('/') + MimePackageFile, mimeXml);
    WriteWhenChanged(dataHome + QLatin1Char('/') + DesktopEntryFile, desktopEntry);
    // The database is built once the start is over: nothing on the first screen needs it, and run
    // during the start it takes time from the window being built and from a start that ends at once.
    // A run that ends before it leaves it to the next start, which finds the database still older.
    if (!DesktopUpkeepQueued && MimeDatabaseIsOlder(dataHome)) {
        DesktopUpkeepQueued = true;
        QTimer::singleShot(DesktopUpkeepDelayMs, this, [this] { UpdateDesktopMimeDatabase(); });
    }
}

void TFrmMain::UpdateDesktopMimeDatabase()
{
    DesktopUpkeepQueued = false;
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (dataHome.isEmpty() || updater.isEmpty() || !MimeDatabaseIsOlder(dataHome))
        return;
    Launcher()->StartBackgroundProgram(updater, {dataHome + QStringLiteral("/mime")});
}

QString PageWithQuery(const QString &address, const QString &query)
{
    if (address.contains(QStringLiteral("://")))
        return address + query;
    // A local page takes no query: a file name has none, and the desktop would look for a file
    // whose name ends with it.
    return QUrl::fromLocalFile(QFileInfo(address).absoluteFilePath()).toString();
}

QString TFrmMain::WebLinkAddress(const QString &key)
{
    const QString address = GetConfigIni()->ReadString(QStringLiteral("WebLinks"), key, QString()).trimmed();
    return address.isEmpty() ? ProgramPath(QStringLiteral("help/index.html")) : address;
}

void TFrmMain::ChooseRotatingLink()
{
    const int remainder = ProgramNow().date().day() % 6;
    for (const auto &link : RotatingLinks) {
        if (remainder != link.Remainders[0] && remainder != link.Remainders[1])
            continue;
        WebLink_BarCode->setText(QString::fromUtf8(link.Caption));
        WebLink_BarCode->setToolTip(QString::fromUtf8(link.Caption));
        RotatingLinkKey = QString::fromLatin1(link.Key);
    }
}

void TFrmMain::WebLink_1Click(QObject *)
{
    OpenPage(PageWithQuery(WebLinkAddress(QStringLiteral("VideoTutorials")), QString::number(AppId) + VersionQuery()));
}

void TFrmMain::WebLink_2Click(QObject *)
{
    OpenPage(PageWithQuery(WebLinkAddress(QStringLiteral("TemplateDownloads")), QString::number(AppId) + VersionQuery()));
}

void TFrmMain::WebLink_BarCodeClick(QObject *)
{
    const QString key = RotatingLinkKey.isEmpty() ? QStringLiteral("FreeBarcode") : RotatingLinkKey;
    OpenPage(PageWithQuery(WebLinkAddress(key), QString::number(AppId) + VersionQuery()));
}

void TFrmMain::Btn1Click(QObject *)
{
    OpenPage(PageWithQuery(WebLinkAddress(QStringLiteral("UpgradeInfo")), VersionQuery().mid(1)));
}

void TFrmMain::WebLink_3Click(QObject *)
{
    TInfoFrm info(this);
    MessageSink()->ExecDialog(&info);
}

void TFrmMain::WebLink_VideoClick(QObject *sender)
{
    if (sender)
        OpenPage(sender->property("TutorialPath").toString());
}

void TFrmMain::FillVideoList()
{
    VideoCount = 0;
    FillTutorials(QStringLiteral("video"), QStringLiteral("*.wmv"), 0, true);
}

void TFrmMain::FillTutorialList()
{
    FillTutorials(QStringLiteral("Doc"), QStringLiteral("*.Doc"), 25 * VideoCount, false);
}

void TFrmMain::FillTutorials(const QString &folder, const QString &mask, int base, bool video)
{
    VideoPanel->resize(LeftPanel->width(), VideoPanel->height());
    TStringList *files = nullptr;
    ListFolderFiles(ProgramFolder() + folder, mask, files, true);
    const int count = files ? files->Count() : 0;
    for (int i = 0; i < count; ++i)
        MakeTutorialLink(i + 1, base, (*files)[i], video);
    delete files;
    if (video)
        VideoCount = count;
    // The panel grows with its links, so the scroll box scrolls.
    int bottom = VideoPanel->minimumHeight();
    for (QWidget *widget : std::as_const(TutorialWidgets))
        bottom = qMax(bottom, widget->geometry().bottom() + 1);
    VideoPanel->setMinimumHeight(bottom);
    VideoPanel->resize(VideoPanel->width(), bottom);
}

QWidget *TFrmMain::MakeTutorialLink(int index, int base, const QString &path, bool video)
{
    const int top = base + (index - 1) * 25;
    auto *link = new TMylinkEx(VideoPanel);
    link->setGeometry(25, top + 2, VideoPanel->width() - 25, 20);
    link->setText(QStringLiteral("(") + QString::number(index) + QStringLiteral(".) ") + QFileInfo(path).fileName());
    QFont linkFont = link->font();
    linkFont.setPointSize(9);
    link->setFont(linkFont);
    link->SetFontColor(clBlue);
    link->setToolTip(PlainToolTip((video ? QStringLiteral("查看视频教程\r\n") : QStringLiteral("查看教程\r\n")) + path));
    link->setProperty("TutorialPath", path);
    connect(link, &TMylinkEx::clicked, this, [this, link] { WebLink_VideoClick(link); });
    auto *image = new TXImage(VideoPanel);
    const int side = video ? 20 : 16;
    image->setGeometry(3, top, side, side);
    image->SetPicture(video ? AviImage->Picture() : XImage3->Picture());
    image->SetStretch(video);
    link->show();
    image->show();
    TutorialWidgets << link << image;
    return link;
}

void TFrmMain::ConnectWebLinks()
{
    connect(MylinkEx3, &TMylinkEx::clicked, this, [this] { WebLink_1Click(MylinkEx3); });
    connect(MylinkEx2, &TMylinkEx::clicked, this, [this] { WebLink_2Click(MylinkEx2); });
    connect(WebLink_BarCode, &TMylinkEx::clicked, this, [this] { WebLink_BarCodeClick(WebLink_BarCode); });
    connect(WebLink_3, &TMylinkEx::clicked, this, [this] { WebLink_3Click(WebLink_3); });
    for (QWidget *image : {AviImage, XImage3, XImage6, XImage5, Web_imageQQ})
        image->installEventFilter(this);
}

// The pictures beside the links open the same pages as their links.
bool TFrmMain::WebImageClicked(QObject *watched)
{
    if (watched == AviImage || watched == XImage3)
        WebLink_1Click(watched);
    else if (watched == XImage6)
        WebLink_2Click(watched);
    else if (watched == XImage5)
        WebLink_BarCodeClick(watched);
    else if (watched == Web_imageQQ)
        WebLink_3Click(watched);
    else
        return false;
    return true;
}
