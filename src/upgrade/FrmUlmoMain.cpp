/*
 * Builds the upgrade program's fixed-size main window and handles its commands. At construction
 * the window loads every readable, well-formed upgrade file of the program's Ulmo folder, sorts
 * and lists them, and enables the upgrade command only when their sequence numbers run without a
 * gap. The upgrade command applies the files in that sorted order through ApplyUpgradeFiles,
 * logging into the memo and updating the status-bar progress. Other commands save the log as CR LF
 * text in the code page, show the about box, or start an external backup program.
 */
#include "FrmUlmoMain.h"

#include "AppFolder.h"
#include "CodePage.h"
#include "CommonResources.h"
#include "ConfigIni.h"
#include "FileReplace.h"
#include "FormatSettings.h"
#include "Launcher.h"
#include "MessageSink.h"
#include "PngButton.h"
#include "ProgramClock.h"
#include "UlmoUpgrade.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

const char *const UlmoApplicationTitle = "数据库升级程序";

namespace {

// Used both as the window title, before FormCreate extends it, and as the first part of the about
// box text.
const char *const MainCaption = "数据库(FireBirdV2.5)升级中心";

// Uses the primary screen's available area. If there is no screen, the form stays where it is. The
// form's size must already be final for the centring to be right.
void CentreOnDesktop(QWidget *form)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        form->move(desktop.center() - QPoint(form->width() / 2, form->height() / 2));
    }
}

QLabel *NewLabel(QWidget *owner, const char *name, const QString &caption, const QRect &bounds)
{
    auto *label = new TXLabel(owner);
    label->setObjectName(QString::fromLatin1(name));
    label->setText(caption);
    label->setGeometry(bounds);
    return label;
}

TPNGButton *NewImageButton(QWidget *owner, const char *name, const QString &caption, const QPixmap &image,
                           const QRect &bounds)
{
    auto *button = new TPNGButton(owner);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->SetImageNormal(image);
    // A button without a caption shows only its image, placed top. A captioned one shows the image
    // to the left of its text.
    button->SetButtonLayout(caption.isEmpty() ? TPNGButton::blImageTop : TPNGButton::blImageLeft);
    button->setGeometry(bounds);
    return button;
}

// Hidden buttons keep their object names. Button1 is wired to the same handler as the visible "升级"
// button, and its enabled state is kept in step with that button.
QPushButton *NewHiddenButton(QWidget *owner, const char *name)
{
    auto *button = new QPushButton(QString::fromLatin1(name), owner);
    button->setObjectName(QString::fromLatin1(name));
    button->hide();
    return button;
}

// Takes a 24×24 pixmap of the current style's standard icon, so these images follow the platform
// style.
QPixmap StandardPicture(const QWidget *widget, QStyle::StandardPixmap kind)
{
    return widget->style()->standardIcon(kind).pixmap(24, 24);
}

} // namespace

TFrmUlmoMain::TFrmUlmoMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmUlmoMain"));
    setWindowTitle(QString::fromUtf8(MainCaption));
    // The controls are created first because FormCreate fills them. The size is fixed before
    // centring so the window is centred at its final size. FormCreate runs last and may show a
    // message box from within the constructor.
    CreateControls();
    setFixedSize(630, 483);
    CentreOnDesktop(this);
    FormCreate();
}

