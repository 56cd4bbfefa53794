// The formatting tools of the designer's tool bars: font, size, styles, colours, alignment,
// rotation, the saved size and position, and deletion with the formula guard.
#include "Design.h"

#include "Colors.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "MessageSink.h"
#include "PDesignPanel.h"
#include "PDesignSurface.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "QELVPInspector.h"

#include <QBoxLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

namespace {

// The selected control's design object asked for one interface; nullptr without a selection.
template <typename T>
T *SelectedDesign()
{
    // Returns nullptr when nothing is selected, when the element has no design object, or when the
    // design lacks interface T. Every tool handler below returns early on nullptr, so the tools
    // act only on a suitable selection.
    if (!SelectedElement)
        return nullptr;
    IQELVDesign *design = SelectedElement->GetDesign();
    return design ? Supports<T>(design) : nullptr;
}

// The colour dialog through the message sink; false when cancelled.
bool PickColor(QWidget *owner, TColor &color)
{
    // The dialog starts at the current colour. color is changed only on acceptance, so a cancelled
    // pick leaves the caller's value as it was.
    QColorDialog dialog(TColorToQColor(color), owner);
    if (MessageSink()->ExecDialog(&dialog) != QDialog::Accepted)
        return false;
    color = QColorToTColor(dialog.currentColor());
    return true;
}

QToolButton *NewPositionButton(QWidget *host, const char *name, const QString &text, bool enabled)
{
    // A flat tool button whose tooltip repeats its text; enabled sets its initial state.
    auto *button = new QToolButton(host);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(text);
    button->setAutoRaise(true);
    button->setEnabled(enabled);
    return button;
}

}  // namespace

