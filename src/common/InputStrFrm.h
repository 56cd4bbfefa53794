#pragma once
#include "NotifyEvent.h"

#include <QDialog>

class QLabel;
class TJvValidateEdit;
class TPNGButton;
class TXSpeedButton;

// The input box: a prompt, one edit, "确定" and "取消", and an optional option button.
class TFrmInputStr : public QDialog {
    Q_OBJECT
public:
    explicit TFrmInputStr(QWidget *owner = nullptr);

    QLabel *JvHTLabel1;
    TJvValidateEdit *Edit;
    TPNGButton *PNGButton1;
    TPNGButton *PNGButton2;
    TXSpeedButton *OptBtn;
    // Set by "确定" only.
    bool InputConfirmed = false;
    // Set by the option button; its handler runs once the dialog has closed.
    bool OptionPressed = false;

    void PNGButton1Click();
    void PNGButton2Click();
    void OptBtnClick();

private:
    void FormCreate();
};

// "请输入" box with the prompt and the default text; true and the edited text when confirmed,
// otherwise false and an empty text. The prompts of these boxes are rich text: a caller escapes what it
// puts in them from outside (toHtmlEscaped).
bool InputText(const QString &prompt, const QString &defaultText, QString &text);
// As InputText with an integer edit; false and 0 when not confirmed.
bool InputInteger(const QString &prompt, int defaultValue, int &value);
// As InputText under the caller's caption. With a handler, the option button (option caption + "...")
// is shown; pressing it closes the box (false, empty text) and then calls the handler with the button.
// A maximum length above 0 stops the text there.
bool InputTextWithOption(const QString &prompt, QString &text, const QString &defaultText, const QString &caption,
                         const QString &optionCaption, const TNotifyEvent &optionHandler, int maxLength = 0);