void TFrmUlmoMain::CreateControls()
{
    // All child controls except the status bar and its panels sit on this central widget at fixed
    // pixel positions.
    auto *client = new QWidget(this);
    setCentralWidget(client);

    LblFiles = NewLabel(client, "LblFiles", QStringLiteral("升级文件列表"), QRect(12, 12, 200, 18));
    PNGButton1 = NewImageButton(client, "PNGButton1", QString(), StandardPicture(this, QStyle::SP_DialogSaveButton),
                                QRect(554, 4, 32, 32));
    PNGButton1->setToolTip(QStringLiteral("日志另存为"));
    PNGButton2 = NewImageButton(client, "PNGButton2", QString(), CommonPicture(QStringLiteral("pictures/info.png")),
                                QRect(590, 4, 32, 32));
    PNGButton2->setToolTip(QStringLiteral("关于本程序"));

    XListBox1 = new TXListBox(client);
    XListBox1->setObjectName(QStringLiteral("XListBox1"));
    XListBox1->setGeometry(12, 38, 606, 150);

    LblLog = NewLabel(client, "LblLog", QStringLiteral("日志"), QRect(12, 194, 200, 18));
    Memo1 = new TXMemo(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(12, 214, 606, 172);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    LblNote = NewLabel(client, "LblNote", QStringLiteral("执行还原时，请先关闭其它占用数据库的程序"), QRect(12, 398, 360, 18));
    LblVersion = NewLabel(client, "LblVersion", QStringLiteral("Ver:1U"), QRect(12, 424, 120, 18));
    PNGButton3 = NewImageButton(client, "PNGButton3", QStringLiteral("升级"),
                                StandardPicture(this, QStyle::SP_BrowserReload), QRect(392, 394, 108, 44));
    PNGButton4 = NewImageButton(client, "PNGButton4", QStringLiteral("备份"),
                                StandardPicture(this, QStyle::SP_DriveHDIcon), QRect(510, 394, 108, 44));

    Button1 = NewHiddenButton(client, "Button1");
    Button2 = NewHiddenButton(client, "Button2");
    Button3 = NewHiddenButton(client, "Button3");

    // A status bar with no size grip, matching the fixed window size. Its first panel is a
    // 300-wide progress bar running 0..100, and the second is an empty 50-wide label.
    auto *status = new TXStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    setStatusBar(status);
    XProgressBar1 = new TXProgressBar(status);
    XProgressBar1->setObjectName(QStringLiteral("XProgressBar1"));
    XProgressBar1->setRange(0, 100);
    XProgressBar1->setValue(0);
    XProgressBar1->setFixedWidth(300);
    status->addWidget(XProgressBar1);
    auto *secondPanel = new QLabel(status);
    secondPanel->setFixedWidth(50);
    status->addWidget(secondPanel);

    connect(PNGButton1, &QAbstractButton::clicked, this, &TFrmUlmoMain::PNGButton1Click);
    connect(PNGButton2, &QAbstractButton::clicked, this, &TFrmUlmoMain::PNGButton2Click);
    // Both the visible "升级" button and hidden Button1 run the upgrade handler.
    connect(PNGButton3, &QAbstractButton::clicked, this, &TFrmUlmoMain::Button1Click);
    connect(PNGButton4, &QAbstractButton::clicked, this, &TFrmUlmoMain::PNGButton4Click);
    connect(Button1, &QAbstractButton::clicked, this, &TFrmUlmoMain::Button1Click);
}

void TFrmUlmoMain::AddLog(const QString &line)
{
    Memo1->appendPlainText(line);
}

void TFrmUlmoMain::FormCreate()
{
    setWindowTitle(windowTitle() + QStringLiteral(" 嵌入式数据库版本"));
    // Every line that LoadUpgradeFiles logs, such as an unreadable or malformed file, is appended
    // to the memo. Only the files that load are kept in FUpgradeFiles.
    LoadUpgradeFiles(ProgramFolder() + QStringLiteral("Ulmo/"), QStringLiteral("*.ZQUlmo"), FUpgradeFiles,
                     [this](const QString &line) { AddLog(line); });
    XListBox1->clear();
    // FillFileList sorts FUpgradeFiles in place by sequence number before producing the lines. It
    // must run before CheckFileSequence, which only compares neighbours, and before any upgrade,
    // which applies the files in this order.
    XListBox1->addItems(FillFileList(FUpgradeFiles));
    FSequenceComplete = CheckFileSequence(FUpgradeFiles);
    PNGButton3->setEnabled(FSequenceComplete);
    Button1->setEnabled(FSequenceComplete);
    // An empty list also counts as incomplete, so a folder without upgrade files leaves the
    // command disabled and shows this message. The address is read from the config file's WebLinks
    // section and falls back to a built-in default.
    if (!FSequenceComplete) {
        const QString address = GetConfigIni()->ReadString(QStringLiteral("WebLinks"), QStringLiteral("UlmoDownloadPage"),
                                                           QStringLiteral("help/index.html"));
        MessageSink()->MessageBox(QStringLiteral("升级文件不全，请到") + address + QStringLiteral("下载完整的文件!"),
                                  QString::fromUtf8(UlmoApplicationTitle), MB_OK);
    }
}

void TFrmUlmoMain::Button1Click()
{
    // The default button is the second one (No), so pressing Enter cancels. Any answer other than
    // Yes ends the command before anything is logged.
    if (MessageSink()->MessageBox(QStringLiteral("若未备份数据，请先备份数据库，继续执行选[是]"), QStringLiteral("提示:"),
                                  MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    AddLog(QStringLiteral("开始升级:") + DateTimeToStr(ProgramNow()));
    // No second run may start from the message processing between the files.
    PNGButton3->setEnabled(false);
    Button1->setEnabled(false);
    // BeforeFile runs before each file. It processes pending events so the window repaints, then
    // sets the progress to index*100/count; with three files that is 0, 33 and 66.
    TUlmoRunEvents events;
    events.Log = [this](const QString &line) { AddLog(line); };
    events.BeforeFile = [this](int index, int count) {
        QCoreApplication::processEvents();
        XProgressBar1->setValue(index * 100 / count);
    };
    QString failure;
    const bool ok = ApplyUpgradeFiles(FUpgradeFiles, events, failure);
    // Set to 100 whether or not the run succeeded, since ApplyUpgradeFiles may stop early.
    XProgressBar1->setValue(100);
    AddLog(QStringLiteral("完毕升级:") + DateTimeToStr(ProgramNow()));
    // Re-enabling follows the sequence check from FormCreate, so the command stays available for
    // another run after a failure.
    PNGButton3->setEnabled(FSequenceComplete);
    Button1->setEnabled(FSequenceComplete);
    // On failure the box shows only the first failure text. Every failure has already been written
    // to the memo through the Log callback.
    if (ok)
        MessageSink()->MessageBox(QStringLiteral("完毕升级！"), QStringLiteral("提示："), MB_OK | MB_ICONINFORMATION);
    else
        MessageSink()->MessageBox(QStringLiteral("升级未完成，详见日志:\r\n") + failure, QStringLiteral("错误"),
                                  MB_OK | MB_ICONERROR);
}

void TFrmUlmoMain::PNGButton1Click()
{
    // An empty file name means the save dialog was cancelled.
    QString fileName = MessageSink()->SaveFileName(QStringLiteral("日志另存为"), QStringLiteral("数据库升级日志"),
                                                   QStringLiteral("文本文件(txt)|*.txt"));
    if (fileName.isEmpty())
        return;
    // Only a name without any suffix gets ".txt". A name that already has some other suffix is
    // saved as given.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".txt");
    QString text;
    const QString memo = Memo1->toPlainText();
    // The memo's lines are joined with CR LF and end with one CR LF. An empty memo writes an empty
    // file.
    if (!memo.isEmpty())
        text = memo.split('\n').join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QString error;
    // ReplaceFile reports three outcomes. Failed and Unconfirmed each get a box, the latter with
    // the error text. Any other result is treated as a save and shows nothing.
    const TReplaceResult result = ReplaceFile(fileName, ToCodePage(text), error);
    if (result == TReplaceResult::Failed)
        MessageSink()->MessageBox(QStringLiteral("无法写入文件 ") + fileName, QStringLiteral("错误"), MB_OK | MB_ICONERROR);
    else if (result == TReplaceResult::Unconfirmed)
        MessageSink()->MessageBox(QStringLiteral("文件已写入，但未能确认已保存到磁盘: ") + fileName + QStringLiteral("\r\n") + error,
                                  QStringLiteral("提示"), MB_OK | MB_ICONWARNING);
}

void TFrmUlmoMain::PNGButton2Click()
{
    // A modal about box on the stack, owned by this window and destroyed when the handler returns.
    TFrmAbout about(this);
    MessageSink()->ExecDialog(&about);
}

void TFrmUlmoMain::PNGButton4Click()
{
    // The two backup programs are tried in this order in the program folder. The first one found
    // is started with the program folder as its working directory, and the handler returns at once
    // without waiting for it.
    for (const char *name : {"Brell.exe", "Skarn.exe"}) {
        const QString program = ProgramFolder() + QString::fromLatin1(name);
        if (QFileInfo::exists(program)) {
            Launcher()->StartProgram(program, {}, ProgramFolder());
            return;
        }
    }
    MessageSink()->MessageBox(QStringLiteral("未找到备份程序"), QStringLiteral("错误"), MB_OK | MB_ICONERROR);
}

TFrmAbout::TFrmAbout(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    // The size is fixed before CentreOnDesktop at the end, so the box is centred at its final
    // size.
    setFixedSize(504, 253);
    LblTitle = new TXLabel(this);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    LblTitle->setGeometry(24, 40, 456, 100);
    LblTitle->setWordWrap(true);
    LblTitle->setAlignment(Qt::AlignCenter);
    // A word-wrapped, centred label holding the main caption followed by two fixed phrases.
    LblTitle->setText(QString::fromUtf8(MainCaption) + QStringLiteral(" --还原单一数据库") +
                      QStringLiteral(" --还原帐套下全部数据库"));
    BtnOk = new QPushButton(QStringLiteral("确定"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setGeometry(202, 180, 100, 32);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    CentreOnDesktop(this);
}
