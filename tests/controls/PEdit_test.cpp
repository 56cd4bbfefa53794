/*
 * Tests the text field's defaults, its design-object properties and the links through which one
 * field follows another's text. A follower links itself by writing the source's ID as DateLinkId
 * on its design object. A source that is a text field then lists the follower and pushes each text
 * change to it, while a source of another kind only records the follower through its design's
 * AddLinkedId. Relinking and destroying either side update these lists. Two small controls are
 * defined here: one with only a published Text, and a source of another kind whose design takes
 * followers.
 */
#include "ControlsFixture.h"

#include "PEditDesigned.h"
#include "PEditPrintData.h"
#include "PrintItem.h"

#include <QRegularExpression>
#include <QTest>

// A follower with a published Text but no TryNum: serving it fails and it keeps its text.
class TTextOnlyControl : public TQelvPrintableControl<QLineEdit> {
    Q_OBJECT
public:
    explicit TTextOnlyControl(QWidget *owner) : TQelvPrintableControl<QLineEdit>(owner) { RegisterDesignedControl(); }
    static void RegisterPublished()
    {
        using C = TTextOnlyControl;
        // The test calls this before making the control, so a source looking up the published Text
        // by name finds it.
        RegisterPublishedProperties(&staticMetaObject, {
            CharProperty<C>("Text", [](const C *c) { return c->text(); }, [](C *c, const QString &v) { c->setText(v); }),
        });
    }
protected:
    // Both factories return null, so this control has neither a design object nor print data.
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override { return nullptr; }
    std::unique_ptr<TQelvBasePrint> NewPrintData() override { return nullptr; }
};

// A source of another kind whose design object takes followers (as the date field's does).
class TEventSourceDesign : public TQelvBaseDesigned, public IQELVDesign, public IQELVEvent {
    Q_OBJECT
public:
    // Followers holds IDs in the order they were added; AddLinkedId appends one and RemoveLinkedId
    // removes every equal entry.
    QStringList Followers;
    QObject *GetDesignInstance() override { return this; }
    int GetTextStyle() override { return 0; }
    void GetName(QString &) override {}
    void GetHelpText(QString &) override {}
    void SetName(const QString &) override {}
    QObject *GetDesignObject() override { return this; }
    int AddLinkedId(const QString &id) override { Followers << id; return 0; }
    void RemoveLinkedId(const QString &id) override { Followers.removeAll(id); }
};

class TEventSourceControl : public TQelvPrintableControl<QWidget> {
    Q_OBJECT
public:
    explicit TEventSourceControl(QWidget *owner) : TQelvPrintableControl<QWidget>(owner) { RegisterDesignedControl(); }
    // GetDesign is called first so the design object exists before ExistingDesign is read and
    // cast.
    TEventSourceDesign *Design() { GetDesign(); return static_cast<TEventSourceDesign *>(ExistingDesign()); }
protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override { return std::make_unique<TEventSourceDesign>(); }
    std::unique_ptr<TQelvBasePrint> NewPrintData() override { return nullptr; }
};

using TextField = ControlsFixture;

TEST_F(TextField, SourceOfAnotherKindTakesTheFollowerButGivesNoLink)
{
    auto *a = Make<TQELVEdit>("TQELVEdit");
    auto *b = Make<TQELVEdit>("TQELVEdit");
    auto *other = new TEventSourceControl(Panel());
    b->EditDesign()->SetDateLinkId(a->GetID());
    ASSERT_EQ(b->Link, a);
    // Moving from a text field to another kind drops the old Link as well.
    b->EditDesign()->SetDateLinkId(other->GetID());
    // Relinking to the other kind hands b's ID to that source's design, takes it out of a's list,
    // clears Link, and leaves the published DateLinkId empty and QELVEditLink at CLNone.
    EXPECT_EQ(other->Design()->Followers, QStringList{b->GetID()});
    EXPECT_TRUE(a->Followers().isEmpty());
    EXPECT_EQ(b->Link, nullptr);
    EXPECT_EQ(GetPublishedValue(b->EditDesign(), "DateLinkId").toString(), QString());
    EXPECT_EQ(GetPublishedValue(b->EditDesign(), "QELVEditLink").toInt(), int(CLNone));
    // Destroying the follower takes its ID out of the source design's list as well.
    delete b;
    EXPECT_TRUE(other->Design()->Followers.isEmpty());
}

