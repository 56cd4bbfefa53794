/*
 * Saves controls from a page as template XML and loads that text on a fresh page. The first test
 * checks the saved element order and TYPE attributes, the values read back, and links between
 * controls rebuilt from their IDs. The helpers turn a control's element into rows of tag name and
 * TYPE so lists compare in order. The second test gives a control a blank ID and checks that two
 * rounds of loading and saving leave its link property at the no-link value.
 */
#include "ControlsFixture.h"

#include "PEditDesigned.h"
#include "QELVXMLDocument.h"
#include "TemplateTwoPassLoad.h"

namespace {
// One property element of a saved control: its tag and its TYPE attribute, empty when the element
// has none.
struct TElementRow {
    QString Name;
    QString Type;
};

// Rows keep document order, so comparing names also checks saving order.
QList<TElementRow> PropertyElements(const QDomElement &control)
{
    QList<TElementRow> rows;
    for (const QDomElement &child : ChildElements(control))
        rows.append({child.tagName(), child.attribute("TYPE")});
    return rows;
}

QStringList Names(const QList<TElementRow> &rows)
{
    QStringList names;
    for (const TElementRow &row : rows)
        names << row.Name;
    return names;
}

// Returns the TYPE of the first row with that name, or an empty string when no row has it, which
// then fails the caller's comparison.
QString TypeOf(const QList<TElementRow> &rows, const QString &name)
{
    for (const TElementRow &row : rows)
        if (row.Name == name)
            return row.Type;
    return QString();
}

// Expected element names in saved order; the area edit's list is the edit list plus three names of
// its own.
const QStringList EditNames = {
    "TextStyle", "FontName", "FontSize", "FontBold", "FontItalic", "FontUnderLine", "FontStrikeOut", "Left", "Top",
    "Width", "Height", "FontExtStyle", "Expr", "ControlName", "ControlId", "FontColor", "QELVEditLink", "DateLinkId",
    "MaxCharLen", "BoOnlyNum", "BoOnlyFloat", "BoOnlyFloat2", "BoMinValue", "MinValue", "BoMaxValue", "MaxValue",
    "AutoWrapble", "EnWrapble", "LineSapce", "AutoWrapblePrintYOffSet", "SecLinePrintXOffSet", "ReadOnly", "TryNum",
    "BoPrint", "BoUpperCase", "BoLowerCase", "DbStoreFlag", "StarStr", "EndStr", "BindDirItemid",
    "ShowRightQuickConfig", "BakcGroundColor", "GridBoWheel", "HotKeyIndex"};
const QStringList LabelNames = {
    "TextStyle", "FontName", "FontSize", "FontBold", "FontItalic", "FontUnderLine", "FontStrikeOut", "Top", "Left",
    "Height", "Width", "FontExtStyle", "ControlName", "ControlId", "FontColor", "LableCaption", "BoPrintLabel",
    "BoAppendDate", "BoAppendTime", "AppendTimeSec", "RandAppendTimeSec", "DbStoreFlag"};
const QStringList ComboNames = {
    "TextStyle", "FontName", "FontSize", "FontBold", "FontItalic", "FontUnderLine", "FontStrikeOut", "Top", "Left",
    "Height", "Width", "FontExtStyle", "ControlName", "ControlId", "FontColor"};
} // namespace

using TemplateRoundTrip = ControlsFixture;

