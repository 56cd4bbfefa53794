/*
 * Builds a fixed-size input box with a rich-text prompt, one validating edit, OK and Cancel image
 * buttons and an option button that starts hidden. Three functions create the form on the stack,
 * fill in title, prompt and default, and show it modally through MessageSink()->ExecDialog. The
 * answer comes from InputConfirmed, which only the OK button sets, not from the dialog's result
 * code, so closing the window counts as cancel. The option button closes the box the same way, and
 * the caller's handler runs only afterwards.
 */
#include "InputStrFrm.h"

#include "CommonResources.h"
#include "MessageSink.h"
#include "PngButton.h"
#include "ValidateEdit.h"
#include "XAdditional.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace {
// The size is set in pixels rather than points, matching the pixel geometry given to the widgets
// below.
QFont PixelFont(const QFont &base, int pixels, bool bold = false)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Text, WindowText and ButtonText are all set so one helper colours both the edit and the option
// button.
void SetTextColor(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

void CentreOnDesktop(QWidget *form)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        // For an available area of 1920 by 1040 at the origin the centre is (959, 519), so the 508
        // by 264 box moves to (705, 387).
        form->move(desktop.center() - QPoint(form->width() / 2, form->height() / 2));
    }
}
} // namespace

TFrmInputStr::TFrmInputStr(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setFixedSize(508, 264);

    JvHTLabel1 = new QLabel(this);
    JvHTLabel1->setObjectName(QStringLiteral("JvHTLabel1"));
    JvHTLabel1->setGeometry(64, 24, 385, 65);
    JvHTLabel1->setFont(PixelFont(font(), 16));
    JvHTLabel1->setTextFormat(Qt::RichText);
    JvHTLabel1->setWordWrap(true);
    JvHTLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Edit = new TJvValidateEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    Edit->setGeometry(64, 109, 385, 29);
    Edit->setFont(PixelFont(font(), 21, true));
    SetTextColor(Edit, Qt::blue);
    Edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Edit->SetDisplayFormat(dfNone);

    PNGButton1 = new TPNGButton(this);
    PNGButton1->setObjectName(QStringLiteral("PNGButton1"));
    PNGButton1->setGeometry(88, 160, 113, 47);
    PNGButton1->SetCaption(QStringLiteral("确定"));
    PNGButton1->SetImageNormal(CommonPicture(QStringLiteral("pictures/ok.png")));
    PNGButton1->SetButtonLayout(TPNGButton::blImageTop);

    PNGButton2 = new TPNGButton(this);
    PNGButton2->setObjectName(QStringLiteral("PNGButton2"));
    PNGButton2->setGeometry(320, 160, 113, 47);
    PNGButton2->SetCaption(QStringLiteral("取消"));
    PNGButton2->SetImageNormal(CommonPicture(QStringLiteral("pictures/cancel.png")));
    PNGButton2->SetButtonLayout(TPNGButton::blImageTop);

    OptBtn = new TXSpeedButton(this);
    OptBtn->setObjectName(QStringLiteral("OptBtn"));
    // At y 240 with height 41 the button reaches 281, below the 264-pixel form; it only fits once
    // InputTextWithOption makes the form 50 pixels taller, 314.
    OptBtn->setGeometry(24, 240, 161, 41);
    OptBtn->setFont(PixelFont(font(), 21));
    SetTextColor(OptBtn, Qt::blue);
    OptBtn->hide();

    connect(PNGButton1, &QAbstractButton::clicked, this, &TFrmInputStr::PNGButton1Click);
    connect(PNGButton2, &QAbstractButton::clicked, this, &TFrmInputStr::PNGButton2Click);
    connect(OptBtn, &QAbstractButton::clicked, this, &TFrmInputStr::OptBtnClick);
    CentreOnDesktop(this);
    FormCreate();
}

void TFrmInputStr::FormCreate()
{
    // Each new box starts unconfirmed.
    InputConfirmed = false;
}

void TFrmInputStr::PNGButton1Click()
{
    // Set before accept so RunInputBox reads it after ExecDialog returns.
    InputConfirmed = true;
    accept();
}

void TFrmInputStr::PNGButton2Click()
{
    reject();
}

void TFrmInputStr::OptBtnClick()
{
    // Rejecting also leaves InputConfirmed false, so the caller gets false and an empty text.
    OptionPressed = true;
    reject();
}

namespace {
// Shows the box through the sink; true when "确定" was pressed.
bool RunInputBox(TFrmInputStr &form)
{
    // The dialog's result code is not used; InputConfirmed alone decides.
    MessageSink()->ExecDialog(&form);
    return form.InputConfirmed;
}
} // namespace

bool InputText(const QString &prompt, const QString &defaultText, QString &text)
{
    TFrmInputStr form(nullptr);
    form.setWindowTitle(QStringLiteral("请输入"));
    form.JvHTLabel1->setText(prompt);
    form.Edit->SetText(defaultText);
    const bool confirmed = RunInputBox(form);
    // On cancel the out text is cleared rather than left at its previous value.
    text = confirmed ? form.Edit->Text() : QString();
    return confirmed;
}

bool InputInteger(const QString &prompt, int defaultValue, int &value)
{
    TFrmInputStr form(nullptr);
    form.setWindowTitle(QStringLiteral("请输入"));
    form.JvHTLabel1->setText(prompt);
    // The integer format is set before the default text goes in, and AsInteger reads the edited
    // value back.
    form.Edit->SetDisplayFormat(dfInteger);
    form.Edit->SetText(QString::number(defaultValue));
    const bool confirmed = RunInputBox(form);
    value = confirmed ? form.Edit->AsInteger() : 0;
    return confirmed;
}

bool InputTextWithOption(const QString &prompt, QString &text, const QString &defaultText, const QString &caption,
                         const QString &optionCaption, const TNotifyEvent &optionHandler, int maxLength)
{
    TFrmInputStr form(nullptr);
    form.setWindowTitle(caption);
    form.JvHTLabel1->setText(prompt);
    // Only positive limits apply, and the result is cut again after the dialog: with 10, a longer
    // text comes back as its first 10 characters.
    if (maxLength > 0)
        form.Edit->setMaxLength(maxLength);
    form.Edit->SetText(defaultText);
    if (optionHandler) {
        form.OptBtn->SetCaption(optionCaption + QStringLiteral("..."));
        form.OptBtn->resize(150, form.OptBtn->height());
        form.OptBtn->show();
        form.setFixedSize(form.width(), form.height() + 50);
    }
    const bool confirmed = RunInputBox(form);
    text = confirmed ? form.Edit->Text() : QString();
    if (maxLength > 0)
        text.truncate(maxLength);
    // The form still exists here, so the button passed to the handler is valid during the call.
    if (form.OptionPressed && optionHandler)
        optionHandler(form.OptBtn);
    return confirmed;
}
