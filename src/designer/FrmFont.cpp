/*
 * Builds and runs the batch-font dialog. Preset copies a TFontChoice into the controls and Choice
 * reads them back. Only 设置字体并关闭 sets Confirmed before it accepts. ExecFrmFont ties these together:
 * it presets, shows the dialog through the message sink, and copies the choice back only when
 * Confirmed is set.
 */
#include "FrmFont.h"

#include "MessageSink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFrmFont::TFrmFont(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmFont"));
    setWindowTitle(QStringLiteral("批量设置字体"));
    auto *layout = new QVBoxLayout(this);
    HintLabel = new QLabel(QStringLiteral("提示：\r\n单独设置每一项，请在 [修改设计模板] 中设置"), this);
    layout->addWidget(HintLabel);

    auto *form = new QFormLayout;
    FontList = new QComboBox(this);
    FontList->setObjectName(QStringLiteral("FontList"));
    FillTrueTypeFonts(FontList);
    form->addRow(QStringLiteral("字体"), FontList);
    FontSizeEdit = new QSpinBox(this);
    FontSizeEdit->setObjectName(QStringLiteral("FontSizeEdit"));
    FontSizeEdit->setRange(1, 72);
    // Starts at 9, the same size as TFontChoice's default.
    FontSizeEdit->setValue(9);
    form->addRow(QStringLiteral("字体大小"), FontSizeEdit);
    layout->addLayout(form);

    auto *aligns = new QHBoxLayout;
    AlignLeftRd = new QRadioButton(QStringLiteral("居左"), this);
    AlignCenterRd = new QRadioButton(QStringLiteral("居中"), this);
    AlignRightRd = new QRadioButton(QStringLiteral("居右"), this);
    AlignLeftRd->setChecked(true);
    aligns->addWidget(AlignLeftRd);
    aligns->addWidget(AlignCenterRd);
    aligns->addWidget(AlignRightRd);
    layout->addLayout(aligns);
    FontBoldCb = new QCheckBox(QStringLiteral("字体加粗"), this);
    layout->addWidget(FontBoldCb);

    auto *buttons = new QHBoxLayout;
    SetFontBtn = new QPushButton(QStringLiteral("设置字体并关闭"), this);
    CloseBtn = new QPushButton(QStringLiteral("直接关闭"), this);
    buttons->addStretch(1);
    buttons->addWidget(SetFontBtn);
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons);
    connect(SetFontBtn, &QPushButton::clicked, this, &TFrmFont::SetFontBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TFrmFont::CloseBtnClick);
}

void TFrmFont::Preset(const TFontChoice &font)
{
    if (!font.Name.isEmpty()) {
        if (FontList->findText(font.Name) < 0)
            FontList->addItem(font.Name);
        // The name is looked up again after a possible add, so the index found here is always
        // valid.
        FontList->setCurrentIndex(FontList->findText(font.Name));
    }
    // Sizes out of range are clamped, e.g. 100 shows as 72 and 0 as 1.
    FontSizeEdit->setValue(qBound(1, font.Size, 72));
    (font.TextStyle == 2 ? AlignCenterRd : font.TextStyle == 3 ? AlignRightRd : AlignLeftRd)->setChecked(true);
    FontBoldCb->setChecked(font.Bold);
}

TFontChoice TFrmFont::Choice() const
{
    TFontChoice font;
    font.Name = FontList->currentText();
    font.Size = FontSizeEdit->value();
    // This is the inverse of Preset: centre gives 2, right gives 3, and left, the remaining radio,
    // gives 1.
    font.TextStyle = AlignCenterRd->isChecked() ? 2 : AlignRightRd->isChecked() ? 3 : 1;
    font.Bold = FontBoldCb->isChecked();
    return font;
}

void TFrmFont::SetFontBtnClick()
{
    // The flag is set before accept so it outlives the close and ExecFrmFont can test it.
    Confirmed = true;
    accept();
}

void TFrmFont::CloseBtnClick()
{
    reject();
}

void FillTrueTypeFonts(QComboBox *list)
{
    // Scalable families only: a printed size must not snap to a bitmap font's sizes.
    for (const QString &family : QFontDatabase::families())
        if (QFontDatabase::isSmoothlyScalable(family))
            list->addItem(family);
}

// The dialog lives on the stack for this call only; ExecDialog's result is ignored, so Confirmed
// alone decides whether choice is overwritten.
bool ExecFrmFont(TFontChoice &choice, QWidget *owner)
{
    TFrmFont dialog(owner);
    dialog.Preset(choice);
    MessageSink()->ExecDialog(&dialog);
    if (!dialog.Confirmed)
        return false;
    choice = dialog.Choice();
    return true;
}
