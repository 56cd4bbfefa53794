/*
 * Tests the run-settings panel of the operator-serial control. With a dictionary binding,
 * BuildRunSettings fills the caption and adds a radio group of the dictionary's entries, and
 * choosing an entry writes its data into the control's text. Without a binding it fills only the
 * caption. Rows are put into PP_DICTDIR and PP_DICTDETAIL before the control is made, so it finds
 * them when it builds the panel.
 */
#include "SerialDbFixture.h"
#include "ShownCaption.h"

#include <QRadioButton>

namespace {
using OpSerial = SerialDbFixture;

TEST_F(OpSerial, RadioChoiceShowsPrefixAndDictionaryData)
{
    // The title has spaces around it, and the group title checked below has none, so the title is
    // trimmed.
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDIR (ID, INNERID, TITLE, DIRTYPE) values (1, 'DIR1', ' 操作员 ', 29)"));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDETAIL (ID, INNERID, TITLE, DICTDATA, PYM, DIRID) "
                              "values (1, 'E1', '张三', 'A01', 'ZS', 'DIR1')"));
    auto *control = Make<TOpSerial>("TOpSerial");
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->Text().isEmpty());
    EXPECT_TRUE(control->ReadOnly());
    auto *design = dynamic_cast<POpSerial::TProductSerialDesigned *>(control->GetDesign());
    ASSERT_NE(design, nullptr);
    design->SetBindType(1);
    // The padded source still finds the directory whose INNERID is DIR1.
    design->SetBindSource(" DIR1 ");

    // The container sits two levels down; BuildRunSettings is given only the container, and the
    // next test shows it setting the grandparent's height.
    QWidget grandparent;
    QWidget parent(&grandparent);
    QWidget container(&parent);
    QString caption;
    Supports<IQelvSerialRunSetting>(control->GetDesign())->BuildRunSettings(&container, caption);
    EXPECT_TRUE(caption.startsWith(QStringLiteral("操作员")));
    auto *group = container.findChild<TOpRadioGroup *>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("操作员"));
    EXPECT_EQ(group->Items(), QStringList{QStringLiteral("张三")});
    EXPECT_TRUE(control->Text().isEmpty());   // empty until an entry is chosen
    group->SetItemIndex(0);
    // Choosing entry 0 writes its DICTDATA A01, padded on the left with zeros to six characters.
    EXPECT_EQ(control->Text(), QStringLiteral("000A01"));
    // With MaxOpidLen at 0 no zeros are added, so Choose gives the bare A01.
    design->MaxOpidLen = 0;
    design->Choose(group, 0);
    EXPECT_EQ(control->Text(), QStringLiteral("A01"));
}

TEST_F(OpSerial, NoDictionaryBindingGivesNoGroup)
{
    auto *control = Make<TOpSerial>("TOpSerial");
    auto *design = dynamic_cast<POpSerial::TProductSerialDesigned *>(control->GetDesign());
    design->SerialName = QStringLiteral("  工号 ");
    QWidget grandparent;
    QWidget parent(&grandparent);
    QWidget container(&parent);
    QString caption;
    design->BuildRunSettings(&container, caption);
    EXPECT_EQ(caption, QStringLiteral("  工号 "));
    EXPECT_EQ(container.findChild<TOpRadioGroup *>(), nullptr);
    // With no group added, the grandparent is given a height of 70.
    EXPECT_EQ(grandparent.height(), 70);
}
} // namespace

namespace {
// The dictionary's title and entries show in the run setting's group as written: an "&" in them is
// no shortcut mark.
TEST_F(OpSerial, AnAmpersandInTheDictionaryShowsAsWritten)
{
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDIR (ID, INNERID, TITLE, DIRTYPE) values (1, 'DIR1', 'R&D', 29)"));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDETAIL (ID, INNERID, TITLE, DICTDATA, PYM, DIRID) "
                              "values (1, 'E1', 'A&B', 'A01', 'AB', 'DIR1')"));
    auto *control = Make<TOpSerial>("TOpSerial");
    ASSERT_NE(control, nullptr);
    auto *design = dynamic_cast<POpSerial::TProductSerialDesigned *>(control->GetDesign());
    ASSERT_NE(design, nullptr);
    design->SetBindType(1);
    design->SetBindSource("DIR1");
    QWidget grandparent;
    QWidget parent(&grandparent);
    QWidget container(&parent);
    QString caption;
    Supports<IQelvSerialRunSetting>(control->GetDesign())->BuildRunSettings(&container, caption);
    auto *group = container.findChild<TOpRadioGroup *>();
    ASSERT_NE(group, nullptr);
    // ShownCaption gives the text as it would show, and the raw title is printed on failure so the
    // stored form of the ampersand can be seen.
    EXPECT_EQ(ShownCaption(group->title()), QStringLiteral("R&D")) << group->title().toStdString();
    EXPECT_FALSE(HasShortcutMark(group->title()));
    ASSERT_NE(group->Button(0), nullptr);
    EXPECT_EQ(ShownCaption(group->Button(0)->text()), QStringLiteral("A&B")) << group->Button(0)->text().toStdString();
    EXPECT_FALSE(HasShortcutMark(group->Button(0)->text()));
}
} // namespace
