/*
 * Builds and shows the modal about box. A painted banner sits above two tabs: one with the program
 * title and version, one with facts about the main database, read when the box is created. The
 * layout uses fixed pixel geometry in a 663×432 window. FormCreate fills the texts after the
 * widgets exist, and the constructor then centres the box. ShowAbout owns the box on its stack for
 * the length of the modal run.
 */
#include "About.h"

#include "AppGlobals.h"
#include "FireBirdDb.h"
#include "FormatSettings.h"
#include "MessageSink.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

namespace {

// The banner at the top of the box: the title on a blue band.
QPixmap BannerPicture(int width, int height)
{
    // The pixmap matches the banner label exactly, so it is drawn unscaled.
    QPixmap picture(width, height);
    QPainter painter(&picture);
    QLinearGradient band(0, 0, width, 0);
    band.setColorAt(0, QColor(0x1F, 0x4E, 0x9C));
    band.setColorAt(1, QColor(0x6F, 0xA8, 0xDC));
    painter.fillRect(picture.rect(), band);
    QFont font = painter.font();
    // The text is a third of the band's height, so a 110-pixel band gives 36-pixel text.
    font.setPixelSize(height / 3);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The title is inset 24 pixels from the left and centred vertically.
    painter.drawText(picture.rect().adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ProgramTitle);
    return picture;
}

} // namespace

TAbout::TAbout(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("关于..."));
    // The size is fixed, so the hard-coded child geometries below stay in place.
    setFixedSize(663, 432);

    Picture = new QLabel(this);
    Picture->setGeometry(0, 0, 663, 110);
    Picture->setPixmap(BannerPicture(663, 110));

    PageControl = new QTabWidget(this);
    // The tabs start at 118, just under the 110-pixel banner.
    PageControl->setGeometry(8, 118, 647, 250);
    PageApp = new QWidget;
    PageDatabase = new QWidget;
    PageControl->addTab(PageApp, QStringLiteral("程序信息"));
    PageControl->addTab(PageDatabase, QStringLiteral("数据库信息"));
    Lbl_App_info = new QLabel(PageApp);
    Lbl_App_info->setObjectName(QStringLiteral("Lbl_App_info"));
    Lbl_App_info->setGeometry(24, 40, 590, 30);
    QFont titleFont = Lbl_App_info->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    Lbl_App_info->setFont(titleFont);
    Lbl_App_Ver = new QLabel(PageApp);
    Lbl_App_Ver->setObjectName(QStringLiteral("Lbl_App_Ver"));
    Lbl_App_Ver->setGeometry(24, 90, 590, 24);
    XMemo1 = new QPlainTextEdit(PageDatabase);
    XMemo1->setObjectName(QStringLiteral("XMemo1"));
    XMemo1->setReadOnly(true);
    XMemo1->setGeometry(8, 8, 623, 200);

    LabelResolution = new QLabel(QStringLiteral("建议采用1680*1050及以上分辨率"), this);
    LabelResolution->setGeometry(16, 388, 300, 24);
    XOk1 = new QPushButton(QStringLiteral("确定"), this);
    XOk1->setObjectName(QStringLiteral("XOk1"));
    XOk1->setGeometry(540, 384, 105, 32);
    connect(XOk1, &QPushButton::clicked, this, &TAbout::XOk1Click);

    // Texts are filled here, after every widget they touch has been created.
    FormCreate();
    // Centred on the main window when there is one, else on the desktop.
    const QWidget *centre = owner ? owner->window() : nullptr;
    const QRect area = centre ? centre->frameGeometry()
                              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                  : QRect());
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

QString TAbout::VersionText()
{
    // A build digit below 1 is left out. Otherwise it follows the sub version with no separator,
    // so 3, 2 and 5 read as 3.25.
    if (ProgramBuildDigit < 1)
        return Format(QStringLiteral("Ver:%d.%d %s 创建于:%s"),
                      {ProgramMainVersion, ProgramSubVersion, ProgramBuildText, ProgramBuildDate});
    return Format(QStringLiteral("Ver:%d.%d%d %s 创建于:%s"),
                  {ProgramMainVersion, ProgramSubVersion, ProgramBuildDigit, ProgramBuildText, ProgramBuildDate});
}

QStringList TAbout::DatabaseLines()
{
    QStringList lines;
    // With no info object, or the connection missing or not connected, the list is empty and the
    // memo stays blank.
    if (!MainDatabaseInfo || !MainConnection || !MainConnection->Connected())
        return lines;
    const TFireBirdDatabaseInfo &info = *MainDatabaseInfo;
    // The minor ODS version goes in as tenths: major 11 and minor 2 give 11.2.
    const double ods = info.ODSMajorVersion() + info.ODSMinorVersion() / 10.0;
    lines << Format(QStringLiteral("数据库版本:%s"), {info.FirebirdVersion()})
          << Format(QStringLiteral("数据库文件版本:%f"), {ods})
          << Format(QStringLiteral("数据库文件路径:%s"), {info.DBFileName()})
          << Format(QStringLiteral("数据库当前内存:%d KB"), {info.CurrentMemory() / 1024})
          << Format(QStringLiteral("数据库强制写入:%s"),
                    {info.ForcedWrites() ? QStringLiteral("开启") : QStringLiteral("未开启")});
    return lines;
}

void TAbout::FormCreate()
{
    // The box always opens in its normal state.
    setWindowState(Qt::WindowNoState);
    Lbl_App_info->setText(ProgramTitle);
    Lbl_App_Ver->setText(VersionText());
    try {
        for (const QString &line : DatabaseLines())
            XMemo1->appendPlainText(line);
    } catch (const std::exception &) {
        // The box opens also when the database cannot tell.
    }
    // The box always opens on the program tab.
    PageControl->setCurrentWidget(PageApp);
}

void TAbout::XOk1Click()
{
    accept();
}

void ShowAbout(QWidget *owner)
{
    // The box lives on the stack and is destroyed once the modal run returns.
    TAbout box(owner);
    MessageSink()->ExecDialog(&box);
}
