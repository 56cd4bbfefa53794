/*
 * Tests the designer form end to end: the palette layout, placing controls, saving through two
 * callbacks (template, then settings), reloading saved XML, and the close prompt. Saved collects
 * every callback call with its kind, Dbid, Keep flag and XML text, and Sink records message boxes
 * and supplies queued answers. ControlElementNames reads the root's first child as the page and
 * lists its children marked TYPE CLASS, which is how the tests check which controls were saved and
 * in what order.
 */
#include "DesignFixture.h"

#include "CodePage.h"
#include "QELVXMLDocument.h"

#include <QTabWidget>
#include <QToolButton>

namespace {

// The 15 palette buttons with the class each places.
const QList<std::pair<QString, QString>> PaletteKinds = {
    {"PlineBtn", "TQelvLine"}, {"LabelBtn", "TQELVLabel"}, {"EditBtn", "TQELVEdit"}, {"ImageBtn", "TQELVImage"},
    {"PQelv1dCodeBtn", "TQelv1dCode"}, {"PQelv2dCodeBtn_QRCODE", "TQELVQRCode"}, {"DateTimeBtn", "TQELVDateEdit"},
    {"ZipBtn", "TQELVZipCodeEdit"}, {"CheckBoxBtn", "TQELVCheckBox"}, {"PLetterSNBtn", "TQelvLetterSN"},
    {"CnMoneyBtn", "TQelvCnMoneyEdit"}, {"AreaBtn", "TQelvAreaEdit"}, {"PShapeBtn", "TQelvShape"},
    {"PCodeBtn", "TPersonCardCodeEdit"}, {"PwdBtn", "TPassWordEdit"}};

// The TYPE match here is exact, so only elements written with upper-case CLASS are counted.
QStringList ControlElementNames(const QString &xml)
{
    const TQELVXMLDocument document = NewXmlDocumentFromText(xml);
    const QDomElement page = document.documentElement().firstChildElement();
    QStringList names;
    for (const QDomElement &child : ChildElements(page))
        if (child.attribute("TYPE") == "CLASS")
            names << child.tagName();
    return names;
}

}  // namespace

using Designer = DesignFixture;

TEST_F(Designer, PaletteLaysOutOneColumnAndPlacesOnlyTheLastChosenKindOnce)
{
    Open();
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("设计器"));
    ASSERT_EQ(Form->PaletteButtons.size(), 15);
    EXPECT_EQ(Form->PaletteColumns(), 1);   // 86 div 66
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(Form->PaletteButtons.at(i)->geometry(), QRect(2, i * 58 + 5, 56, 56)) << i;
    EXPECT_EQ(PaletteButton("PwdBtn")->Caption(), QStringLiteral("卡号"));

    Panel()->resize(900, 700);
    // Clicking a palette button only chooses a kind; the control is made by the next click on the
    // panel.
    PaletteButton("LabelBtn")->click();
    QWidget *edit = Place("EditBtn", QPoint(40, 40));   // the second click replaces the first kind
    ASSERT_NE(edit, nullptr);
    EXPECT_STREQ(edit->metaObject()->className(), "TQELVEdit");
    EXPECT_EQ(edit->pos(), QPoint(40, 40));
    // After one placement nothing waits to be added, so the further click at (400, 400) creates no
    // control.
    EXPECT_TRUE(PendingAddClass().isEmpty());
    const int count = int(DesignerControlList.size());
    Click(Panel(), QPoint(400, 400));
    EXPECT_EQ(int(DesignerControlList.size()), count);   // nothing waits any more
    // Only the edit is in the control list; the label kind was replaced before it made a control.
    EXPECT_EQ(Form->Cb_ControlList->count(), 1);
    EXPECT_EQ(Form->Cb_ControlList->itemText(0), CaptionOf(edit));
}