TEST_F(TemplateRoundTrip, FourKindsSaveInOrderAndReloadWithValuesAndLinks)
{
    auto *source = Make<TQELVEdit>("TQELVEdit");
    source->setObjectName("QELVEdit1");
    source->setGeometry(10, 20, 150, 22);
    TPEditDesigned *sourceDesign = source->EditDesign();
    sourceDesign->SetFontSize(12);
    sourceDesign->SetFontBold(true);
    sourceDesign->SetFontColor(255);
    // Brackets, angle brackets, an ampersand and a double quote are characters XML must escape, so
    // the reload checks they come back unchanged.
    sourceDesign->Expr = QStringLiteral("[单价]*<2>&\"");
    SetPublishedValue(sourceDesign, "BoOnlyFloat2", 1);
    // 0.1 + 0.2 has no short decimal form, so reading it back checks the saved text keeps the
    // double within the few units EXPECT_DOUBLE_EQ allows.
    SetPublishedValue(sourceDesign, "MinValue", 0.1 + 0.2);
    SetPublishedValue(sourceDesign, "BoMinValue", 1);
    SetPublishedValue(sourceDesign, "StarStr", QStringLiteral("￥"));
    sourceDesign->SetDbStoreFlag(7);
    sourceDesign->HotKeyIndex = 3;
    auto *follower = Make<TQELVEdit>("TQELVEdit");
    follower->setObjectName("QELVEdit2");
    follower->AutoWrapble = true;
    follower->TryNum = true;
    follower->PrintXOffSet = -20;
    // The follower names the source by the source's ID, saved as the CHAR element DateLinkId and
    // resolved again after loading.
    follower->EditDesign()->SetDateLinkId(source->GetID());
    auto *area = Make<TQelvAreaEdit>("TQelvAreaEdit");
    area->setObjectName("QelvAreaEdit1");
    area->ShowTown = true;
    area->LetterId = LI_ZT;
    auto *label = Make<TQELVLabel>("TQELVLabel");
    label->setObjectName("QELVLabel1");
    label->SetCaption(QStringLiteral("寄件人"));
    label->SetTextStyle(3);
    label->BoAppendDate = true;
    label->AppendTimeSec = 90;
    auto *box = Make<TQELVComboBox>("TQELVComboBox");
    box->setObjectName("QELVComboBox1");
    box->setGeometry(200, 300, 80, 24);
    box->GetDesign();

    // The IDs are taken now because Page.reset destroys every control here, and the reloaded
    // copies are found only by these IDs.
    const QString sourceId = source->GetID(), followerId = follower->GetID(), areaId = area->GetID(),
                  labelId = label->GetID(), boxId = box->GetID();
    const QString xml = SaveTemplateXml(Page.get(), nullptr);

    // Element names and kinds in the published order.
    const TQELVXMLDocument document = NewXmlDocumentFromText(xml);
    const QDomElement pageElement = document.documentElement().firstChildElement();
    QMap<QString, QList<TElementRow>> byId;
    QStringList classes;
    for (const QDomElement &control : ChildElements(pageElement)) {
        if (control.attribute("TYPE") != "CLASS")
            continue;
        classes << control.tagName();
        // Keyed by ID, since two controls share the tag TQELVEdit.
        byId.insert(ReadElementControlId(control), PropertyElements(control));
    }
    EXPECT_EQ(classes, (QStringList{"TQELVEdit", "TQELVEdit", "TQelvAreaEdit", "TQELVLabel", "TQELVComboBox"}));
    EXPECT_EQ(Names(byId[sourceId]), EditNames);
    EXPECT_EQ(Names(byId[areaId]), (EditNames + QStringList{"ShowParaName", "ShowTown", "LetterId"}));
    EXPECT_EQ(Names(byId[labelId]), LabelNames);
    EXPECT_EQ(Names(byId[boxId]), ComboNames);
    static const std::pair<const char *, const char *> Kinds[] = {
        {"FontName", "CHAR"}, {"FontBold", "ENUM"}, {"FontColor", "NUM"}, {"QELVEditLink", "ENUM"},
        {"MinValue", "FLOAT"}, {"MaxValue", "FLOAT"}, {"BakcGroundColor", "NUM"}, {"DateLinkId", "CHAR"},
    };
    // Each listed property must be saved with the TYPE in the table, for example FontColor as NUM
    // and MinValue as FLOAT.
    for (const auto &[name, type] : Kinds)
        EXPECT_EQ(TypeOf(byId[sourceId], name), type) << name;
    EXPECT_EQ(TypeOf(byId[areaId], "LetterId"), "ENUM");

    // Reload on a fresh page: values and the link come back by ID.
    Page.reset();
    // With the page gone, the designer list must be empty or hold only null entries, so no control
    // of the first page is left in it.
    ASSERT_TRUE(DesignerControlList.isEmpty() || DesignerControlList.count(nullptr) == DesignerControlList.size());
    LastAppliedPropertyIndex = -1;
    std::unique_ptr<TEditPanels> loaded = LoadTemplateInTwoPasses(xml, &Host, CreatePrintControl);
    ASSERT_NE(loaded, nullptr);
    auto *source2 = dynamic_cast<TQELVEdit *>(FindControlById(sourceId));
    auto *follower2 = dynamic_cast<TQELVEdit *>(FindControlById(followerId));
    auto *area2 = dynamic_cast<TQelvAreaEdit *>(FindControlById(areaId));
    auto *label2 = dynamic_cast<TQELVLabel *>(FindControlById(labelId));
    auto *box2 = dynamic_cast<TQELVComboBox *>(FindControlById(boxId));
    ASSERT_TRUE(source2 && follower2 && area2 && label2 && box2);
    EXPECT_EQ(source2->geometry(), QRect(10, 20, 150, 22));
    EXPECT_EQ(source2->EditDesign()->GetFontSize(), 12);
    EXPECT_TRUE(source2->Font.HasStyle(fsBold));
    EXPECT_EQ(source2->Font.Color(), 255);
    EXPECT_EQ(source2->EditDesign()->Expr, QStringLiteral("[单价]*<2>&\""));
    EXPECT_EQ(source2->DisplayFormat(), dfDecimal);
    EXPECT_DOUBLE_EQ(source2->MinValue(), 0.1 + 0.2);
    EXPECT_TRUE(source2->HasMinValue());
    EXPECT_EQ(source2->StarStr, QStringLiteral("￥"));
    EXPECT_EQ(source2->EditDesign()->GetDbStoreFlag(), 7);
    EXPECT_TRUE(source2->ShowButton());
    EXPECT_EQ(source2->EditDesign()->HotKeyIndex, 3);
    // The link is rebuilt both ways: the follower points at the source and the source lists the
    // follower's ID.
    EXPECT_EQ(follower2->Link, source2);
    EXPECT_EQ(source2->Followers(), QStringList{followerId});
    EXPECT_TRUE(follower2->AutoWrapble);
    EXPECT_TRUE(follower2->TryNum);
    EXPECT_EQ(follower2->PrintXOffSet, -20);
    EXPECT_TRUE(area2->ShowTown);
    EXPECT_EQ(area2->LetterId, LI_ZT);
    EXPECT_EQ(area2->EditDesign()->GetFontSize(), 22);
    EXPECT_EQ(label2->Caption(), QStringLiteral("寄件人"));
    EXPECT_EQ(label2->TextStyle(), 3);
    EXPECT_TRUE(label2->BoAppendDate);
    EXPECT_EQ(label2->AppendTimeSec, 90);
    EXPECT_EQ(box2->geometry(), QRect(200, 300, 80, 24));

    // Typing into the reloaded source reaches the reloaded follower.
    source2->SetText(QStringLiteral("共3件"));
    // The follower, saved with TryNum set, is expected to keep only the digit: 共3件 gives 3.
    EXPECT_EQ(follower2->Text(), "3");
}