TEST_F(TextField, NewFieldStartsEmptyPrintableAndWithoutDesignObject)
{
    TQELVEdit edit(Panel());
    // A new field gets an ID of 32 upper-case hexadecimal characters.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(edit.GetID()).hasMatch());
    EXPECT_EQ(edit.Text(), QString());
    EXPECT_TRUE(edit.BoPrint);
    EXPECT_FALSE(edit.ReadOnly());
    EXPECT_EQ(edit.DisplayFormat(), dfNone);
    EXPECT_FALSE(edit.ShowButton());
    EXPECT_TRUE(bool(edit.OnChange));
    EXPECT_EQ(edit.Font.Size(), 9);
    // The design and print objects are made only on demand, so neither exists yet.
    EXPECT_EQ(edit.ExistingDesign(), nullptr);
    EXPECT_EQ(edit.ExistingPrintData(), nullptr);
    IQELVDesign *design = edit.GetDesign();
    // A second GetDesign returns the same object instead of making another.
    EXPECT_EQ(edit.GetDesign(), design);
    EXPECT_EQ(static_cast<IQELVDesign *>(Supports<IQELVTextDesign>(design)), design);
    for (const char *iid : {SID_IQELVHotKey, SID_IQELVBakcGroundColor, SID_IQELVExprFloatValue, SID_IQELVRunData,
                            SID_IQELVDBStore, SID_IQELVEvent, SID_IQELVDataBind, SID_IQELVFontDesign,
                            SID_IQELVDesign, SID_IQELVTextDesign})
        EXPECT_NE(design->QueryInterface(QString::fromLatin1(iid)), nullptr) << iid;
    // PaperIndex accepts the write but still reads back 0.
    EXPECT_TRUE(SetPublishedValue(&edit, "PaperIndex", 4));
    EXPECT_EQ(GetPublishedValue(&edit, "PaperIndex").toInt(), 0);
}

TEST_F(TextField, AreaFieldStartsLightBlueBoldAndLarge)
{
    auto *area = Make<TQelvAreaEdit>("TQelvAreaEdit");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->Color(), 16567990);
    EXPECT_TRUE(area->Font.HasStyle(fsBold));
    EXPECT_EQ(area->Font.Size(), 22);
    EXPECT_TRUE(area->ShowButton());
    EXPECT_EQ(area->LetterId, LI_Common);
    EXPECT_NE(dynamic_cast<TPAreaEditDesigned *>(area->ExistingDesign()), nullptr);
    EXPECT_EQ(Supports<IQELVTextDesign>(area->GetDesign())->GetFontSize(), 22);
    QString help;
    // The help text ends with the number at the end of the object name, here 3.
    area->setObjectName("QelvAreaEdit3");
    area->GetDesign()->GetHelpText(help);
    EXPECT_EQ(help, QStringLiteral("大头笔3"));
}

TEST_F(TextField, FollowersTakeTheTypedTextOrItsNumber)
{
    // Plain is what a follower without TryNum gets. Number is what a follower with TryNum gets:
    // the number found in the text when it holds exactly one, with the fraction's trailing zero
    // dropped (12.50 gives 12.5), and the text unchanged otherwise.
    static const struct {
        const char *Typed;
        const char *Plain;
        const char *Number;
    } Rows[] = {
        {"共10件", "共10件", "10"},
        {"12.50元", "12.50元", "12.5"},
        {"abc", "abc", "abc"},          // no digit: unchanged
        {"v1.2.3", "v1.2.3", "v1.2.3"}, // no number: unchanged
    };
    auto *a = Make<TQELVEdit>("TQELVEdit");
    auto *b = Make<TQELVEdit>("TQELVEdit");
    auto *c = Make<TQELVEdit>("TQELVEdit");
    b->EditDesign()->SetDateLinkId(a->GetID());
    c->EditDesign()->SetDateLinkId(a->GetID());
    c->TryNum = true;
    EXPECT_EQ(b->Link, a);
    // One follower makes the published link kind CLOne.
    EXPECT_EQ(GetPublishedValue(b->EditDesign(), "QELVEditLink").toInt(), int(CLOne));
    // Followers lists IDs in the order the links were made.
    EXPECT_EQ(a->Followers(), (QStringList{b->GetID(), c->GetID()}));
    for (const auto &row : Rows) {
        a->clear();
        a->setFocus();
        TypeText(a, QString::fromUtf8(row.Typed));
        EXPECT_EQ(a->Text(), QString::fromUtf8(row.Typed));
        EXPECT_EQ(b->Text(), QString::fromUtf8(row.Plain)) << row.Typed;
        EXPECT_EQ(c->Text(), QString::fromUtf8(row.Number)) << row.Typed;
    }
}