TEST_F(Designer, FifteenKindsAndALinkedDateSaveLoadAndSaveToTheSameText)
{
    Open();
    Panel()->resize(1400, 1100);
    QList<QWidget *> placed;
    for (int i = 0; i < PaletteKinds.size(); ++i) {
        // Three columns 420 apart and rows 210 apart; the last kind, i = 14, lands at (850, 890),
        // inside the 1400 by 1100 panel.
        QWidget *control = Place(PaletteKinds.at(i).first, QPoint(10 + (i % 3) * 420, 10 + (i / 3) * 210));
        ASSERT_NE(control, nullptr) << PaletteKinds.at(i).first.toStdString();
        EXPECT_STREQ(control->metaObject()->className(), PaletteKinds.at(i).second.toLatin1().constData());
        placed << control;
    }
    QWidget *firstDate = placed.at(6);
    QWidget *secondDate = Place("DateTimeBtn", QPoint(10, 1060));
    ASSERT_NE(secondDate, nullptr);
    Select(secondDate);
    ASSERT_EQ(Form->Inspector1->InspectedObject(), DesignOf(secondDate));
    // The link is chosen by the first date's caption, and the inspector then displays that
    // caption.
    EXPECT_TRUE(Form->Inspector1->EditItemText("QELVDateEditLink", CaptionOf(firstDate)));
    EXPECT_EQ(Form->Inspector1->ItemDisplayText("QELVDateEditLink"), CaptionOf(firstDate));

    // Clicking this tool button saves, which calls both callbacks once.
    QTest::mouseClick(Form->ToolButton13, Qt::LeftButton);
    ASSERT_EQ(Saved.size(), 2u);
    const QString first = Saved.at(0).Xml;
    QStringList expected;
    for (const auto &kind : PaletteKinds)
        expected << kind.second;
    // The extra date, placed last, is expected after the fifteen kinds, so elements keep their
    // placement order.
    expected << "TQELVDateEdit";
    EXPECT_EQ(ControlElementNames(first), expected);

    QFile file(Folder.File("saved.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text is written in its code page form and checked as well-formed XML by xmllint, whose
    // exit code must be 0.
    file.write(ToCodePage(first));
    file.close();
    QByteArray output;
    EXPECT_EQ(RunProgram("xmllint", {"--noout", file.fileName()}, {}, &output), 0) << output.toStdString();

    // The ID is read before the form is destroyed so the reloaded link can be compared with it.
    const QString firstId = Supports<IQELVElment>(AsInterface(firstDate))->GetID();
    Form.reset();
    Saved.clear();
    ASSERT_TRUE(DesignerControlList.isEmpty());
    Open(first);
    // There are fifteen kinds plus the second date. The last control in the list is the second
    // date, and its DateLinkId must still name the first date.
    EXPECT_EQ(int(DesignerControlList.size()), 16);
    QWidget *reloadedSecond = DesignerControlList.last();
    EXPECT_EQ(GetPublishedValue(DesignOf(reloadedSecond), "DateLinkId").toString(), firstId);
    Form->SaveDesign();
    ASSERT_EQ(Saved.size(), 2u);
    // Saving the reloaded design must reproduce the first text exactly.
    EXPECT_EQ(Saved.at(0).Xml, first);
}

TEST_F(Designer, RepeatedControlIdLoadsEachElementOntoItsOwnControl)
{
    Open();
    Panel()->resize(900, 700);
    QWidget *a = Place("EditBtn", QPoint(20, 20));
    QWidget *b = Place("EditBtn", QPoint(300, 200));
    const QString idA = Supports<IQELVElment>(AsInterface(a))->GetID();
    const QString idB = Supports<IQELVElment>(AsInterface(b))->GetID();
    Form->SaveDesign();
    QString xml = Saved.at(0).Xml;
    // Replacing B's ID with A's gives two elements with one ID; each element must still load onto
    // its own control at its own position.
    xml.replace(idB, idA);
    Form.reset();
    Open(xml);
    ASSERT_EQ(int(DesignerControlList.size()), 2);
    EXPECT_EQ(DesignerControlList.at(0)->pos(), QPoint(20, 20));
    EXPECT_EQ(DesignerControlList.at(1)->pos(), QPoint(300, 200));
}

TEST_F(Designer, UnknownClassesAndBlankTextsLoadNothingElse)
{
    Form = std::make_unique<TFrmDesign>();
    // Blank text yields no page.
    EXPECT_EQ(Form->LoadDesign("  "), nullptr);
    const QString xml = EmptyTemplate();
    // The unknown class is inserted just before the Title element, so it sits inside the page.
    const int pageEnd = xml.indexOf("<Title");
    ASSERT_GT(pageEnd, 0);
    QString withUnknown = xml;
    withUnknown.insert(pageEnd, "<TNoSuchControl VALUE=\"\" TYPE=\"CLASS\"/>\r\n");
    // The TYPE test ignores case.
    withUnknown.replace("TYPE=\"CLASS\">", "TYPE=\"class\">");
    // The page still loads and becomes the current page, with no control for the unknown class and
    // no message box.
    TEditPanels *page = Form->LoadDesign(withUnknown);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page, CurrentDesignPage);
    EXPECT_TRUE(DesignerControlList.isEmpty());
    EXPECT_TRUE(Sink.Requests.empty());
}

TEST_F(Designer, WithoutAPageSaveHandsOnTheStartDocument)
{
    // The root has no page element, so no current page is set.
    Open("<?xml version=\"1.0\"?><Root><NotAPage VALUE=\"\" TYPE=\"CHAR\"/></Root>");
    EXPECT_EQ(CurrentDesignPage, nullptr);
    Form->SaveDesign();
    ASSERT_EQ(Saved.size(), 2u);
    // With no page, the template callback receives the start document's text and an empty Dbid.
    EXPECT_EQ(Saved.at(0).Xml, XmlDocumentText(LoadStartDocument()));
    EXPECT_TRUE(Saved.at(0).Dbid.isEmpty());
    // Unclosed XML throws EXmlError and leaves the current page null.
    EXPECT_THROW(Form->LoadDesign("<Root><TEditPanels TYPE=\"CLASS\">"), EXmlError);
    EXPECT_EQ(CurrentDesignPage, nullptr);
}

TEST_F(Designer, SaveCallsBothCallbacksInOrderAndCloseAsksOnlyAfterAChange)
{
    Open();
    Form->SaveDesign();
    Form->SaveDesign();
    ASSERT_EQ(Saved.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // The callbacks alternate template then settings on every save, each with the form's Dbid
        // and Keep false.
        EXPECT_EQ(Saved.at(i).Which, i % 2 == 0 ? "template" : "settings");
        EXPECT_EQ(Saved.at(i).Dbid, "INNER-1");
        EXPECT_FALSE(Saved.at(i).Keep);
    }
    EXPECT_EQ(Saved.at(0).Xml, Saved.at(2).Xml);
    EXPECT_EQ(Saved.at(1).Xml, Saved.at(3).Xml);
    EXPECT_EQ(Form->SavedTemplateXml, Saved.at(0).Xml);
    EXPECT_EQ(Form->SavedSettingsXml, Saved.at(1).Xml);

    // Nothing changed since the last save, so closing asks no question.
    Form->close();
    EXPECT_TRUE(Sink.Requests.empty());
}

TEST_F(Designer, ChangingOnlyTheRealWidthAsksAndNoClosesWithoutSaving)
{
    Open();
    Form->SaveDesign();
    Saved.clear();
    // Changing only the real width after a save counts as a change, so closing asks with a yes/no
    // question box.
    Form->XEdit1->setText("231");
    // The queued IDNO answers that question, and closing then saves nothing.
    Sink.BoxAnswers.push_back(IDNO);
    Form->close();
    ASSERT_EQ(Sink.BoxTexts(), QStringList{QStringLiteral("是否保存修改?")});
    EXPECT_EQ(Sink.LastBox()->Caption, QStringLiteral("提示"));
    EXPECT_EQ(Sink.LastBox()->Flags, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(Saved.empty());
}

TEST_F(Designer, YesOnCloseSavesBothTexts)
{
    Open();
    Panel()->resize(600, 400);
    Place("LabelBtn", QPoint(30, 30));
    // Answering yes saves both texts, and the template holds only the placed label.
    Sink.BoxAnswers.push_back(IDYES);
    Form->close();
    ASSERT_EQ(Saved.size(), 2u);
    EXPECT_EQ(ControlElementNames(Saved.at(0).Xml), QStringList{"TQELVLabel"});
}

TEST_F(Designer, WithoutQelvXmlSaveShowsTheErrorAndCallsNothing)
{
    Open();
    // Removing qelv.xml after opening makes the next save fail before any callback runs.
    ASSERT_TRUE(QFile::remove(Folder.File("qelv.xml")));
    Form->SaveDesign();
    EXPECT_TRUE(Saved.empty());
    ASSERT_EQ(Sink.BoxTexts().size(), 1);
    EXPECT_TRUE(Sink.LastBox()->Flags & MB_ICONERROR);
    Form->close();   // the failure again, no question, nothing saved
    EXPECT_EQ(Sink.BoxTexts().size(), 2);
    EXPECT_FALSE(Sink.BoxTexts().contains(QStringLiteral("是否保存修改?")));
    EXPECT_TRUE(Saved.empty());
}

TEST_F(Designer, DeleteKeyIsRefusedWithTheButtonHint)
{
    Open();
    Panel()->resize(600, 400);
    QWidget *edit = Place("EditBtn", QPoint(30, 30));
    // The surface's delete request is refused with a message, and the control stays visible.
    Panel()->Surface()->RequestDelete();
    EXPECT_EQ(Sink.BoxTexts(), QStringList{QStringLiteral("请使用[删除组件]按钮删除，不支持Del键")});
    EXPECT_EQ(Sink.LastBox()->Caption, QStringLiteral("无法操作"));
    EXPECT_FALSE(edit->isHidden());
}

TEST_F(Designer, EditingLeftInTheGridMovesTheFieldAndTheSavedXml)
{
    Open();
    Panel()->resize(600, 400);
    QWidget *edit = Place("EditBtn", QPoint(30, 30));
    Select(edit);
    EXPECT_TRUE(Form->Inspector1->EditItemText("Left", "150"));
    EXPECT_EQ(edit->x(), 150);
    // Text that is not a number is rejected, and the position stays 150.
    EXPECT_FALSE(Form->Inspector1->EditItemText("Left", "abc"));
    EXPECT_EQ(edit->x(), 150);
    EXPECT_EQ(Form->Inspector1->ItemDisplayText("Left"), "150");
    Form->SaveDesign();
    const TQELVXMLDocument document = NewXmlDocumentFromText(Saved.at(0).Xml);
    // The control is found under the page, which is the root's first child, and its Left child
    // holds the edited value.
    const QDomElement control = document.documentElement().firstChildElement().firstChildElement("TQELVEdit");
    EXPECT_EQ(control.firstChildElement("Left").attribute("VALUE"), "150");
}

TEST_F(Designer, GrabsWithATextFieldAndABarcodeSelected)
{
    Open();
    Form->resize(1280, 800);
    Panel()->resize(800, 500);
    QWidget *edit = Place("EditBtn", QPoint(40, 40));
    QWidget *barcode = Place("PQelv1dCodeBtn", QPoint(40, 160));
    // Screenshots go into the review folder; index 1 of the left tabs shows the property grid.
    const QString folder = ReviewFolder();
    Form->findChild<QTabWidget *>("LeftTabs")->setCurrentIndex(1);   // the property grid
    Select(edit);
    EXPECT_TRUE(Form->grab().save(folder + "designer-text-field.png"));
    Select(barcode);
    EXPECT_TRUE(Form->grab().save(folder + "designer-barcode.png"));
}
