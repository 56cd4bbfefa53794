/*
 * Tests the check-box control: its default text and size, the interfaces its design offers, its
 * single tick print item, groups that behave as radio buttons, linked boxes, how the checked state
 * is stored as a boolean or as text, and a save and two-pass load of a template. DesignOf reaches
 * the concrete design object behind the design interface, so tests can set SaveAsText and
 * DbStoreText directly.
 */
#include "ControlsFixture.h"

#include "PCheckBox.h"
#include "PrintItem.h"
#include "PublishedProps.h"
#include "TemplateTwoPassLoad.h"

using CheckBoxControl = ControlsFixture;

namespace {
TPCheckBoxDesigned *DesignOf(TPCostomCheckBox *box)
{
    // The static_cast takes the design instance of a check box to be a TPCheckBoxDesigned; it is
    // used only on boxes made in these tests.
    return static_cast<TPCheckBoxDesigned *>(box->GetDesign()->GetDesignInstance());
}
} // namespace

TEST_F(CheckBoxControl, NewBoxAndItsTickItem)
{
    auto *box = Make<TQELVCheckBox>("TQELVCheckBox");
    ASSERT_NE(box, nullptr);
    // This position shows up in the print item's rectangle checked at the end.
    box->move(30, 40);
    // A box built straight on the panel shows the defaults: a one-space text and a 16 by 16 size.
    TQELVCheckBox plain(Panel());
    EXPECT_EQ(plain.text(), QStringLiteral(" "));
    EXPECT_EQ(plain.size(), QSize(16, 16));
    IQELVDesign *design = box->GetDesign();
    EXPECT_NE(Supports<IQELVTextDesign>(design), nullptr);
    EXPECT_NE(Supports<IQELVEvent>(design), nullptr);
    EXPECT_NE(Supports<IQELVDBStore>(design), nullptr);
    EXPECT_EQ(design->GetDesignObject(), design->GetDesignInstance());
    QString help;
    design->GetHelpText(help);
    EXPECT_TRUE(help.startsWith(QStringLiteral("选择框")));

    // This 900 is the rotation the checked item reports below.
    Supports<IQELVFontDesign>(design)->SetFontExtStyle(900);
    IQELVPrintData *print = box->GetPrintData();
    EXPECT_EQ(print->GetPrintItemCount(), 1);
    // When unchecked, the one item still exists but carries no data and no text.
    PrintItem unchecked = print->GetPrintItem(0);
    EXPECT_EQ(unchecked.Kind(), 0);
    EXPECT_EQ(unchecked.DataSize(), 0u);
    EXPECT_EQ(PrintItemText(unchecked), QString());
    box->setChecked(true);
    PrintItem checked = print->GetPrintItem(0);
    EXPECT_EQ(checked.Length(), 215);
    EXPECT_EQ(checked.DataSize(), 2u);
    EXPECT_EQ(PrintItemText(checked), QStringLiteral("√"));
    EXPECT_EQ(checked.Rotation(), 900);
    EXPECT_FALSE(checked.HasHAlign());
    EXPECT_EQ(checked.FontName(), QStringLiteral("MS Sans Serif"));
    // The rectangle starts at the 30, 40 corner from the move and spans 20 in each direction.
    EXPECT_EQ(checked.UnrotatedRect(), (TRect{30, 40, 50, 60}));
}