void TFrmDesign::BuildFormatTools(QWidget *host, QBoxLayout *first, QBoxLayout *second)
{
    // NoInsert keeps typed sizes out of the list. The change handlers also reject any text not
    // found in their combo box.
    FontSizeCombobox->setInsertPolicy(QComboBox::NoInsert);
    // textActivated fires only on a user choice, not on setCurrentIndex, so filling the combos
    // from a selection writes nothing back.
    connect(FontComboBox, &QComboBox::textActivated, this, &TFrmDesign::FontComboBoxChange);
    connect(FontSizeCombobox, &QComboBox::textActivated, this, &TFrmDesign::FontSizeComboboxChange);
    connect(FontBoldBtn, &QToolButton::clicked, this, &TFrmDesign::FontBoldBtnClick);
    connect(FontItalicBtn, &QToolButton::clicked, this, &TFrmDesign::FontItalicBtnClick);
    connect(FontUnderLineBtn, &QToolButton::clicked, this, &TFrmDesign::FontUnderLineBtnClick);
    connect(FontStrikeOutBtn, &QToolButton::clicked, this, &TFrmDesign::FontStrikeOutBtnClick);
    connect(FontColorBtn, &QToolButton::clicked, this, &TFrmDesign::FontColorBtnClick);
    connect(BkColorBtn, &QToolButton::clicked, this, &TFrmDesign::BkColorBtnClick);
    connect(TextStyleBtn1, &QToolButton::clicked, this, [this] { TextStyleBtnClick(1); });
    connect(TextStyleBtn2, &QToolButton::clicked, this, [this] { TextStyleBtnClick(2); });
    connect(TextStyleBtn3, &QToolButton::clicked, this, [this] { TextStyleBtnClick(3); });
    connect(TextStyleExBtn1, &QToolButton::clicked, this, [this] { TextStyleExBtnClick(0); });
    // Each rotation button passes a multiple of 900; TextStyleExBtnClick checks button i when i *
    // 900 equals that value.
    connect(TextStyleExBtn2, &QToolButton::clicked, this, [this] { TextStyleExBtnClick(900); });
    connect(TextStyleExBtn3, &QToolButton::clicked, this, [this] { TextStyleExBtnClick(1800); });
    connect(TextStyleExBtn4, &QToolButton::clicked, this, [this] { TextStyleExBtnClick(2700); });
    connect(DelBtn, &QToolButton::clicked, this, &TFrmDesign::DelBtnClick);

    // The saved size and position: the five apply buttons wait for a saved control.
    cPosBtn1 = NewPositionButton(host, "cPosBtn1", QStringLiteral("保存组件大小及位置"), true);
    cPosBtn2 = NewPositionButton(host, "cPosBtn2", QStringLiteral("设置组件长度"), false);
    cPosBtn3 = NewPositionButton(host, "cPosBtn3", QStringLiteral("设置组件高度"), false);
    cPosBtn4 = NewPositionButton(host, "cPosBtn4", QStringLiteral("设置组件左[X]"), false);
    cPosBtn5 = NewPositionButton(host, "cPosBtn5", QStringLiteral("设置组件上[Y]"), false);
    cPosBtn6 = NewPositionButton(host, "cPosBtn6", QStringLiteral("设置组件长高"), false);
    connect(cPosBtn1, &QToolButton::clicked, this, &TFrmDesign::cPosBtn1Click);
    second->addSpacing(8);
    second->addWidget(cPosBtn1);
    // The five apply buttons share cPosBtnClick, which tells them apart by the button pointer
    // captured here.
    for (QToolButton *button : {cPosBtn2, cPosBtn3, cPosBtn4, cPosBtn5, cPosBtn6}) {
        connect(button, &QToolButton::clicked, this, [this, button] { cPosBtnClick(button); });
        second->addWidget(button);
    }
    // The key hint closes the third row (the formula row adds it): on the second it would make the
    // window wider than a 1366-pixel screen.
    auto *keys = new QLabel(QStringLiteral("Ctrl 或 Shift + ↑↓←→  快速更改组件的位置或大小"), host);
    keys->setObjectName(QStringLiteral("PosKeysLabel"));

    // BKImgBtn and the two template-size buttons go on the first row; XSpeedButton1 starts hidden.
    BKImgBtn = NewPositionButton(host, "BKImgBtn", QStringLiteral("更换背景图片 "), true);
    XSpeedButton2 = NewPositionButton(host, "XSpeedButton2", QStringLiteral("缩小模版大小8%"), true);
    XSpeedButton1 = NewPositionButton(host, "XSpeedButton1", QStringLiteral("√"), true);
    XSpeedButton1->setToolTip(QStringLiteral("重设模版大小"));
    XSpeedButton1->setVisible(false);
    connect(BKImgBtn, &QToolButton::clicked, this, &TFrmDesign::BKImgBtnClick);
    connect(XSpeedButton1, &QToolButton::clicked, this, &TFrmDesign::XSpeedButton1Click);
    connect(XSpeedButton2, &QToolButton::clicked, this, &TFrmDesign::XSpeedButton2Click);
    for (QToolButton *button : {BKImgBtn, XSpeedButton2, XSpeedButton1})
        first->addWidget(button);

    // Connected after the tools' own handlers, so the panes show what the tool has just done.
    connect(FontComboBox, &QComboBox::textActivated, this, &TFrmDesign::RefreshPanes);
    connect(FontSizeCombobox, &QComboBox::textActivated, this, &TFrmDesign::RefreshPanes);
    // cPosBtn1 and DelBtn are left out of the refresh. Saving changes nothing on the control, and
    // DelBtnClick refreshes the panes itself.
    for (QToolButton *tool : {FontBoldBtn, FontItalicBtn, FontUnderLineBtn, FontStrikeOutBtn, FontColorBtn, BkColorBtn,
                              TextStyleBtn1, TextStyleBtn2, TextStyleBtn3, TextStyleExBtn1, TextStyleExBtn2,
                              TextStyleExBtn3, TextStyleExBtn4, cPosBtn2, cPosBtn3, cPosBtn4, cPosBtn5, cPosBtn6})
        connect(tool, &QToolButton::clicked, this, &TFrmDesign::RefreshPanes);
}