TEST_F(TextField, RelinkingAndDestroyingUpdateTheFollowerLists)
{
    auto *a = Make<TQELVEdit>("TQELVEdit");
    auto *b = Make<TQELVEdit>("TQELVEdit");
    auto *c = Make<TQELVEdit>("TQELVEdit");
    b->EditDesign()->SetDateLinkId(a->GetID());
    // Linking b to c takes it out of a's list, so b ends up in c's list only.
    b->EditDesign()->SetDateLinkId(c->GetID());
    EXPECT_TRUE(a->Followers().isEmpty());
    EXPECT_EQ(c->Followers(), QStringList{b->GetID()});
    EXPECT_EQ(b->EditDesign()->GetDateLinkId(), c->GetID());
    delete b;
    EXPECT_TRUE(c->Followers().isEmpty());

    // A source that is destroyed leaves no dangling link behind.
    auto *d = Make<TQELVEdit>("TQELVEdit");
    d->EditDesign()->SetDateLinkId(c->GetID());
    delete c;
    // Deleting the source clears the follower's DateLinkId, so it names no control that is gone.
    EXPECT_EQ(d->EditDesign()->GetDateLinkId(), QString());
}

TEST_F(TextField, LinksToSourcesThatAreNoTextFields)
{
    auto *edit = Make<TQELVEdit>("TQELVEdit");
    auto *label = Make<TQELVLabel>("TQELVLabel");
    auto *box = Make<TQELVComboBox>("TQELVComboBox");
    for (QWidget *source : {static_cast<QWidget *>(label), static_cast<QWidget *>(box)}) {
        auto *element = Supports<IQELVElment>(AsInterface(source));
        edit->EditDesign()->SetDateLinkId(element->GetID());
        // A label or combo box gives no Link and an empty DateLinkId, but DateLinkIdText keeps the
        // ID as written.
        EXPECT_EQ(edit->Link, nullptr);
        EXPECT_EQ(edit->EditDesign()->GetDateLinkId(), QString());
        EXPECT_EQ(edit->EditDesign()->DateLinkIdText(), element->GetID());
    }
    // An ID nobody carries yet: no link, the text kept, so a later write can make it.
    edit->EditDesign()->SetDateLinkId("NOBODY");
    EXPECT_EQ(edit->Link, nullptr);
    EXPECT_EQ(edit->EditDesign()->DateLinkIdText(), "NOBODY");
}

TEST_F(TextField, FollowerWithoutTryNumKeepsItsTextAndTheOthersAreServed)
{
    TTextOnlyControl::RegisterPublished();
    auto *a = Make<TQELVEdit>("TQELVEdit");
    auto *plain = new TTextOnlyControl(Panel());
    plain->setText("old");
    auto *b = Make<TQELVEdit>("TQELVEdit");
    a->AddFollower(plain->GetID());
    a->AddFollower(b->GetID());
    a->AddFollower(b->GetID().toLower());   // already there, case ignored
    EXPECT_EQ(a->Followers().size(), 2);
    // Serving plain fails and leaves its text, but that failure does not stop b from getting the
    // new text.
    a->SetText("new");
    EXPECT_EQ(plain->text(), "old");
    EXPECT_EQ(b->Text(), "new");
    a->RemoveFollower(b->GetID().toLower());   // removal compares exactly
    EXPECT_EQ(a->Followers().size(), 2);
}

