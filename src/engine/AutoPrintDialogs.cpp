/*
 * Builds two fixed-size print dialogs by hand. TFrmRePrintComm asks for a repeat count and an
 * interval, each bounded to 1 to 999, and keeps only the interval in the config file, read when it
 * is built and written when OK is pressed. TFrmAutoPrints counts down from AutoPrintWaitMs
 * measured from its construction: a 100 ms timer rereads the program tick count, updates the label
 * and accepts once the wait has passed, while the button or Esc set Aborted and reject.
 */
#include "AutoPrintDialogs.h"

#include "ConfigIni.h"
#include "ProcessValues.h"
#include "ProgramClock.h"
#include "ValidateEdit.h"
#include "XAdditional.h"
#include "XBitBtn.h"

#include <QKeyEvent>
#include "DialogParts.h"

#include <QLabel>
#include <QTimer>

namespace {

// Integer-only edit bounded to 1 to 999, starting at 1.
TJvValidateEdit *NewTimesEdit(QWidget *owner, const QString &name, const QRect &geometry)
{
    auto *edit = new TJvValidateEdit(owner);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->SetDisplayFormat(dfInteger);
    edit->SetHasMinValue(true);
    edit->SetMinValue(1);
    edit->SetHasMaxValue(true);
    edit->SetMaxValue(999);
    edit->SetAsInteger(1);
    return edit;
}

// A QLabel paints its text with the palette's WindowText role, so that role carries the colour.
void SetLabelLook(QLabel *label, int pixelSize, bool bold, const QColor &color)
{
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

const QString RePrintSection = QStringLiteral("Animal");
const QString RePrintKey = QStringLiteral("RePrintTick");

} // namespace

TFrmRePrintComm::TFrmRePrintComm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("重复打印"));
    setFixedSize(320, 200);
    Label1 = NewLabel(this, QStringLiteral("Label1"), QStringLiteral("打印次数"), QRect(24, 20, 70, 20));
    RP_edit1 = NewTimesEdit(this, QStringLiteral("RP_edit1"), QRect(100, 18, 80, 24));
    Label2 = NewLabel(this, QStringLiteral("Label2"), QStringLiteral("打印间隔"), QRect(24, 56, 70, 20));
    RP_edit2 = NewTimesEdit(this, QStringLiteral("RP_edit2"), QRect(100, 54, 80, 24));
    Label3 = NewLabel(this, QStringLiteral("Label3"), QStringLiteral("秒"), QRect(188, 56, 30, 20));
    Label4 = NewLabel(this, QStringLiteral("Label4"), QStringLiteral("提示: 只打印前次内容"), QRect(24, 92, 280, 20));
    Label5 = NewLabel(this, QStringLiteral("Label5"), QStringLiteral("提示: 只使用默认打印机打印"), QRect(24, 116, 280, 20));
    XOk1 = new TXOk(this);
    XOk1->setObjectName(QStringLiteral("XOk1"));
    XOk1->setToolTip(QStringLiteral("保存并关闭"));
    XOk1->move(214, 154);
    connect(XOk1, &QPushButton::clicked, this, [this] { XOk1Click(); });

    // The interval falls back to 10 seconds when the key is absent; the count edit keeps its
    // default of 1.
    RP_edit2->SetAsInteger(GetConfigIni()->ReadInteger(RePrintSection, RePrintKey, 10));
}

void TFrmRePrintComm::XOk1Click()
{
    // Only the interval is stored before the dialog accepts.
    GetConfigIni()->WriteInteger(RePrintSection, RePrintKey, RP_edit2->AsInteger());
    accept();
}

TFrmAutoPrints::TFrmAutoPrints(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("自动打印等待窗口"));
    setFixedSize(460, 220);
    Label1 = NewLabel(this, QStringLiteral("Label1"), QString(), QRect(16, 12, 428, 56));
    Label1->setAlignment(Qt::AlignCenter);
    SetLabelLook(Label1, 40, true, Qt::black);
    Label3 = NewLabel(this, QStringLiteral("Label3"), QString(), QRect(16, 76, 428, 28));
    Label3->setAlignment(Qt::AlignCenter);
    SetLabelLook(Label3, 16, true, Qt::red);
    Label2 = NewLabel(this, QStringLiteral("Label2"), QString(), QRect(16, 108, 428, 48));
    Label2->setAlignment(Qt::AlignCenter);
    SetLabelLook(Label2, 14, false, Qt::blue);
    cyBitBtn1 = NewCaptionedChild<TXBitBtn>(this, QStringLiteral("cyBitBtn1"), QStringLiteral("终止打印(按Esc键)"), QRect(140, 168, 180, 36));
    connect(cyBitBtn1, &QPushButton::clicked, this, [this] { cyBitBtn1Click(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    // The countdown starts at construction, not at showing, so time before the dialog appears
    // counts against the wait.
    StartTime = ProgramTickCount();
    WaitMs = AutoPrintWaitMs;
}

void TFrmAutoPrints::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The first figure shows at once, not a tick later (when a second may already be gone); the
    // window closes on a tick only, never while it is being shown.
    ShowRemaining(ProgramTickCount());
    if (!Timer1->isActive())
        Timer1->start();
}

void TFrmAutoPrints::ShowRemaining(qint64 now)
{
    const qint64 elapsed = now - StartTime;
    // Waits up to 5000 ms show milliseconds on every call; longer waits show whole seconds,
    // redrawn about once a second. For WaitMs 8000 and 2300 ms elapsed the label reads (8000 -
    // 2300) / 1000 = 5 seconds.
    if (WaitMs <= 5000) {
        Label1->setText(QString::number(WaitMs - elapsed) + QStringLiteral("毫秒"));
    } else if (!FUpdated || now - FLastUpdate > 1000) {
        Label1->setText(QString::number((WaitMs - elapsed) / 1000) + QStringLiteral("秒"));
        FUpdated = true;
        FLastUpdate = now;
    }
}

void TFrmAutoPrints::Timer1Timer()
{
    const qint64 now = ProgramTickCount();
    ShowRemaining(now);
    // Accepts on the first tick at or past the wait, so with a 100 ms interval the close can come
    // up to one interval late.
    if (now - StartTime >= WaitMs) {
        Timer1->stop();
        accept();
    }
}

void TFrmAutoPrints::cyBitBtn1Click()
{
    // Aborted tells the caller the countdown was cut short; stopping the timer keeps a later tick
    // from calling accept.
    Aborted = true;
    Timer1->stop();
    reject();
}

void TFrmAutoPrints::keyPressEvent(QKeyEvent *event)
{
    // Esc goes through the abort path instead of QDialog's own reject, so Aborted is set as well.
    if (event->key() == Qt::Key_Escape) {
        cyBitBtn1Click();
        return;
    }
    QDialog::keyPressEvent(event);
}
