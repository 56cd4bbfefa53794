#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The font chosen in the batch-font dialog. TextStyle is the controls' text style: 1 left, 2 centred,
// 3 right.
struct TFontChoice {
    QString Name;
    int Size = 9;
    int TextStyle = 1;
    bool Bold = false;
};

// "批量设置字体": one font name, size, alignment and bold switch for many fields at once. The designer's
// batch commands and the main window's field-font buttons both use it, so it needs no designer.
//
// Use: ExecFrmFont(choice, owner) presets the dialog from choice, shows it through the message sink
// and, when confirmed, hands the new font back in choice. Callers that need the window itself create
// it, call Preset, show it through MessageSink()->ExecDialog, then read Confirmed and Choice().
class TFrmFont : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFont(QWidget *owner = nullptr);

    // Shows a font, size (kept within 1-72), text style (anything but 2 and 3 means left) and bold.
    // A name that is not installed is added to the list, so a stored font is never renamed.
    void Preset(const TFontChoice &font);
    // What the dialog shows now.
    TFontChoice Choice() const;

    // Set only by "设置字体并关闭"; "直接关闭" and the window's close box leave it false.
    bool Confirmed = false;

    QLabel *HintLabel = nullptr;
    QComboBox *FontList = nullptr;       // "字体": the installed scalable families
    QSpinBox *FontSizeEdit = nullptr;    // "字体大小": 1-72
    QRadioButton *AlignLeftRd = nullptr, *AlignCenterRd = nullptr, *AlignRightRd = nullptr;
    QCheckBox *FontBoldCb = nullptr;     // "字体加粗"
    QPushButton *SetFontBtn = nullptr;   // "设置字体并关闭"
    QPushButton *CloseBtn = nullptr;     // "直接关闭"

    void SetFontBtnClick();
    void CloseBtnClick();
};

// Fills a list with the installed scalable font families.
void FillTrueTypeFonts(QComboBox *list);

// Opens the dialog through the message sink preset with choice; true and the new choice when the
// user pressed "设置字体并关闭", false and choice untouched otherwise.
bool ExecFrmFont(TFontChoice &choice, QWidget *owner = nullptr);
