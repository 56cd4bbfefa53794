/*
 * Google Test cases for the label and combo box controls, each built on the fixture's Panel() and
 * checked through its design and print-data interfaces. They cover a label's defaults and its
 * lazily created design object, the guarded ID registry, the one text print item and how published
 * design values change it, the appended clock text, the design's font-size rule and name checks,
 * and the hover look of a link label. A final case shows that a combo box prints only its current
 * text.
 */
#include "ControlsFixture.h"

#include "Colors.h"
#include "PrintItem.h"

#include <QApplication>
#include <QEnterEvent>

#include <QRegularExpression>

using LabelControl = ControlsFixture;

TEST_F(LabelControl, NewLabelFollowsThePattern)
{
    TQELVLabel label(Panel());
    EXPECT_EQ(label.Caption(), QStringLiteral("标签"));
    EXPECT_EQ(label.size(), QSize(120, 30));
    EXPECT_EQ(label.TextStyle(), 1);
    EXPECT_EQ(label.Font.Name(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(label.Font.Size(), 9);
    EXPECT_EQ(label.Font.Color(), 0);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(label.GetID()).hasMatch());
    // The generated ID is 32 upper-case hex digits and differs from the runtime key, so the two
    // must not be used for each other.
    EXPECT_NE(label.GetID(), label.GetRuntimeKey());
    // No design object exists until GetDesign is first called; after that the same pointer comes
    // back each time.
    EXPECT_EQ(label.ExistingDesign(), nullptr);
    IQELVDesign *design = label.GetDesign();
    ASSERT_NE(design, nullptr);
    EXPECT_EQ(label.GetDesign(), design);
    // GetPrintData hands back one object every time, so a print pointer taken early still shows
    // later changes.
    EXPECT_EQ(label.GetPrintData(), label.GetPrintData());
    EXPECT_EQ(FindControlById(label.GetID()), &label);
    // A label is no link source: it has no design object to ask.
    EXPECT_EQ(design->GetDesignObject(), nullptr);
    EXPECT_NE(Supports<IQELVFontDesign>(design), nullptr);
    EXPECT_EQ(Supports<IQELVDBStore>(design), nullptr);
}

TEST_F(LabelControl, IdWriteIsGuardedAndTheRegistryForgetsADestroyedLabel)
{
    auto *first = new TQELVLabel(Panel());
    TQELVLabel second(Panel());
    const QString firstId = first->GetID(), secondId = second.GetID();
    // Taking an ID that another live control holds is ignored, and the old ID stays.
    second.SetID(firstId);
    EXPECT_EQ(second.GetID(), secondId);
    second.SetID(secondId);
    EXPECT_EQ(second.GetID(), secondId);
    second.SetID(firstId.toLower());   // an exact comparison: another case is another ID
    EXPECT_EQ(second.GetID(), firstId.toLower());
    // Writing the published "ID" property goes through the same setter and succeeds for an ID not
    // in use.
    EXPECT_TRUE(SetPublishedValue(&second, "ID", "OWN-ID"));
    EXPECT_EQ(second.GetID(), "OWN-ID");
    // Deleting the control removes its ID from both registry lookups.
    delete first;
    EXPECT_EQ(FindControlById(firstId), nullptr);
    EXPECT_FALSE(ControlIdExists(firstId));
}

TEST_F(LabelControl, PrintsItsCaptionWithAlignmentAndRotation)
{
    TQELVLabel label(Panel());
    label.setGeometry(30, 40, 120, 30);
    // Text style 3 maps to right alignment on screen and to HAlign 3 in the print item.
    label.SetTextStyle(3);
    EXPECT_TRUE(label.alignment() & Qt::AlignRight);
    IQELVPrintData *print = label.GetPrintData();
    ASSERT_EQ(print->GetPrintItemCount(), 1);
    PrintItem item = print->GetPrintItem(0);
    ASSERT_FALSE(item.IsNull());
    EXPECT_EQ(PrintItemText(item), QStringLiteral("标签"));
    EXPECT_TRUE(item.HasHAlign());
    EXPECT_EQ(item.HAlign(), 3);
    EXPECT_TRUE(item.Rotatable());
    EXPECT_EQ(item.Kind(), pikText);
    // The rect holds left, top, right, bottom: geometry (30, 40, 120, 30) gives right 30+120 = 150
    // and bottom 40+30 = 70.
    EXPECT_EQ(item.UnrotatedRect(), (TRect{30, 40, 150, 70}));
    EXPECT_EQ(item.FontName(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(item.FontSize(), 9);

    // The print item is rebuilt on each read, so a design value set after GetPrintData still shows
    // up.
    SetPublishedValue(label.GetDesign()->GetDesignInstance(), "FontExtStyle", 900);
    EXPECT_EQ(print->GetPrintItem(0).Rotation(), 900);

    SetPublishedValue(label.GetDesign()->GetDesignInstance(), "BoPrintLabel", 0);
    EXPECT_EQ(print->GetPrintItemCount(), 0);
    // With BoPrintLabel off the count drops to 0, and asking for index 0 yields a null item.
    EXPECT_TRUE(print->GetPrintItem(0).IsNull());
}

TEST_F(LabelControl, AppendsThePushedForwardDateAndTime)
{
    // The clock is pinned one minute before midnight so an added offset has to carry into the next
    // date.
    SetProgramNowForTest([] { return QDateTime(QDate(2016, 3, 1), QTime(23, 59, 0)); });
    TQELVLabel label(Panel());
    label.BoAppendDate = true;
    label.BoAppendTime = true;
    label.AppendTimeSec = 90;
    // 23:59:00 plus 90 seconds is 00:00:30 on the next day, so the date part is taken from the
    // shifted time too.
    EXPECT_EQ(PrintItemText(label.GetPrintData()->GetPrintItem(0)), QStringLiteral("标签 2016-03-02 00:00:30"));
    // The random part stays below its bound.
    label.AppendTimeSec = 0;
    // A random bound of 2 allows an offset of 0 or 1 seconds, which gives the two texts accepted
    // below.
    label.RandAppendTimeSec = 2;
    const QString text = PrintItemText(label.GetPrintData()->GetPrintItem(0));
    EXPECT_TRUE(text == QStringLiteral("标签 2016-03-01 23:59:00") || text == QStringLiteral("标签 2016-03-01 23:59:01"))
        << text.toStdString();
}

TEST_F(LabelControl, DesignObjectKeepsTheFontRuleAndTheCaption)
{
    TQELVLabel label(Panel());
    auto *text = Supports<IQELVTextDesign>(label.GetDesign());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsTextDesign());
    // The design reports the size it was given (2), but the label's own font becomes 3.
    text->SetFontSize(2);
    EXPECT_EQ(text->GetFontSize(), 2);
    EXPECT_EQ(label.Font.Size(), 3);
    // A size of 0 comes back as 1, and the print item uses that same 1.
    text->SetFontSize(0);
    EXPECT_EQ(text->GetFontSize(), 1);
    EXPECT_EQ(label.GetPrintData()->GetPrintItem(0).FontSize(), 1);

    QObject *design = label.GetDesign()->GetDesignInstance();
    // ControlName renames the widget but leaves the caption as it was.
    EXPECT_TRUE(SetPublishedValue(design, "ControlName", "QELVLabel7"));
    EXPECT_EQ(label.objectName(), "QELVLabel7");
    EXPECT_EQ(label.Caption(), QStringLiteral("标签"));
    QString help;
    label.GetDesign()->GetHelpText(help);
    // The help text ends with the digits of the control name, here 7 from "QELVLabel7".
    EXPECT_EQ(help, QStringLiteral("文字标签控件7"));
    // A name that is no identifier, or one in use, is refused silently.
    TQELVLabel other(Panel());
    SetPublishedValue(other.GetDesign()->GetDesignInstance(), "ControlName", "7Label");
    EXPECT_EQ(other.objectName(), QString());
    // This name differs from the first label's only in case, so the in-use check ignores case.
    SetPublishedValue(other.GetDesign()->GetDesignInstance(), "ControlName", "qelvlabel7");
    EXPECT_EQ(other.objectName(), QString());
}

TEST_F(LabelControl, LinkLookFollowsTheMouseOutsideTheDesigner)
{
    TQELVLabel label(Panel());
    // The hover look only applies when IsLink is set.
    label.IsLink = true;
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &enter);
    EXPECT_EQ(label.Font.Color(), clBlue);
    EXPECT_TRUE(label.font().underline());
    QApplication::sendEvent(&label, &leave);
    EXPECT_EQ(label.Font.Color(), clBlack);
    EXPECT_FALSE(label.font().underline());
    // While the page is edited in the designer the label keeps its look.
    Panel()->SetActive(true);
    QApplication::sendEvent(&label, &enter);
    EXPECT_EQ(label.Font.Color(), clBlack);
}

using ComboBoxControl = ControlsFixture;

TEST_F(ComboBoxControl, PrintsTheChosenTextWithoutAlignmentOrRotation)
{
    // Make builds the control from its class name and returns null when the name is unknown.
    auto *box = Make<TQELVComboBox>("TQELVComboBox");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEditable());
    box->setGeometry(10, 20, 100, 24);
    IQELVPrintData *print = box->GetPrintData();
    ASSERT_EQ(print->GetPrintItemCount(), 1);
    // With no items the single print item still exists and its text is empty.
    EXPECT_EQ(PrintItemText(print->GetPrintItem(0)), QString());

    box->addItems({QStringLiteral("顺丰"), QStringLiteral("圆通")});
    box->setCurrentIndex(1);
    QObject *design = box->GetDesign()->GetDesignInstance();
    SetPublishedValue(design, "TextStyle", 3);
    SetPublishedValue(design, "FontExtStyle", 900);
    // TextStyle is stored on the design but, as the checks below show, has no effect on the
    // printed item.
    EXPECT_EQ(GetPublishedValue(design, "TextStyle").toInt(), 3);
    PrintItem item = print->GetPrintItem(0);
    EXPECT_EQ(PrintItemText(item), QStringLiteral("圆通"));
    EXPECT_FALSE(item.HasHAlign());
    EXPECT_EQ(item.HAlign(), 0);
    EXPECT_EQ(item.Rotation(), 0);
    EXPECT_FALSE(item.Rotatable());
    // Geometry (10, 20, 100, 24) gives right 110 and bottom 44.
    EXPECT_EQ(item.UnrotatedRect(), (TRect{10, 20, 110, 44}));
    QString help;
    box->GetDesign()->GetHelpText(help);
    EXPECT_TRUE(help.startsWith(QStringLiteral("列表框")));
    // A combo box design offers no IQELVEvent interface.
    EXPECT_EQ(Supports<IQELVEvent>(box->GetDesign()), nullptr);
}