void TFrmDesign::FontComboBoxChange(const QString &name)
{
    IQELVTextDesign *text = SelectedDesign<IQELVTextDesign>();
    // A font name that is not in the list is ignored.
    if (!text || FontComboBox->findText(name) < 0)
        return;
    text->SetFontName(name);
    // This only selects the first size for display. setCurrentIndex does not emit textActivated,
    // so no size is written to the control.
    if (FontSizeCombobox->count() > 0 && FontSizeCombobox->currentIndex() < 0)
        FontSizeCombobox->setCurrentIndex(0);
}

void TFrmDesign::FontSizeComboboxChange(const QString &sizeText)
{
    IQELVTextDesign *text = SelectedDesign<IQELVTextDesign>();
    if (!text || FontSizeCombobox->findText(sizeText) < 0)
        return;
    bool ok = false;
    // Whitespace is trimmed before parsing: " 12" gives 12, while a listed entry that does not
    // parse as a number sets size 9.
    const int size = sizeText.trimmed().toInt(&ok);
    text->SetFontSize(ok ? size : 9);
}

void TFrmDesign::FontBoldBtnClick()
{
    // The new state is the control's current bold setting, read fresh and negated, so the button's
    // own checked state plays no part. The italic, underline and strike-out handlers follow the
    // same pattern.
    if (IQELVTextDesign *text = SelectedDesign<IQELVTextDesign>())
        text->SetFontBold(!text->GetFontBold());
}

void TFrmDesign::FontItalicBtnClick()
{
    if (IQELVTextDesign *text = SelectedDesign<IQELVTextDesign>())
        text->SetFontItalic(!text->GetFontItalic());
}

void TFrmDesign::FontUnderLineBtnClick()
{
    if (IQELVTextDesign *text = SelectedDesign<IQELVTextDesign>())
        text->SetFontUnderLine(!text->GetFontUnderLine());
}

void TFrmDesign::FontStrikeOutBtnClick()
{
    if (IQELVTextDesign *text = SelectedDesign<IQELVTextDesign>())
        text->SetFontStrikeOut(!text->GetFontStrikeOut());
}

void TFrmDesign::FontColorBtnClick()
{
    IQELVTextDesign *text = SelectedDesign<IQELVTextDesign>();
    if (!text)
        return;
    // The dialog opens at the control's colour. On cancel, nothing is written and nothing is
    // repainted.
    TColor color = text->GetFontColor();
    if (!PickColor(this, color))
        return;
    text->SetFontColor(color);
    // The tool bar glyph is repainted in the new colour, so the button shows the last colour
    // applied.
    PaintFontColorGlyph(unsigned(color));
}

void TFrmDesign::BkColorBtnClick()
{
    IQELVBakcGroundColor *background = SelectedDesign<IQELVBakcGroundColor>();
    if (!background)
        return;
    TColor color = background->GetBakcGroundColor();
    if (!PickColor(this, color))
        return;
    background->SetBakcGroundColor(color);
    PaintBackColorGlyph(unsigned(color));
}

void TFrmDesign::TextStyleBtnClick(int style)
{
    IQELVTextDesign *text = SelectedDesign<IQELVTextDesign>();
    if (!text)
        return;
    text->SetTextStyle(style);
    // Exactly one of the three style buttons ends up checked; a style outside 1..3 leaves all
    // three unchecked.
    TextStyleBtn1->setChecked(style == 1);
    TextStyleBtn2->setChecked(style == 2);
    TextStyleBtn3->setChecked(style == 3);
}