// A control saved without an ID opens again without a link, however often it is saved and opened:
// a blank ID names no control, not the control that carries it.
TEST_F(TemplateRoundTrip, ABlankControlIdLinksToNothing)
{
    // Each row names a class, its link property and the enum text that property shows when it
    // links to nothing.
    static const struct {
        const char *Class;
        const char *Link;
        const char *None;
    } Rows[] = {
        {"TQELVEdit", "QELVEditLink", "CLNone"},
        {"TQELVDateEdit", "QELVDateEditLink", "DENone"},
    };
    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Class);
        QWidget *control = CreatePrintControl(row.Class, Panel());
        ASSERT_TRUE(SetPublishedValue(DesignInstanceOf(control), "ControlId", QString()));
        ASSERT_EQ(dynamic_cast<IQELVElment *>(control)->GetID(), QString());
        // Neither an empty ID nor one of spaces finds a control, not even the one just blanked.
        EXPECT_EQ(FindControlById(QString()), nullptr);
        EXPECT_EQ(FindControlById("  "), nullptr);
        QString xml = SaveTemplateXml(Page.get(), nullptr);
        // Each round loads the text the previous round saved and saves again, so a blank ID must
        // stay unlinked after being written twice.
        for (int round = 1; round <= 2; ++round) {
            Page.reset();
            DesignerControlList.clear();
            LastAppliedPropertyIndex = -1;
            Page = LoadTemplateInTwoPasses(xml, &Host, CreatePrintControl);
            ASSERT_NE(Page, nullptr);
            ASSERT_EQ(DesignerControlList.size(), 1);
            QObject *design = DesignInstanceOf(DesignerControlList.constFirst());
            // The link property is read back as its display text and must be the no-link value in
            // both rounds.
            EXPECT_EQ(PublishedValueText(design, *FindPublishedProperty(design, row.Link)), row.None) << "opened " << round;
            xml = SaveTemplateXml(Page.get(), nullptr);
        }
        // A fresh empty page replaces the loaded one so the next row saves only its own control.
        Page.reset();
        DesignerControlList.clear();
        Page = std::make_unique<TEditPanels>(0, &Host);
    }
}