TEST_F(CheckBoxControl, GroupsLinksAndStoredValues)
{
    TQELVCheckBox a(Panel()), b(Panel()), c(Panel()), loner(Panel());
    // Boxes that share a nonzero CheckGroup act as radio buttons; loner stays in group 0.
    for (TQELVCheckBox *box : {&a, &b, &c})
        box->CheckGroup = 5;
    loner.setChecked(true);
    a.setChecked(true);
    EXPECT_TRUE(a.isChecked());
    c.setChecked(true);
    EXPECT_FALSE(a.isChecked()) << "a group acts as radio buttons";
    EXPECT_TRUE(c.isChecked());
    b.setChecked(true);
    EXPECT_TRUE(b.isChecked());
    EXPECT_FALSE(c.isChecked());
    EXPECT_TRUE(loner.isChecked()) << "group 0 is no group";

    // Links, answered as the designer counts them.
    TQELVCheckBox leader(Panel()), follower(Panel());
    IQELVEvent *event = Supports<IQELVEvent>(leader.GetDesign());
    // A new ID answers the index it lands at: follower takes 0, and loner later takes 1.
    EXPECT_EQ(event->AddLinkedId(follower.GetID()), 0);
    EXPECT_EQ(event->AddLinkedId(follower.GetID()), 1) << "an ID already there answers its index + 1";
    EXPECT_EQ(event->AddLinkedId(loner.GetID()), 1);
    event->RemoveLinkedId(loner.GetID());
    // Only one follower entry is left, so the repeated add changed nothing.
    EXPECT_EQ(leader.LinkedIds, QStringList{follower.GetID()});
    Supports<IQELVEvent>(follower.GetDesign())->AddLinkedId(leader.GetID());   // linked both ways
    leader.setChecked(true);
    EXPECT_TRUE(follower.isChecked());
    follower.setChecked(false);
    EXPECT_FALSE(leader.isChecked()) << "two boxes linked to each other settle";

    // Stored values: a table of (SaveAsText, checked) -> what is stored.
    struct Case {
        bool SaveAsText;
        bool Checked;
        int Type;
        bool CanStore;
    };
    // A checked box has something to store and an unchecked one has not; SaveAsText switches the
    // value type from boolean to text.
    for (const Case &k : {Case{false, true, svtBoolean, true}, Case{false, false, svtBoolean, false},
                          Case{true, true, svtText, true}, Case{true, false, svtText, false}}) {
        SCOPED_TRACE(testing::Message() << k.SaveAsText << k.Checked);
        TQELVCheckBox box(Panel());
        TPCheckBoxDesigned *design = DesignOf(&box);
        design->SaveAsText = k.SaveAsText;
        design->DbStoreText = QStringLiteral("是");
        box.setChecked(k.Checked);
        EXPECT_EQ(design->GetStoreValueType(), k.Type);
        EXPECT_EQ(design->CanStore(), k.CanStore);
        TDataStoreValue value;
        // IntValue is set to 7 first, so the 0 checked below shows that GetStoreValue resets it.
        value.IntValue = 7;
        design->GetStoreValue(value);
        EXPECT_EQ(value.ValueType, k.Type);
        EXPECT_EQ(value.IntValue, 0);
        if (k.SaveAsText) {
            // In text mode the stored text is DbStoreText whether the box is checked or not.
            EXPECT_EQ(value.TextValue, QStringLiteral("是"));
        } else {
            EXPECT_EQ(value.BoolValue, k.Checked);
        }
    }
    TQELVCheckBox reader(Panel());
    IQELVDBStore *store = Supports<IQELVDBStore>(reader.GetDesign());
    TDataStoreValue text;
    text.ValueType = svtText;
    text.TextValue = QStringLiteral("是");
    // The text "是" checks the reader, and a blank text unchecks it.
    store->SetStoreValue(text);
    EXPECT_TRUE(reader.isChecked());
    text.TextValue = QStringLiteral("  ");
    store->SetStoreValue(text);
    EXPECT_FALSE(reader.isChecked());
    TDataStoreValue flag;
    flag.ValueType = svtBoolean;
    flag.BoolValue = true;
    store->SetStoreValue(flag);
    EXPECT_TRUE(reader.isChecked());
    // A value typed as an integer leaves the box as it was, even with BoolValue false.
    flag.ValueType = svtInteger;
    flag.BoolValue = false;
    store->SetStoreValue(flag);
    EXPECT_TRUE(reader.isChecked()) << "other types are ignored";
}

TEST_F(CheckBoxControl, TemplateRoundTripInOrder)
{
    auto *box = Make<TQELVCheckBox>("TQELVCheckBox");
    ASSERT_NE(box, nullptr);
    QStringList names;
    for (const TPublishedProperty *property : PublishedProperties(box->GetDesign()->GetDesignInstance()))
        names << property->Name;
    EXPECT_EQ(names, (QStringList{"TextStyle", "FontName", "FontSize", "FontBold", "FontItalic", "FontUnderLine",
                                  "FontStrikeOut", "Top", "Left", "Height", "Width", "FontExtStyle", "ControlName",
                                  "ControlId", "FontColor", "LableCaption", "CheckGroup", "BoDefaultCheck", "SaveAsText",
                                  "DbStoreText", "DbStoreFlag"}));
    box->CheckGroup = 3;
    box->setChecked(true);
    DesignOf(box)->SaveAsText = true;
    DesignOf(box)->DbStoreText = QStringLiteral("是");
    const QString id = box->GetID();
    QObject owner;
    // The page is saved, dropped and read back in two passes, and the box is found again by the ID
    // kept from before.
    const QString saved = SaveTemplateXml(Page.get(), &owner);
    Page.reset();
    auto loaded = LoadTemplateInTwoPasses(saved, &Host, CreatePrintControl);
    ASSERT_TRUE(loaded);
    auto *again = dynamic_cast<TQELVCheckBox *>(FindControlById(id));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isChecked());
    EXPECT_EQ(again->CheckGroup, 3);
    EXPECT_EQ(DesignOf(again)->DbStoreText, QStringLiteral("是"));
    // Saving the loaded page gives the same XML, so a round trip loses and reorders nothing.
    EXPECT_EQ(SaveTemplateXml(loaded.get(), &owner), saved);
}
