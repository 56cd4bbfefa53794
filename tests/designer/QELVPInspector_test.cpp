/*
 * Tests the designer's property inspector. It covers date links and the check that refuses mutual
 * or chained links, the candidate list of a link property, enum properties shown and chosen by
 * caption, and item captions, colours and help text. LinkOf reads a control's DateLinkId and IdOf
 * reads its element ID, so a test compares the stored link with the target's ID.
 */
#include "DesignFixture.h"

#include "InspectorEnums.h"
#include "PropCaptions.h"
#include "PublishedProps.h"

using Inspector = DesignFixture;

namespace {
QString LinkOf(QWidget *control)
{
    return GetPublishedValue(DesignInstanceOf(control), "DateLinkId").toString();
}
QString IdOf(QWidget *control)
{
    return Supports<IQELVElment>(AsInterface(control))->GetID();
}
}  // namespace

TEST_F(Inspector, MutualAndChainedDateLinksAreRefusedNamingTheMemberThatPointsBack)
{
    Open();
    Panel()->resize(1000, 800);
    QWidget *a = Place("DateTimeBtn", QPoint(10, 10));
    QWidget *b = Place("DateTimeBtn", QPoint(10, 200));
    QWidget *c = Place("DateTimeBtn", QPoint(10, 400));

    Select(a);
    ASSERT_TRUE(Form->Inspector1->EditItemText("QELVDateEditLink", CaptionOf(b)));
    EXPECT_EQ(LinkOf(a), IdOf(b));
    Select(b);
    // Linking B to A would make A and B point at each other, so the edit fails and B's link stays
    // empty.
    EXPECT_FALSE(Form->Inspector1->EditItemText("QELVDateEditLink", CaptionOf(a)));
    // The message names A, the member that already points at B.
    const QString expected = QStringLiteral("错误:\r\n      [%1]已经被设置为关联组件\r\n      不能相互设置为关联组件").arg(CaptionOf(a));
    EXPECT_EQ(Sink.BoxTexts(), QStringList{expected});
    EXPECT_TRUE(Sink.LastBox()->Flags & MB_ICONERROR);
    EXPECT_TRUE(LinkOf(b).isEmpty());
    EXPECT_EQ(Form->Inspector1->ItemDisplayText("QELVDateEditLink"), NoLinkText());

    // C -> A -> B; B -> C would close the chain at A.
    Select(c);
    ASSERT_TRUE(Form->Inspector1->EditItemText("QELVDateEditLink", CaptionOf(a)));
    Select(b);
    EXPECT_FALSE(Form->Inspector1->EditItemText("QELVDateEditLink", CaptionOf(c)));
    // The second refusal adds one box, and its text again names A.
    EXPECT_EQ(Sink.BoxTexts().size(), 2);
    EXPECT_TRUE(Sink.BoxTexts().last().contains(CaptionOf(a)));

    Select(a);
    // Choosing the no-link text clears the stored link.
    EXPECT_TRUE(Form->Inspector1->EditItemText("QELVDateEditLink", NoLinkText()));
    EXPECT_TRUE(LinkOf(a).isEmpty());
    EXPECT_EQ(Form->Inspector1->ItemDisplayText("QELVDateEditLink"), NoLinkText());
}

TEST_F(Inspector, AnImportedLoopEndsTheWalkAndTheLinkIsSet)
{
    Open();
    Panel()->resize(1000, 800);
    QWidget *a = Place("DateTimeBtn", QPoint(10, 10));
    QWidget *b = Place("DateTimeBtn", QPoint(10, 200));
    QWidget *c = Place("DateTimeBtn", QPoint(10, 400));
    // The loop between A and B is set directly on the published values, bypassing the inspector's
    // check.
    SetPublishedValue(DesignInstanceOf(a), "DateLinkId", IdOf(b));
    SetPublishedValue(DesignInstanceOf(b), "DateLinkId", IdOf(a));
    Select(c);
    // The walk from A goes to B and back to A, then stops at the repeat without reaching C. The
    // link is therefore accepted with no message box.
    EXPECT_TRUE(Form->Inspector1->EditItemText("QELVDateEditLink", CaptionOf(a)));
    EXPECT_EQ(LinkOf(c), IdOf(a));
    EXPECT_TRUE(Sink.Requests.empty());
}

