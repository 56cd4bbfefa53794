/*
 * Tests the settings XML built from the designer form: fixed keys in a set order come first, then
 * four binding keys for each visible control that supports binding. RootChildren parses the text
 * and returns, in document order, each root child's tag name with its VALUE attribute, so a test
 * compares order and values together.
 */
#include "DesignFixture.h"

#include "Base64.h"
#include "QELVXMLDocument.h"
#include "SettingsXml.h"

#include <QRadioButton>

namespace {

// One expected root child: its element name, its VALUE text, and the rule the row checks, which is
// printed on failure.
struct TKeyRow {
    const char *Element;
    QString Value;
    const char *Rule;
};

QList<std::pair<QString, QString>> RootChildren(const QString &xml)
{
    const TQELVXMLDocument document = NewXmlDocumentFromText(xml);
    QList<std::pair<QString, QString>> children;
    for (const QDomElement &child : ChildElements(document.documentElement()))
        children.append({child.tagName(), child.attribute("VALUE")});
    return children;
}

}  // namespace

using DesignSettingsXml = DesignFixture;

TEST_F(DesignSettingsXml, TwentyNineKeysInOrderAfterAChildlessRoot)
{
    Open();
    Form->XEdit1->setText("210.5");
    Form->XEdit2->setText("99");
    Form->XEdit3->setText("-10");
    Form->XEdit4->clear();
    Form->OffSetRd2->setChecked(true);
    Form->BoUserPrintSetting = true;
    Form->PrintXCount = 2;
    Form->PrintXWidth = 105;
    Form->PrintYCount = 3;
    Form->PrintYWidth = -1;
    Form->ExprStr = "[a]*2";
    Form->SetUseExpr(true);
    Form->Combine_CB_1 = "abc";
    Form->Combine_CB_2 = "x";
    Form->Combine_CA_3 = "mid";
    Form->Combine_sEdit_1 = "as Typed";
    Form->Combine_CB_Use3 = "yes";
    // A paper width of 0 is expected to fall back to the real width, 210.5.
    Form->PrintPaperWidth = 0;
    Form->PrintPaperHeight = 297.25;

    const TKeyRow rows[] = {
        {"REALWIDTH", "210.5", "real width as typed"},
        {"REALHEIGHT", "99", ""},
        {"PRINTLEFT", "-10", "a negative offset stays text"},
        {"PRINTTOP", "", "an empty offset is an empty value"},
        {"DOCTYPE", "-1", "the type list holds no items"},
        {"REALTYPE", "1", "millimetres"},
        {"BOUSERPRINTSETTING", "1", ""},
        {"PRINTXCOUNT", "2", ""},
        {"PRINTXWIDTH", "105", ""},
        {"PRINTYCOUNT", "3", ""},
        {"PRINTYWIDTH", "-1", ""},
        {"EXPRSTR", EncodeStringEx("[a]*2"), "the formula keeps its case, encoded"},
        {"BOEXPRSTR", "1", ""},
        {"EXPRVER", "1", ""},
        {"COMBINE_VER", "1.0", ""},
        {"COMBINE_CB_1", "ABC", "merge options upper-cased"},
        {"COMBINE_CB_2", "X", ""},
        {"COMBINE_CA_1", "", ""},
        {"COMBINE_CA_2", "", ""},
        {"COMBINE_CA_3", "MID", ""},
        {"COMBINE_CA_4", "", ""},
        {"COMBINE_CA_5", "", ""},
        {"COMBINE_SEDIT_1", "as Typed", "edit texts as typed"},
        {"COMBINE_SEDIT_2", "", ""},
        {"COMBINE_SEDIT_3", "", ""},
        {"COMBINE_CB_USE2", "", ""},
        {"COMBINE_CB_USE3", "YES", ""},
        {"PRINTPAPERWIDTH", "210.5", "0: the real width serves"},
        {"PRINTPAPERHEIGHT", "297.25", "the paper height in the pinned float form"},
    };
    // The expected rows show the rules: merge options are upper-cased, edit texts and the formula
    // keep their case, and the formula is stored encoded.
    const QString xml = Form->BuildSettingsXml();
    const auto children = RootChildren(xml);
    // 29 keys are expected when no control is placed; the binding test adds its four after these.
    ASSERT_EQ(children.size(), 29);
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(children.at(i).first, QString::fromLatin1(rows[i].Element)) << i;
        EXPECT_EQ(children.at(i).second, rows[i].Value) << rows[i].Element << " " << rows[i].Rule;
    }
    // Building twice must give identical text.
    EXPECT_EQ(Form->BuildSettingsXml(), xml);   // qelv.xml is read afresh each time
    // The lookup uses the mixed-case ExprStr while the element is EXPRSTR, so key lookup is
    // expected to ignore case.
    EXPECT_EQ(XmlGetValue(xml, "ExprStr", Form.get()), EncodeStringEx("[a]*2"));
}

TEST_F(DesignSettingsXml, FourBindingKeysPerVisibleBindableControl)
{
    Open();
    Panel()->resize(800, 600);
    QWidget *bound = Place("EditBtn", QPoint(20, 20));
    QWidget *hidden = Place("EditBtn", QPoint(20, 120));
    Place("PlineBtn", QPoint(300, 300));   // no binding
    auto *bind = Supports<IQELVDataBind>(Supports<IQELVElment>(AsInterface(bound))->GetDesign());
    ASSERT_NE(bind, nullptr);
    bind->SetBindType(2);
    bind->SetBindSource("src-1");
    bind->SetBindTable("Sheet1");
    bind->SetBindField("name");
    // A hidden control counts as deleted and adds no keys, and the line has no binding interface,
    // so only the first edit adds keys: 29 + 4 = 33.
    hidden->hide();

    const auto children = RootChildren(Form->BuildSettingsXml());
    ASSERT_EQ(children.size(), 33);
    // Key names are the upper-cased QELVDataBind_ prefix plus the control ID, followed by the
    // field suffix. Values are upper-cased too, so src-1 becomes SRC-1.
    const QString prefix = ("QELVDataBind_" + Supports<IQELVElment>(AsInterface(bound))->GetID()).toUpper();
    const QList<std::pair<QString, QString>> expected = {
        {prefix + "DATABINDTYPE", "2"},
        {prefix + "DATABINDNAME", "SRC-1"},
        {prefix + "DATABINDTABLE", "SHEET1"},
        {prefix + "DATABINDHELPNAME", "NAME"},
    };
    EXPECT_EQ(children.mid(29), expected);
}