TEST_F(TextField, DesignObjectPropertiesReachTheField)
{
    auto *edit = Make<TQELVEdit>("TQELVEdit");
    TPEditDesigned *design = edit->EditDesign();
    design->SetFontSize(2);
    EXPECT_EQ(design->GetFontSize(), 2);
    // The design reports the size 2 it was given, while the field's font becomes 3.
    EXPECT_EQ(edit->Font.Size(), 3);

    EXPECT_TRUE(SetPublishedValue(design, "BoOnlyNum", 1));
    EXPECT_EQ(edit->DisplayFormat(), dfInteger);
    SetPublishedValue(design, "BoOnlyNum", 0);
    // Clearing BoOnlyNum leaves the integer format; BoOnlyFloat changes it to dfCurrency, after
    // which BoOnlyNum reads 0 and the stored value type is svtInt64.
    EXPECT_EQ(edit->DisplayFormat(), dfInteger);
    SetPublishedValue(design, "BoOnlyFloat", 1);
    EXPECT_EQ(edit->DisplayFormat(), dfCurrency);
    EXPECT_EQ(GetPublishedValue(design, "BoOnlyNum").toInt(), 0);
    EXPECT_EQ(design->GetStoreValueType(), svtInt64);

    EXPECT_EQ(design->GetDbStoreFlag(), -1);
    // The design reports -1 where the field itself holds 0.
    EXPECT_EQ(edit->DbStoreFlag, 0);
    design->SetDbStoreFlag(0);
    EXPECT_FALSE(edit->ShowButton());
    design->SetDbStoreFlag(5);
    EXPECT_TRUE(edit->ShowButton());
    design->SetDbStoreFlag(92);
    EXPECT_TRUE(edit->ShowRightQuickConfig);
    EXPECT_EQ(GetPublishedValue(design, "DbStoreFlag").toInt(), 92);
    // Reading the published DbStoreFlag turns ShowRightQuickConfig off, so the check before the
    // read has to come first.
    EXPECT_FALSE(edit->ShowRightQuickConfig);

    design->SetBindSource("ignored");
    // A bind source written before any bind type is set reads back empty.
    EXPECT_EQ(design->GetBindSource(), QString());
    design->SetDbStoreFlag(8);
    design->SetBindType(2);
    EXPECT_FALSE(edit->ShowButton());
    design->SetDbStoreFlag(103);
    design->SetBindType(2);
    // With store flag 8 the bind type does not show the button; with 103 it does, and a bind
    // source written then is kept.
    EXPECT_TRUE(edit->ShowButton());
    design->SetBindSource("Excel");
    EXPECT_EQ(design->GetBindSource(), "Excel");
    EXPECT_EQ(edit->BindType, 2);

    edit->setObjectName("QELVEdit7");
    QString help;
    design->GetHelpText(help);
    EXPECT_EQ(help, QStringLiteral("通用文字编辑框7"));
    edit->SetText("keep?");
    SetPublishedValue(design, "ControlName", "QELVEdit8");
    EXPECT_EQ(edit->objectName(), "QELVEdit8");
    // Renaming through ControlName also clears the field's text.
    EXPECT_EQ(edit->Text(), QString());
}

TEST_F(TextField, FloatValueSetsTheTextWithoutTouchingFollowers)
{
    auto *edit = Make<TQELVEdit>("TQELVEdit");
    auto *follower = Make<TQELVEdit>("TQELVEdit");
    follower->EditDesign()->SetDateLinkId(edit->GetID());
    SetPublishedValue(edit->EditDesign(), "BoOnlyFloat2", 1);
    edit->EditDesign()->SetFloatValue(3.14159);
    // BoOnlyFloat2 formats with two decimals right-aligned in ten characters, so 3.14159 becomes
    // six spaces followed by 3.14.
    EXPECT_EQ(edit->Text(), QStringLiteral("      3.14"));
    // The follower stays empty, so a value set this way is not pushed to followers, and OnChange
    // is still set afterwards.
    EXPECT_EQ(follower->Text(), QString());
    EXPECT_TRUE(bool(edit->OnChange));
    EXPECT_TRUE(edit->EditDesign()->IsNumeric());
    edit->EditDesign()->SetDbStoreFlag(90);
    // Store flag 90 makes the numeric field refuse expressions.
    EXPECT_FALSE(edit->EditDesign()->AcceptsExpr());
}

TEST_F(TextField, StoredValuesFollowTheDisplayFormat)
{
    auto *edit = Make<TQELVEdit>("TQELVEdit");
    TPEditDesigned *design = edit->EditDesign();
    TDataStoreValue value;
    edit->SetText(QStringLiteral("张三"));
    design->GetStoreValue(value);
    EXPECT_EQ(value.ValueType, svtText);
    EXPECT_EQ(value.TextValue, QStringLiteral("张三"));
    SetPublishedValue(design, "BoOnlyNum", 1);
    // Clear drops the text read above, so the integer written and read next is checked without
    // leftovers.
    value.Clear();
    value.IntValue = 42;
    design->SetStoreValue(value);
    EXPECT_EQ(edit->Text(), "42");
    design->GetStoreValue(value);
    EXPECT_EQ(value.ValueType, svtInteger);
    EXPECT_EQ(value.IntValue, 42);
    // Under the integer format the value comes back as svtInteger with no text.
    EXPECT_TRUE(value.TextValue.isEmpty());
}

#include "PEdit_test.moc"