void TFrmDesign::TextStyleExBtnClick(int rotation)
{
    IQELVFontDesign *font = SelectedDesign<IQELVFontDesign>();
    if (!font)
        return;
    QToolButton *buttons[] = {TextStyleExBtn1, TextStyleExBtn2, TextStyleExBtn3, TextStyleExBtn4};
    // For example, 1800 checks TextStyleExBtn3 (i = 2), and a value that is not a multiple of 900
    // in range checks none.
    for (int i = 0; i < 4; ++i)
        buttons[i]->setChecked(i * 900 == rotation);
    // The notice is informational only; the rotation is still applied once it is dismissed.
    if (rotation == 2700)
        MessageSink()->MessageBox(QStringLiteral("请优先使用\"旋转90∠显示字体\""), QStringLiteral("提示"),
                                  MB_OK | MB_ICONINFORMATION);
    font->SetFontExtStyle(rotation);
}

void TFrmDesign::cPosBtn1Click()
{
    // A hidden control, or one without a design object, is never saved.
    if (!SelectedControl || SelectedControl->isHidden() || !SelectedDesign<IQELVDesign>())
        return;
    // All four values are saved together; the apply buttons then offer them one at a time.
    SavedLeft = SelectedControl->x();
    SavedTop = SelectedControl->y();
    SavedWidth = SelectedControl->width();
    SavedHeight = SelectedControl->height();
    const QString prefix = QStringLiteral("根据保存的组件信息，快速设置选择组件的");
    cPosBtn2->setToolTip(prefix + QStringLiteral("长度为:%1").arg(SavedWidth));
    cPosBtn3->setToolTip(prefix + QStringLiteral("高度为:%1").arg(SavedHeight));
    cPosBtn4->setToolTip(prefix + QStringLiteral("水平位置为:%1").arg(SavedLeft));
    cPosBtn5->setToolTip(prefix + QStringLiteral("垂直位置为:%1").arg(SavedTop));
    cPosBtn6->setToolTip(prefix + QStringLiteral("长度为:%1 高度为:%2").arg(SavedWidth).arg(SavedHeight));
    // The buttons are enabled only here, so they stay disabled until the first save.
    for (QToolButton *button : {cPosBtn2, cPosBtn3, cPosBtn4, cPosBtn5, cPosBtn6})
        button->setEnabled(true);
}

void TFrmDesign::cPosBtnClick(QToolButton *button)
{
    if (!SelectedControl || SelectedControl->isHidden() || !SelectedDesign<IQELVDesign>())
        return;
    // Each button replaces only its own part of the current geometry. cPosBtn6 sets both width and
    // height, cPosBtn4 and cPosBtn5 move the control without resizing it, and setWidth and
    // setHeight keep the top-left corner.
    QRect bounds = SelectedControl->geometry();
    if (button == cPosBtn2 || button == cPosBtn6)
        bounds.setWidth(qMax(0, SavedWidth));
    if (button == cPosBtn3 || button == cPosBtn6)
        bounds.setHeight(qMax(0, SavedHeight));
    if (button == cPosBtn4)
        bounds.moveLeft(qMax(0, SavedLeft));
    if (button == cPosBtn5)
        bounds.moveTop(qMax(0, SavedTop));
    SelectedControl->setGeometry(bounds);
}

void TFrmDesign::DelBtnClick()
{
    if (SelectedElement && SelectedControl) {
        // Both sides are upper-cased, so case is ignored. The test is a substring search over the
        // whole formula text and applies only while the formula is enabled.
        const QString id = SelectedElement->GetID().toUpper();
        if (BoExprStr && !id.isEmpty() && ExprStr.toUpper().contains(id)) {
            MessageSink()->MessageBox(QStringLiteral("此组件参与了公式计算，为保证公式的完整性，无法删除此组件"),
                                      QStringLiteral("无法操作"), MB_OK | MB_ICONERROR);
        } else {
            // Hidden, not freed: the template writer leaves invisible controls out.
            QWidget *control = SelectedControl;
            if (CurrentDesignPage && CurrentDesignPage->DesignPanel)
                CurrentDesignPage->DesignPanel->Surface()->ClearSelection();
            control->hide();
            RefreshPanes();
        }
    }
    // Runs whether or not anything was deleted, including when nothing is selected at all.
    RefreshControlList();
}