TEST_F(Inspector, CandidatesAreVisibleFieldsOfTheLinkedClassOtherThanTheEditedOne)
{
    Open();
    Panel()->resize(1000, 800);
    QWidget *edit1 = Place("EditBtn", QPoint(10, 10));
    QWidget *edit2 = Place("EditBtn", QPoint(10, 150));
    QWidget *edit3 = Place("EditBtn", QPoint(10, 300));
    Place("AreaBtn", QPoint(400, 10));
    Place("DateTimeBtn", QPoint(400, 300));
    edit3->hide();   // deleted
    Select(edit1);
    // After the no-link entry, only visible controls of the edited control's class appear: edit3
    // is hidden, edit1 is the one being edited, and the area and date controls are of other
    // classes.
    EXPECT_EQ(Form->Inspector1->ItemValueList("QELVEditLink"), QStringList({NoLinkText(), CaptionOf(edit2)}));
}

TEST_F(Inspector, CaptionTypesListAndStoreByCaption)
{
    Open();
    Panel()->resize(1000, 800);
    QWidget *date = Place("DateTimeBtn", QPoint(10, 10));
    QWidget *area = Place("AreaBtn", QPoint(10, 300));
    Select(date);
    EXPECT_EQ(Form->Inspector1->ItemValueList("QELVDateStyle"),
              QStringList({"中文数字风格", "中文大写风格", "英文数字风格", "英文字母风格", "中文小写风格"}));
    // The caption is what gets chosen, while the stored value is the enum name.
    EXPECT_TRUE(Form->Inspector1->EditItemText("QELVDateStyle", "英文字母风格"));
    const TPublishedProperty *style = FindPublishedProperty(DesignInstanceOf(date), "QELVDateStyle");
    EXPECT_EQ(PublishedValueText(DesignInstanceOf(date), *style), "DSENChar");
    EXPECT_EQ(Form->Inspector1->ItemDisplayText("QELVDateStyle"), "英文字母风格");
    EXPECT_FALSE(Form->Inspector1->EditItemText("QELVDateStyle", "DSCNNum"));   // a name is no caption

    Select(area);
    EXPECT_EQ(Form->Inspector1->ItemValueList("LetterId"), QStringList({"通用格式", "中通格式"}));
    EXPECT_TRUE(Form->Inspector1->EditItemText("LetterId", "中通格式"));
    const TPublishedProperty *letter = FindPublishedProperty(DesignInstanceOf(area), "LetterId");
    // The letter format is stored by its enum name as well.
    EXPECT_EQ(PublishedValueText(DesignInstanceOf(area), *letter), "LI_ZT");
}

TEST_F(Inspector, ItemsCarryCaptionsColoursAndHelp)
{
    Open();
    Panel()->resize(600, 400);
    Select(Place("EditBtn", QPoint(10, 10)));
    QTreeWidgetItem *left = Form->Inspector1->ItemOf("Left");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->text(0), GetPropCaption("Left"));
    // Left is expected in blue and AutoWrapble in red, and AutoWrapble is edited as a boolean.
    EXPECT_EQ(left->foreground(0).color(), QColor(0x24, 0x59, 0xB0));
    QTreeWidgetItem *wrap = Form->Inspector1->ItemOf("AutoWrapble");
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(wrap->foreground(0).color(), QColor(Qt::red));
    EXPECT_TRUE(Form->Inspector1->IsBooleanItem(wrap));
    // Making Left the current item shows its help text under the grid.
    Form->Inspector1->setCurrentItem(left);
    EXPECT_EQ(Form->PropertyHelpLbl->text(), GetPropHelp("Left"));
    // The first top-level item carries the selected control's caption.
    EXPECT_EQ(Form->Inspector1->topLevelItem(0)->text(0), CaptionOf(Form->SelectedControl));
}
