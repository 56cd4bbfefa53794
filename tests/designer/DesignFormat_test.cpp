/*
 * Tests the designer's formatting tools on placed controls: font style, size and family,
 * alignment, rotation, colours, saved position and delete. Most checks call SaveDesign and read
 * the newest template XML recorded in Saved, then parse it with the DOM helpers below. Others read
 * the control's design interfaces or the toolbar widgets directly. Colour dialogs are answered
 * through Sink.DialogHandler, which sets a colour and returns 1 to accept or 0 to cancel.
 */
#include "DesignFixture.h"

#include "Colors.h"

#include <QColorDialog>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

class DesignFormat : public DesignFixture {
protected:
    // The template text of the last save.
    QString TemplateXml() const
    {
        // Walks Saved from the newest entry, so a test that saves before and after a command reads
        // the later text; empty when no template was saved.
        for (auto it = Saved.rbegin(); it != Saved.rend(); ++it)
            if (it->Which == "template")
                return it->Xml;
        return {};
    }
};

namespace {

// The VALUE of one property of the first saved control of that class; "<none>" when missing.
QString SavedProperty(const QString &xml, const QString &className, const QString &property)
{
    const TQELVXMLDocument document = NewXmlDocumentFromText(xml);
    const QDomElement control = document.documentElement().firstChildElement().firstChildElement(className);
    const QDomElement value = control.firstChildElement(property);
    return value.isNull() ? QStringLiteral("<none>") : value.attribute("VALUE");
}

// Lists, in document order, the tag names of the page's children whose TYPE is "CLASS"; a deleted
// control drops out of this list.
QStringList SavedClassNames(const QString &xml)
{
    QStringList names;
    const TQELVXMLDocument document = NewXmlDocumentFromText(xml);
    for (QDomElement child = document.documentElement().firstChildElement().firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        if (child.attribute("TYPE") == "CLASS")
            names << child.tagName();
    return names;
}

struct TCommandRow {
    const char *Name;
    std::function<void(TFrmDesign *)> Run;
    const char *Property;
    // A null here means the command changes nothing even on a kind that answers it.
    const char *Expected;    // the saved value on a kind that answers the command
    bool NeedsText;          // font commands; the others need a rotation or a background colour
    bool NeedsRotation;
    bool NeedsBackground;
};

struct TKindRow {
    // The three flags name which groups of commands this kind of control answers.
    const char *Button;
    const char *ClassName;
    bool Text;
    bool Rotation;
    bool Background;
};

}  // namespace

TEST_F(DesignFormat, EachCommandChangesTheKindsThatAnswerItAndLeavesTheOthers)
{
    const TKindRow kinds[] = {
        {"EditBtn", "TQELVEdit", true, true, true},
        {"LabelBtn", "TQELVLabel", true, true, false},
        {"PlineBtn", "TQelvLine", false, false, false},   // a line has no font: every command passes it by
    };
    const TCommandRow commands[] = {
        {"bold", [](TFrmDesign *f) { f->FontBoldBtn->click(); }, "FontBold", "True", true, false, false},
        {"italic", [](TFrmDesign *f) { f->FontItalicBtn->click(); }, "FontItalic", "True", true, false, false},
        {"underline", [](TFrmDesign *f) { f->FontUnderLineBtn->click(); }, "FontUnderLine", "True", true, false, false},
        {"strike", [](TFrmDesign *f) { f->FontStrikeOutBtn->click(); }, "FontStrikeOut", "True", true, false, false},
        {"size 72", [](TFrmDesign *f) { f->FontSizeCombobox->textActivated("72"); }, "FontSize", "72", true, false, false},
        // Not in the list: nothing happens.
        {"size 100", [](TFrmDesign *f) { f->FontSizeCombobox->textActivated("100"); }, "FontSize", nullptr, true, false, false},
        {"right", [](TFrmDesign *f) { f->TextStyleBtn3->click(); }, "TextStyle", "3", true, false, false},
        {"rotate 90", [](TFrmDesign *f) { f->TextStyleExBtn2->click(); }, "FontExtStyle", "900", false, true, false},
        {"font colour", [](TFrmDesign *f) { f->FontColorBtn->click(); }, "FontColor", "255", true, false, false},
        {"background", [](TFrmDesign *f) { f->BkColorBtn->click(); }, "BakcGroundColor", "255", false, false, true},
    };
    // Every dialog in this test is taken to be a colour dialog; it picks red and reports
    // acceptance.
    Sink.DialogHandler = [](QDialog *dialog) {
        static_cast<QColorDialog *>(dialog)->setCurrentColor(QColor(255, 0, 0));
        return 1;
    };
    // Each kind and command pair gets a fresh designer, so one command's change cannot carry into
    // the next pair.
    for (const TKindRow &kind : kinds) {
        for (const TCommandRow &command : commands) {
            const std::string where = std::string(kind.Button) + " / " + command.Name;
            Open();
            // Widens the panel so the click at (40, 40) lands on it.
            Panel()->resize(600, 400);
            QWidget *control = Place(kind.Button, QPoint(40, 40));
            ASSERT_NE(control, nullptr) << where;
            Select(control);
            // The first save gives the property's value before the command, for kinds that must
            // not change.
            Form->SaveDesign();
            const QString before = SavedProperty(TemplateXml(), kind.ClassName, command.Property);
            command.Run(Form.get());
            Form->SaveDesign();
            const QString after = SavedProperty(TemplateXml(), kind.ClassName, command.Property);
            // A kind answers when it has the capability the command needs. For example, the
            // background command on a label gives false, so the label's saved value must stay as
            // before.
            const bool answers = (command.NeedsText && kind.Text) || (command.NeedsRotation && kind.Rotation) ||
                                 (command.NeedsBackground && kind.Background);
            if (answers && command.Expected)
                EXPECT_EQ(after, QString::fromLatin1(command.Expected)) << where;
            else
                EXPECT_EQ(after, before) << where;
            // Drops the designer and the recorded saves before the next pair.
            Form.reset();
            Saved.clear();
        }
    }
}

TEST_F(DesignFormat, BoldTwiceTurnsBoldOffAndFontNamesComeFromTheList)
{
    Open();
    Panel()->resize(600, 400);
    QWidget *edit = Place("EditBtn", QPoint(40, 40));
    Select(edit);
    auto *text = Supports<IQELVTextDesign>(AsInterface(DesignOf(edit)));
    // Records the starting state, so the test does not depend on the default.
    const bool bold = text->GetFontBold();
    Form->FontBoldBtn->click();
    EXPECT_NE(text->GetFontBold(), bold);
    Form->FontBoldBtn->click();
    EXPECT_EQ(text->GetFontBold(), bold);

    // Typed sizes: one in the list is taken on Enter, one outside it is not.
    const struct {
        const char *Typed;
        int Expected;
    } sizes[] = {{"72", 72}, {"100", 72}, {"1", 1}};
    for (const auto &size : sizes) {
        Form->FontSizeCombobox->lineEdit()->clear();
        QTest::keyClicks(Form->FontSizeCombobox->lineEdit(), size.Typed);
        QTest::keyClick(Form->FontSizeCombobox->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(text->GetFontSize(), size.Expected) << size.Typed;
    }
    // The list keeps its 72 entries; typing an unlisted size does not add one.
    EXPECT_EQ(Form->FontSizeCombobox->count(), 72);

    // A stored font that is not installed joins the list on selection and is never renamed.
    text->SetFontName("NoSuchFace");
    // Selecting another control and then the edit again makes the font box reread the edit's
    // stored font.
    Select(Place("LabelBtn", QPoint(40, 200)));
    Select(edit);
    EXPECT_EQ(Form->FontComboBox->currentText(), "NoSuchFace");
    EXPECT_EQ(text->GetFontName(), "NoSuchFace");
    // The first entry comes from the box's list, so it names an installed family.
    const QString installed = Form->FontComboBox->itemText(0);
    Form->FontComboBox->textActivated(installed);
    EXPECT_EQ(text->GetFontName(), installed);
    // A name that is not in the list leaves the font as it was.
    Form->FontComboBox->textActivated("NotListed");
    EXPECT_EQ(text->GetFontName(), installed);
}

// The font boxes show a text control's own font and size, and nothing (never the list's first
// family, never size 1) while no text control is the tools' target.
TEST_F(DesignFormat, FontBoxesShowTheTargetsFontOrNothing)
{
    const auto expectEmpty = [this](const char *when) {
        EXPECT_EQ(Form->FontComboBox->currentIndex(), -1) << when;
        EXPECT_EQ(Form->FontComboBox->currentText(), QString()) << when;
        EXPECT_EQ(Form->FontSizeCombobox->currentText(), QString()) << when;
    };
    Open();
    Panel()->resize(600, 400);
    expectEmpty("opened");
    QWidget *edit = Place("EditBtn", QPoint(40, 40));
    QWidget *line = Place("PlineBtn", QPoint(40, 200));
    auto *text = Supports<IQELVTextDesign>(AsInterface(DesignOf(edit)));
    // The size is set before selection, so the size box must read 12 from the control itself.
    text->SetFontSize(12);
    Select(edit);
    EXPECT_EQ(Form->FontComboBox->currentText(), text->GetFontName());
    EXPECT_EQ(Form->FontSizeCombobox->currentText(), "12");
    // Another family keeps the size the box shows.
    const QString other = Form->FontComboBox->itemText(Form->FontComboBox->currentIndex() == 0 ? 1 : 0);
    Form->FontComboBox->textActivated(other);
    EXPECT_EQ(text->GetFontName(), other);
    EXPECT_EQ(text->GetFontSize(), 12);
    EXPECT_EQ(Form->FontSizeCombobox->currentText(), "12");
    Select(line);
    // A line has no font, so both boxes clear.
    expectEmpty("a line selected");
    Select(edit);
    Form->DelBtn->click();
    // Deleting the selected field also leaves no target for the tools.
    expectEmpty("the field deleted");
}

TEST_F(DesignFormat, ColourGlyphsPaintTheBottomStripOnly)
{
    const struct {
        QColor Chosen;
        QRgb Strip;         // magenta is the glyphs' transparent colour: drawn one step off
    } rows[] = {
        {QColor(255, 0, 0), qRgb(255, 0, 0)},
        {QColor(255, 0, 255), qRgb(254, 0, 255)},
        {QColor(0, 128, 0), qRgb(0, 128, 0)},
    };
    Open();
    Panel()->resize(600, 400);
    Select(Place("EditBtn", QPoint(40, 40)));
    // Both colour buttons are checked, each against its own glyph as captured before any colour
    // was picked.
    for (QToolButton *button : {Form->FontColorBtn, Form->BkColorBtn}) {
        const QImage original = button->icon().pixmap(16, 16).toImage();
        for (const auto &row : rows) {
            Sink.DialogHandler = [&](QDialog *dialog) {
                static_cast<QColorDialog *>(dialog)->setCurrentColor(row.Chosen);
                return 1;
            };
            button->click();
            const QImage glyph = button->icon().pixmap(16, 16).toImage();
            ASSERT_EQ(glyph.size(), QSize(16, 16));
            // Rows 12 to 15, the bottom four, must hold the chosen colour, with magenta drawn as
            // (254, 0, 255). Every pixel above them must match the original glyph.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    if (y >= 12)
                        ASSERT_EQ(glyph.pixel(x, y), row.Strip) << x << "," << y;
                    else
                        ASSERT_EQ(glyph.pixel(x, y), original.pixel(x, y)) << x << "," << y;
                }
        }
    }
    // Cancelled: nothing changes.
    Sink.DialogHandler = [](QDialog *) { return 0; };
    auto *text = Supports<IQELVTextDesign>(SelectedElement->GetDesign());
    const TColor color = text->GetFontColor();
    Form->FontColorBtn->click();
    EXPECT_EQ(text->GetFontColor(), color);
}

TEST_F(DesignFormat, RotationButtonsAreExclusiveAnd270AsksForNinety)
{
    Open();
    Panel()->resize(600, 400);
    QWidget *label = Place("LabelBtn", QPoint(40, 40));
    Select(label);
    auto *font = Supports<IQELVFontDesign>(AsInterface(DesignOf(label)));
    // Called directly with 2700, in the same units as FontExtStyle, where the 90° button saves
    // 900.
    Form->TextStyleExBtnClick(2700);
    EXPECT_EQ(font->GetFontExtStyle(), 2700);
    // One information box is shown, with only an OK button.
    ASSERT_EQ(Sink.BoxTexts(), QStringList{"请优先使用\"旋转90∠显示字体\""});
    EXPECT_EQ(Sink.LastBox()->Caption, "提示");
    EXPECT_EQ(Sink.LastBox()->Flags, unsigned(MB_OK | MB_ICONINFORMATION));
    EXPECT_TRUE(Form->TextStyleExBtn4->isChecked());
    // The rotation buttons are exclusive: choosing 0 unchecks the 270 button and shows no further
    // box.
    Form->TextStyleExBtn1->click();
    EXPECT_EQ(font->GetFontExtStyle(), 0);
    EXPECT_TRUE(Form->TextStyleExBtn1->isChecked());
    EXPECT_FALSE(Form->TextStyleExBtn4->isChecked());
    EXPECT_EQ(Sink.BoxTexts().size(), 1);
}

TEST_F(DesignFormat, SavedPositionAppliesOnlyToVisibleControls)
{
    Open();
    Panel()->resize(800, 600);
    QWidget *model = Place("EditBtn", QPoint(40, 50));
    QWidget *target = Place("EditBtn", QPoint(300, 300));
    // Gives the model a known size, 123 by 31 at (40, 50), to save.
    model->setGeometry(40, 50, 123, 31);
    // The apply buttons stay disabled until a position has been saved with cPosBtn1.
    EXPECT_FALSE(Form->cPosBtn2->isEnabled());
    Select(model);
    Form->cPosBtn1->click();
    EXPECT_TRUE(Form->cPosBtn6->isEnabled());
    EXPECT_EQ(Form->cPosBtn6->toolTip(), "根据保存的组件信息，快速设置选择组件的长度为:123 高度为:31");
    EXPECT_EQ(Form->cPosBtn4->toolTip(), "根据保存的组件信息，快速设置选择组件的水平位置为:40");

    const struct {
        QToolButton *TFrmDesign::*Button;
        QRect Expected;
    } rows[] = {
        {&TFrmDesign::cPosBtn2, QRect(300, 300, 123, 20)},
        {&TFrmDesign::cPosBtn3, QRect(300, 300, 123, 31)},
        {&TFrmDesign::cPosBtn4, QRect(40, 300, 123, 31)},
        {&TFrmDesign::cPosBtn5, QRect(40, 50, 123, 31)},
    };
    target->setGeometry(300, 300, 60, 20);
    Select(target);
    for (const auto &row : rows) {
        (Form.get()->*row.Button)->click();
        EXPECT_EQ(target->geometry(), row.Expected);
    }
    target->setGeometry(300, 300, 60, 20);
    // cPosBtn6 applies width and height together and keeps the position.
    Form->cPosBtn6->click();
    EXPECT_EQ(target->geometry(), QRect(300, 300, 123, 31));

    // A hidden control neither saves nor takes a position.
    target->setGeometry(300, 300, 60, 20);
    target->hide();
    Form->cPosBtn2->click();
    // A hidden target keeps its width of 60.
    EXPECT_EQ(target->width(), 60);
}

TEST_F(DesignFormat, DeleteIsRefusedOnlyWhileTheEnabledFormulaNamesTheControl)
{
    Open();
    Panel()->resize(800, 600);
    QWidget *kept = Place("EditBtn", QPoint(40, 40));
    QWidget *deleted = Place("EditBtn", QPoint(40, 200));
    const QString id = Supports<IQELVElment>(AsInterface(deleted))->GetID();
    // The ID is lower-cased inside brackets, so the check that blocks the delete must match IDs
    // regardless of case.
    Form->ExprStr = "[" + id.toLower() + "]*2";
    Form->BoExprStr = true;
    Select(deleted);
    // The formula is enabled and names this control, so the delete is refused with a message box
    // and the control stays.
    Form->DelBtn->click();
    ASSERT_EQ(Sink.BoxTexts(), QStringList{"此组件参与了公式计算，为保证公式的完整性，无法删除此组件"});
    EXPECT_EQ(Sink.LastBox()->Caption, "无法操作");
    EXPECT_FALSE(deleted->isHidden());
    EXPECT_EQ(Form->Cb_ControlList->count(), 2);

    Form->BoExprStr = false;
    // Once the formula is switched off, the delete goes through without another box: the control
    // is hidden, the selection cleared and the list shrinks to the kept edit.
    Form->DelBtn->click();
    EXPECT_EQ(Sink.BoxTexts().size(), 1);
    EXPECT_TRUE(deleted->isHidden());
    EXPECT_EQ(SelectedElement, nullptr);
    EXPECT_TRUE(Form->SelectedControl.isNull());
    EXPECT_EQ(Form->Cb_ControlList->count(), 1);
    EXPECT_EQ(Form->Cb_ControlList->itemText(0), CaptionOf(kept));
    Form->SaveDesign();
    // The template now holds only the kept edit, and the deleted control's ID appears nowhere in
    // it.
    EXPECT_EQ(SavedClassNames(TemplateXml()), QStringList{"TQELVEdit"});
    EXPECT_FALSE(TemplateXml().contains(id));
}

TEST_F(DesignFormat, GrabAfterBoldColourAndRotation)
{
    Open();
    Form->resize(1280, 800);
    Panel()->resize(800, 500);
    QWidget *edit = Place("EditBtn", QPoint(40, 40));
    QWidget *label = Place("LabelBtn", QPoint(300, 60));
    // Every dialog in this test is answered with a dark red that is accepted.
    Sink.DialogHandler = [](QDialog *dialog) {
        static_cast<QColorDialog *>(dialog)->setCurrentColor(QColor(200, 0, 0));
        return 1;
    };
    // A run value gives the edit visible text for the picture.
    Supports<IQELVRunData>(AsInterface(DesignOf(edit)))->SetRunValue("加粗红字");
    Select(label);
    Form->FontBoldBtn->click();
    Select(edit);
    Form->FontBoldBtn->click();
    Form->FontColorBtn->click();
    Form->TextStyleExBtn2->click();
    // The property grid shows the field's rotation; the design surface draws text unrotated.
    Form->findChild<QTabWidget *>("LeftTabs")->setCurrentIndex(1);
    const QString folder = ReviewFolder();
    EXPECT_TRUE(Form->grab().save(folder + "designer-bold-colour-rotation.png"));
}
