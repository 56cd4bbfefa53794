#include "Base64.h"
#include "CodePage.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "QELVXMLDocument.h"
#include "SettingsXml.h"
#include "TemplateStandIns.h"
#include "TemplateTwoPassLoad.h"
#include "TemplateXml.h"
#include "TestSupport.h"

#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <random>
#include <time.h>

// Records the order in which its twelve CHAR properties are set.
class TRecordingTarget : public QObject {
    Q_OBJECT
public:
    QList<int> Applied;
    static void Register()
    {
        QList<TPublishedProperty> list;
        for (int i = 0; i < 12; ++i)
            list.append(CharProperty<TRecordingTarget>(QStringLiteral("P%1").arg(i), [](const TRecordingTarget *) { return QString(); },
                                                       [i](TRecordingTarget *t, const QString &) { t->Applied.append(i); }));
        RegisterPublishedProperties(&staticMetaObject, list);
    }
};

namespace {

const char StartText[] = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n"
                         "<Root ver=\"1.0\" MakeType=\"Stand\" ID=\"6F1237732036ACF51FFC109352E0073D\">\r\n</Root>\r\n";

// One element as an outside reader sees it: name and attributes in their written order.
struct TReadElement {
    QString Name;
    QStringList Attributes;   // "NAME=value"
    bool operator==(const TReadElement &) const = default;
};

QList<TReadElement> ReadElements(const QString &text)
{
    QList<TReadElement> elements;
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        TReadElement element{reader.name().toString(), {}};
        for (const QXmlStreamAttribute &attribute : reader.attributes())
            element.Attributes.append(attribute.name().toString() + '=' + attribute.value().toString());
        elements.append(element);
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return elements;
}

TReadElement Prop(const QString &name, const QString &value, const QString &type)
{
    return {name, {"VALUE=" + value, "TYPE=" + type}};
}

class TemplateXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(ShippedFile("qelv.xml"), Folder.File("qelv.xml")));
        TStandInEditDesign::Register();
        TRecordingTarget::Register();
        DesignerOpen = true;
        LastAppliedPropertyIndex = -1;
    }
    void TearDown() override
    {
        DesignerOpen = false;
        DesignerControlList.clear();
    }

    // A page with a linked text field, the shape it links to and a hidden field.
    std::unique_ptr<TEditPanels> BuildPage()
    {
        auto page = std::make_unique<TEditPanels>(0, &Host);
        page->Title = QStringLiteral("模板一");
        page->DBID = "DB7";
        page->PaperIndex = 3;
        page->BoLinkPrice = true;
        page->LinkPriceId = 7;
        page->DefaultPrinter = QStringLiteral("打印机");
        auto *edit = new TStandInEdit(page->DesignPanel);
        edit->setObjectName("StandInEdit1");
        edit->Design->ControlId = "ID-A";
        edit->Design->Caption = QStringLiteral("收件人 <&\"> 地址");
        edit->Design->Transparent = true;
        edit->Design->FontColor = WindowTextColor;
        edit->Design->Alignment = 2;
        edit->Design->LineSpace = 0.1 + 0.2;
        edit->Design->LinkedId = "ID-B";
        auto *shape = new TStandInShape(page->DesignPanel);
        shape->Design->ControlId = "ID-B";
        shape->Design->FullFill = true;
        shape->Design->PenColor = 255;
        auto *hidden = new TStandInEdit(page->DesignPanel);
        hidden->setObjectName("StandInEdit2");
        hidden->Design->ControlId = "ID-HIDDEN";
        hidden->hide();
        return page;
    }

    TTempProgramFolder Folder;
    TJvDesignScrollBox Host;
    QObject Owner;
};

TEST_F(TemplateXml, InstalledStartDocumentIsTheStartText)
{
    QFile file(ShippedFile("qelv.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(StartText));
}

TEST_F(TemplateXml, SaveWritesElementsAndAttributesInOrder)
{
    auto page = BuildPage();
    const QString text = SaveTemplateXml(page.get(), &Owner);

    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<Root ver=\"1.0\" MakeType=\"Stand\" "
                                "ID=\"6F1237732036ACF51FFC109352E0073D\">\r\n"));
    EXPECT_TRUE(text.endsWith("</Root>\r\n"));
    EXPECT_EQ(text.count('\n'), text.count("\r\n")) << "every line ends with CR LF";

    const QList<TReadElement> expected = {
        {"Root", {"ver=1.0", "MakeType=Stand", "ID=6F1237732036ACF51FFC109352E0073D"}},
        {"TEditPanels", {"TYPE=CLASS"}},
        {"TStandInEdit", {"TYPE=CLASS"}},
        Prop("ControlId", "ID-A", "CHAR"),
        Prop("ControlName", "StandInEdit1", "CHAR"),
        Prop("Caption", QStringLiteral("收件人 <&\"> 地址"), "CHAR"),
        Prop("Transparent", "True", "ENUM"),
        Prop("FontColor", "-16777208", "NUM"),          // a system colour is negative
        Prop("Alignment", "taCenter", "ENUM"),
        Prop("LineSpace", "0.3", "FLOAT"),              // 15 significant digits, "."
        Prop("LinkedId", "ID-B", "CHAR"),
        {"TStandInShape", {"TYPE=CLASS"}},
        Prop("ControlId", "ID-B", "CHAR"),              // the base class's property first
        Prop("FullFill", "True", "ENUM"),
        Prop("PenColor", "255", "NUM"),
        Prop("PenWidthMm", "0.25", "FLOAT"),
        // the hidden field is not written; then the page's inherited and own properties
        Prop("Name", "", "CHAR"),
        Prop("Tag", "0", "NUM"),
        Prop("AlignWithMargins", "False", "ENUM"),
        Prop("Left", "0", "NUM"),
        Prop("Top", "0", "NUM"),
        Prop("Width", "0", "NUM"),
        Prop("Height", "0", "NUM"),
        Prop("Cursor", "0", "NUM"),
        Prop("Hint", "", "CHAR"),
        Prop("HelpType", "htContext", "ENUM"),
        Prop("HelpKeyword", "", "CHAR"),
        Prop("HelpContext", "0", "NUM"),
        Prop("ParentCustomHint", "True", "ENUM"),
        Prop("Title", QStringLiteral("模板一"), "CHAR"),
        Prop("ImageData", "", "CHAR"),
        Prop("DBID", "DB7", "CHAR"),
        Prop("PaperIndex", "3", "NUM"),
        Prop("Base64DefaultPrint", EncodeStringEx(QStringLiteral("打印机")), "CHAR"),
        Prop("BoUseDocDefaultPrint", "False", "ENUM"),
        Prop("BoLinkPrice", "True", "ENUM"),
        Prop("LinkPriceId", "7", "NUM"),
        Prop("BoExcelAddrParser", "False", "ENUM"),
        Prop("AutoSpaceLine", "False", "ENUM"),
    };
    const QList<TReadElement> read = ReadElements(text);
    ASSERT_EQ(read.size(), expected.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].Name, expected[i].Name) << i;
        EXPECT_EQ(read[i].Attributes, expected[i].Attributes) << read[i].Name.toStdString();
    }

    // An outside reader accepts the text as the GBK bytes its declaration announces.
    const QString path = Folder.File("template.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ToCodePage(text));
    file.close();
    QByteArray output;
    EXPECT_EQ(RunProgram("xmllint", {"--noout", path}, {}, &output), 0) << output.toStdString();
}

TEST_F(TemplateXml, LoadInTwoPassesAndSaveAgainGivesTheSameText)
{
    QString first;
    {
        auto page = BuildPage();
        first = SaveTemplateXml(page.get(), &Owner);
    }
    EXPECT_TRUE(DesignerControlList.isEmpty()) << "the controls left the list with their page";

    LastAppliedPropertyIndex = 5;   // whatever an earlier load left behind
    auto page = LoadTemplateInTwoPasses(first, &Host, CreateStandIn);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Title, QStringLiteral("模板一"));
    EXPECT_EQ(page->DefaultPrinter, QStringLiteral("打印机"));
    EXPECT_TRUE(page->BoLinkPrice);
    ASSERT_EQ(DesignerControlList.size(), 2);
    auto *edit = dynamic_cast<TStandInEdit *>(DesignerControlList[0].data());
    auto *shape = dynamic_cast<TStandInShape *>(DesignerControlList[1].data());
    ASSERT_TRUE(edit && shape);
    EXPECT_EQ(edit->Design->LinkedControl, shape) << "the link to a later control resolves in the second pass";
    EXPECT_EQ(edit->Design->Caption, QStringLiteral("收件人 <&\"> 地址"));
    EXPECT_EQ(edit->Design->FontColor, WindowTextColor);
    EXPECT_DOUBLE_EQ(edit->Design->LineSpace, 0.3);
    EXPECT_EQ(edit->Design->Alignment, 2);
    EXPECT_TRUE(shape->Design->FullFill);

    EXPECT_EQ(SaveTemplateXml(page.get(), &Owner), first);
}

// One property element applied to a fresh text-field design object.
struct TApplyRow {
    const char *Element;
    bool WithControlId;
    const char *Property;
    QVariant Expected;
    const char *Rule;
};

TEST_F(TemplateXml, LoadTemplatePropsAppliesOnlyWhatItCanRead)
{
    static const TApplyRow Rows[] = {
        {"<Transparent VALUE=\"True\" TYPE=\"ENUM\"/>", false, "Transparent", 1, "Boolean by name"},
        {"<Transparent VALUE=\"true\" TYPE=\"ENUM\"/>", false, "Transparent", 0, "lower case is no value name"},
        {"<transparent VALUE=\"True\" TYPE=\"ENUM\"/>", false, "Transparent", 1, "property names ignore case"},
        {"<FontColor VALUE=\"-2147483643\" TYPE=\"NUM\"/>", false, "FontColor", -2147483643LL, "negative colour"},
        {"<FontColor VALUE=\"12x\" TYPE=\"NUM\"/>", false, "FontColor", 0LL, "no number: unchanged"},
        {"<LineSpace VALUE=\"2.25\" TYPE=\"FLOAT\"/>", false, "LineSpace", 2.25, "float with ."},
        {"<LineSpace VALUE=\"2,25\" TYPE=\"FLOAT\"/>", false, "LineSpace", 1.5, "a comma is no separator"},
        {"<Alignment VALUE=\"taRightJustify\" TYPE=\"ENUM\"/>", false, "Alignment", 1, "enumeration by name"},
        {"<Alignment VALUE=\"taMiddle\" TYPE=\"ENUM\"/>", false, "Alignment", 0, "unknown value name"},
        {"<Caption VALUE=\"x\" TYPE=\"CLASS\"/>", false, "Caption", QStringLiteral("文本"), "CLASS is never a property"},
        {"<Caption VALUE=\"x\" TYPE=\"NUM\"/>", false, "Caption", QStringLiteral("文本"), "TYPE must be the kind"},
        {"<CAPTION VALUE=\"大写\" TYPE=\"CHAR\"/>", false, "Caption", QStringLiteral("大写"), "upper-case name (added by XmlSetElementProp)"},
        {"<CONTROLID VALUE=\"X1\" TYPE=\"CHAR\"/>", false, "ControlId", QString(), "ControlId skipped without the flag"},
        {"<controlid VALUE=\"X1\" TYPE=\"CHAR\"/>", true, "ControlId", QStringLiteral("X1"), "applied with the flag"},
        {"<BoRoatePrint VALUE=\"True\" TYPE=\"ENUM\"/>", false, "Transparent", 0, "no such property: ignored"},
        {"<ControlName VALUE=\"taken\" TYPE=\"CHAR\"/>", false, "ControlName", QString(), "a setter that refuses: unchanged"},
        {"<ControlName VALUE=\"Free\" TYPE=\"CHAR\"/>", false, "ControlName", QStringLiteral("Free"), "a setter that accepts"},
    };
    TStandInEdit other;
    other.setObjectName("Taken");
    for (const TApplyRow &row : Rows) {
        TStandInEdit control;
        LastAppliedPropertyIndex = -1;
        const TQELVXMLDocument document =
            NewXmlDocumentFromText(QStringLiteral("<TStandInEdit TYPE=\"CLASS\">%1</TStandInEdit>").arg(QString::fromUtf8(row.Element)));
        LoadTemplateProps(document.documentElement(), control.Design, row.WithControlId);
        EXPECT_EQ(GetPublishedValue(control.Design, row.Property), row.Expected) << row.Rule;
    }
}

TEST_F(TemplateXml, LoadTemplatePropsStartsAfterTheLastAppliedIndex)
{
    const auto elementWith = [](int count) {
        QString text = "<X TYPE=\"CLASS\">";
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("<P%1 VALUE=\"v\" TYPE=\"CHAR\"/>").arg(i);
        return NewXmlDocumentFromText(text + "</X>");
    };
    struct TRow {
        int Last;
        int Count;
        QList<int> Order;
    };
    const TRow Rows[] = {
        {9, 12, {9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},   // 9 and 10 twice
        {9, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},                      // index beyond the element
        {-1, 3, {0, 1, 2}},
        {0, 3, {0, 1, 2}},
    };
    for (const TRow &row : Rows) {
        TRecordingTarget target;
        LastAppliedPropertyIndex = row.Last;
        const TQELVXMLDocument document = elementWith(row.Count);
        LoadTemplateProps(document.documentElement(), &target, true);
        EXPECT_EQ(target.Applied, row.Order) << row.Last << "/" << row.Count;
        EXPECT_EQ(LastAppliedPropertyIndex, row.Order.last());
    }
}

TEST_F(TemplateXml, ControlIdReaders)
{
    const TQELVXMLDocument document = NewXmlDocumentFromText(
        "<TStandInEdit TYPE=\"CLASS\"><ControlId VALUE=\"FIRST\" TYPE=\"CHAR\"/><Caption VALUE=\"c\" TYPE=\"CHAR\"/>"
        "<CONTROLID VALUE=\"SECOND\" TYPE=\"CHAR\"/><ControlId VALUE=\"INNER\" TYPE=\"CLASS\"/></TStandInEdit>");
    EXPECT_EQ(ReadElementControlId(document.documentElement()), "SECOND");
    EXPECT_EQ(ReadElementControlId(NewXmlDocumentFromText("<A><B VALUE=\"1\"/></A>").documentElement()), "");

    TStandInEdit control;
    LoadStringPropsFromXml(document.documentElement(), control.Design);
    EXPECT_EQ(control.Design->ControlId, "SECOND");
    EXPECT_EQ(control.Design->Caption, QStringLiteral("文本")) << "only the ControlId is applied";
}

TEST_F(TemplateXml, SetControlPropByIdChangesOneStoredControl)
{
    const QString stored =
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<Root ver=\"1.0\">\r\n <TEditPanels TYPE=\"CLASS\">\r\n"
        "  <TStandInEdit TYPE=\"CLASS\">\r\n   <ControlId VALUE=\"ABC\" TYPE=\"CHAR\"/>\r\n   <Caption VALUE=\"old\" TYPE=\"CHAR\"/>\r\n  </TStandInEdit>\r\n"
        "  <TStandInEdit TYPE=\"CLASS\">\r\n   <ControlId VALUE=\"DEF\" TYPE=\"CHAR\"/>\r\n   <Caption VALUE=\"old\" TYPE=\"CHAR\"/>\r\n  </TStandInEdit>\r\n"
        "  <Title VALUE=\"t\" TYPE=\"CHAR\"/>\r\n </TEditPanels>\r\n</Root>\r\n";
    const QString changed = XmlSetControlPropById(stored, "tstandinedit", "abc", "CAPTION", QStringLiteral("新"), &Owner);
    const TQELVXMLDocument document = NewXmlDocumentFromText(changed);
    const QList<QDomElement> controls = ChildElements(document.documentElement().firstChildElement());
    ASSERT_EQ(controls.size(), 3);
    EXPECT_EQ(controls[0].firstChildElement("Caption").attribute("VALUE"), QStringLiteral("新"));
    EXPECT_EQ(controls[0].firstChildElement("Caption").attribute("TYPE"), "CHAR");
    EXPECT_EQ(controls[1].firstChildElement("Caption").attribute("VALUE"), "old");
    QString expected = stored;
    const QString oldCaption = "<Caption VALUE=\"old\"";
    expected.replace(expected.indexOf(oldCaption), oldCaption.size(), QStringLiteral("<Caption VALUE=\"新\""));
    EXPECT_EQ(changed, expected) << "our own writer gives back the stored layout";

    EXPECT_EQ(XmlSetControlPropById(stored, "TStandInEdit", "XYZ", "Caption", "v", &Owner), stored);
    EXPECT_EQ(XmlSetControlPropById(stored, "TStandInEdit", "ABC", "Missing", "v", &Owner), stored);
    EXPECT_EQ(XmlSetControlPropById(stored, "TStandInEdit", "ABC", "Caption", "v", nullptr), stored);
    EXPECT_EQ(XmlSetControlPropById("<Root><broken", "TStandInEdit", "ABC", "Caption", "v", &Owner), "<Root><broken");
}

// The nodes read from the text hold what the document holds: the same elements in order, the
// VALUE and TYPE attributes, the class test; and a text the document parse refuses is refused
// with its message.
void ExpectSameAsDocument(const TTemplateNode &node, const QDomElement &element)
{
    EXPECT_EQ(node.Tag, element.tagName());
    EXPECT_EQ(node.Value, element.attribute("VALUE")) << node.Tag.toStdString();
    EXPECT_EQ(node.Value.isNull(), !element.hasAttribute("VALUE")) << node.Tag.toStdString();
    EXPECT_EQ(node.Type, element.attribute("TYPE")) << node.Tag.toStdString();
    EXPECT_EQ(node.ClassType, IsClassElement(element)) << node.Tag.toStdString();
    const QList<QDomElement> children = ChildElements(element);
    ASSERT_EQ(node.Children.size(), size_t(children.size())) << node.Tag.toStdString();
    for (qsizetype i = 0; i < children.size(); ++i)
        ExpectSameAsDocument(node.Children[size_t(i)], children[i]);
}

const QString TooDeep = QString("XML nested deeper than %1 levels").arg(MaxXmlDepth);

// Qt's own document parse, the reference for both reads: its message, empty when it takes the text.
QString QtParseMessage(const QString &text, QDomDocument &document)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    QString message;
    int line = 0, column = 0;
    if (document.setContent(&reader, false, &message, &line, &column))
        return QString();
    return QString("XML parse error at line %1, column %2: %3").arg(line).arg(column).arg(message);
}

bool HoldsControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c < u' ' && c != u'\t' && c != u'\n' && c != u'\r'; });
}

// Reads the text both ways: the same message when refused, else the same elements; and as Qt's
// own parse reads it, where the text nests within the limit and holds no control character
// (which XML forbids, pugixml refuses and Qt's reader lets through in places). True when the
// document parse refused it.
bool ExpectReadAsDocument(const QString &text)
{
    QString documentError, nodesError;
    TQELVXMLDocument document;
    TTemplateNode root;
    try {
        document = NewXmlDocumentFromText(text);
    } catch (const EXmlError &error) {
        documentError = error.Message();
    }
    try {
        root = ReadTemplateNodes(text);
    } catch (const EXmlError &error) {
        nodesError = error.Message();
    }
    EXPECT_EQ(nodesError, documentError) << text.left(300).toStdString();
    if (documentError.isEmpty() && nodesError.isEmpty())
        ExpectSameAsDocument(root, document.documentElement());
    if (documentError != TooDeep && !HoldsControlCharacter(text)) {
        QDomDocument reference;
        const QString qtError = QtParseMessage(text, reference);
        EXPECT_EQ(qtError.isEmpty(), documentError.isEmpty()) << qtError.toStdString() << " | " << text.left(300).toStdString();
        if (qtError.isEmpty() && documentError.isEmpty())
            ExpectSameAsDocument(root, reference.documentElement());
    }
    return !documentError.isEmpty();
}

TEST_F(TemplateXml, TemplateNodesReadWhatTheDocumentParses)
{
    static const char *const Texts[] = {
        // a stored template: declaration, page, controls, text between elements
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<Root ver=\"1.0\">\r\n <TEditPanels TYPE=\"CLASS\">\r\n"
        "  <TStandInEdit TYPE=\"CLASS\"><ControlId VALUE=\"ABC\" TYPE=\"CHAR\"/><Caption VALUE=\"\" TYPE=\"CHAR\"/></TStandInEdit>\r\n"
        "  <Title VALUE=\"t &amp; &#x4E2D;\" TYPE=\"CHAR\"/>\r\n </TEditPanels>\r\n</Root>\r\n",
        // TYPE in other cases, on the name and on the value; attributes in any order
        "<Root><Page type=\"class\"><A Type=\"Class\" VALUE=\"1\"/><B TYPE=\"NUM\" VALUE=\"2\"/><C VALUE=\"x\"/></Page></Root>",
        // comments, CDATA, processing instructions, an internal entity, a prefixed name
        "<!DOCTYPE Root [<!ENTITY e \"v\">]><Root><!-- c --><P TYPE=\"CLASS\"><![CDATA[<x/>]]><?p d?><K VALUE=\"&e;\"/>"
        "<n:K xmlns:n=\"u\" n:VALUE=\"3\"/></P></Root>",
        "<Root/>",
        // declarations: each part, single quotes, and refused ones (a version of its own, a bad
        // encoding name, white space before it)
        "<?xml version=\"1.0\" standalone=\"yes\"?><Root/>",
        "<?xml version='1.0' encoding='UTF-8' standalone='no' ?>\n<Root a='\"&lt;&#x41;&#65;&gt;'/>\n",
        "<?xml version=\"1.0\"?><!-- c --><Root/>",
        "<?xml version=\"1.1\"?><Root/>",
        "<?xml version=\"1.0\" encoding=\"1bad\"?><Root/>",
        " <?xml version=\"1.0\"?><Root/>",
        // refused: not closed, two roots, a repeated attribute, an external entity, nothing
        "<Root><A></Root>",
        "<Root/><Root/>",
        "<Root><A VALUE=\"1\" VALUE=\"2\"/></Root>",
        "<!DOCTYPE Root [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><Root><KEY VALUE=\"&x;\"/></Root>",
        "",
        // what a lenient parser lets through and the document parse does not: text outside the root,
        // unknown references, "<" in a value, "]]>" and control characters in text, "--" in a
        // comment, a misplaced or repeated declaration, invalid character references, attributes
        // run together
        "<Root/>text", "<Root/>#", "text<Root/>", "<Root>&foo;</Root>", "<Root A=\"&foo;\"/>", "<Root A=\"&amp\"/>", "<Root A=\"<\"/>",
        "<Root>]]></Root>", "<Root>\x01</Root>", "<Root A=\"\x02\"/>", "<Root><!-- a -- b --></Root>",
        "<Root/><?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><Root/>", "<Root>&#0;</Root>",
        "<Root A=\"&#xD800;\"/>", "<Root A=\"&#x110000;\"/>", "<Root A=\"1\"B=\"2\"/>",
        // read alike: line ends and tabs in values, references in text, a mark of byte order, names
        // with a colon or beyond ASCII, a character beyond the basic plane, a comment after the root
        "<Root A='a\tb\r\nc\rd' B=\"&#13;&#10;&#9;\"/>", "<Root>x&amp;y&#65;&#x42;&gt;</Root>", "\xEF\xBB\xBF<Root/>",
        "<a:b A:B=\"1\"/>", "<名 属性=\"值\" VALUE=\"\xF0\x9F\x98\x80&#x1F600;\"/>", "<Root><A/></Root><!-- c -->\n",
    };
    // Long values, which the read takes straight from the text when they are plain: a photo's
    // base64 text with its line ends as references, and the cases around it.
    const QString photo = QString("_9j_4AAQSkZJRgABAQEAYABgAAD_2wBDAAUDBAQEAwUEBAQFBQUGBwwIBwcHBw8LCwkMEQ8SEhEP&#13;&#10;").repeated(30);
    const QString plain = QString("A+/=_-.~ >").repeated(150);
    const QString longTexts[] = {
        "<Root><P TYPE=\"CLASS\"><ImageData VALUE=\"" + photo + "\" TYPE=\"CHAR\"/><K VALUE=\"1\"/></P>"
            "<Q VALUE='" + plain + "'><R VALUE=\"" + photo + "&#9;\"/></Q></Root>",
        // not taken: other references, a raw line end, a character beyond ASCII, another attribute
        "<Root><A VALUE=\"" + plain + "&amp;&#x4E2D;\"/><B VALUE=\"" + plain + "\n" + plain + "\"/><C VALUE=\"" + plain +
            "\u00e9\"/><D TYPE=\"" + plain + "\" DATA=\"" + plain + "\"/><E VALUE = \"" + plain + "\"/></Root>",
        // a long value in a comment, in text and in CDATA counts no element
        "<Root><!-- <X VALUE=\"" + plain + "\"/> --><A VALUE=\"\"/> VALUE=\"" + plain + "\"<![CDATA[ <Y VALUE=\"" + plain +
            "\"/>]]><B VALUE=\"" + photo + "\"/></Root>",
        "<!DOCTYPE Root [<!ENTITY e \"v\">]><Root><A VALUE=\"" + photo + "\"/><B VALUE=\"&e;\"/></Root>",
        // refused, with the place the whole text gives: after a long value on its line, inside one, unclosed
        "<Root><A VALUE=\"" + photo + "\"/><B></A></Root>",
        "<Root><A VALUE=\"" + plain + "\" VALUE=\"" + plain + "\"/></Root>",
        "<Root><A VALUE=\"" + plain + "<" + plain + "\"/></Root>",
        "<Root><A VALUE=\"" + plain + "&#1;\"/></Root>",
        "<Root><A VALUE=\"" + plain,
    };
    std::vector<QString> all;
    for (const char *text : Texts)
        all.push_back(QString::fromUtf8(text));
    all.insert(all.end(), std::begin(longTexts), std::end(longTexts));
    for (const QString &text : all)
        ExpectReadAsDocument(text);
    EXPECT_THROW(ReadTemplateNodes(QString("<A>").repeated(MaxXmlDepth + 1) + QString("</A>").repeated(MaxXmlDepth + 1)), EXmlError);
}

// U+FEFF at the start of a value or a text, raw or as a reference, is a character of it: both reads
// keep it as Qt's reader does, so a "TYPE" that begins with it makes no class element.
TEST_F(TemplateXml, LeadingByteOrderMarkOfAValueIsKept)
{
    static const char *const Texts[] = {
        "<Root><P TYPE=\"CLASS\"><TQelvQRCode TYPE=\"CLASS\"><QRText VALUE=\"&#xFEFF;ABC\" TYPE=\"CHAR\"/></TQelvQRCode></P></Root>",
        "<Root><A VALUE=\"\xEF\xBB\xBF" "ABC\" QRText=\"\xEF\xBB\xBF\"/><B VALUE=\"&#xFEFF;&#xFEFF;\"/></Root>",
        "<Root><P TYPE=\"&#xFEFF;CLASS\"><A TYPE=\"\xEF\xBB\xBF" "CLASS\"/></P></Root>",
        "<Root>&#xFEFF;text<A>\xEF\xBB\xBF</A></Root>",
        // the same through a document type, which Qt's reader reads
        "<!DOCTYPE Root><Root><A VALUE=\"&#xFEFF;ABC\"/></Root>",
    };
    for (const char *utf8 : Texts) {
        const QString text = QString::fromUtf8(utf8);
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(ExpectReadAsDocument(text));
        QDomDocument reference;
        ASSERT_EQ(QtParseMessage(text, reference), QString());
        EXPECT_EQ(XmlDocumentText(NewXmlDocumentFromText(text)), XmlDocumentText(reference));
    }
    const QString mark(QChar(0xFEFF));
    const TTemplateNode qr = ReadTemplateNodes(QString::fromUtf8(Texts[0])).Children.at(0).Children.at(0);
    EXPECT_TRUE(qr.ClassType);
    EXPECT_EQ(qr.Children.at(0).Value, mark + "ABC");
    const TTemplateNode page = ReadTemplateNodes(QString::fromUtf8(Texts[2])).Children.at(0);
    EXPECT_FALSE(page.ClassType);
    EXPECT_EQ(page.Type, mark + "CLASS");
    const QDomElement values = NewXmlDocumentFromText(QString::fromUtf8(Texts[1])).documentElement();
    EXPECT_EQ(values.firstChildElement("A").attribute("QRText"), mark);
    EXPECT_EQ(values.firstChildElement("B").attribute("VALUE"), mark + mark);
}

// An element's attributes are checked for a repeated name in time in proportion to their number:
// 50,000 of them read in well under a second. A repeat among many is still found, and the text
// then read as Qt's reader reads it, which refuses it.
TEST_F(TemplateXml, ManyAttributesOfOneElementReadInLinearTime)
{
    const auto element = [](int count, const QString &last) {
        QString text = "<Root><A";
        for (int i = 0; i < count; ++i)
            text += QStringLiteral(" a%1=\"%1\"").arg(i);
        return text + last + " VALUE=\"v\"/></Root>";
    };
    const QString many = element(50000, QString());
    // Time on this thread's processor, which other work on the machine does not lengthen.
    const auto cpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    };
    const qint64 start = cpuMs();
    const TTemplateNode root = ReadTemplateNodes(many);
    const qint64 read = cpuMs();
    const TQELVXMLDocument document = NewXmlDocumentFromText(many);
    const qint64 nodesMs = read - start;
    const qint64 documentMs = cpuMs() - read;
    EXPECT_EQ(root.Children.at(0).Value, "v");
    EXPECT_EQ(document.documentElement().firstChildElement("A").attributes().count(), 50001);
    // Checked pairwise, the template read took 15 s; the document also builds 50,000 attribute nodes.
    EXPECT_LT(nodesMs, 1000);
    EXPECT_LT(documentMs, 2000);
    for (const QString &last : {QString(" a0=\"x\""), QString(" a8=\"x\""), QString(" a19=\"x\""), QString(" b=\"1\" b=\"2\"")})
        EXPECT_TRUE(ExpectReadAsDocument(element(20, last))) << last.toStdString();
    EXPECT_FALSE(ExpectReadAsDocument(element(20, " b=\"1\"")));
}

// pugixml takes each of these texts; Qt's document parse refuses it, and so do both reads, with
// Qt's message. A document type where the document parse refuses one (Qt's stream reader takes
// it) is refused with a message of its own.
TEST_F(TemplateXml, WhatPugixmlTakesMoreLooselyIsRefusedWithQtsMessage)
{
    static const struct {
        const char *Text;
        bool QtsMessage;
    } Rows[] = {
        // characters XML forbids, written or as references
        {"<R>\x01</R>", true}, {"<R A=\"\xEF\xBF\xBE\"/>", true}, {"<R>&#0;</R>", true}, {"<R>&#1;</R>", true},
        {"<R A=\"&#xD800;\"/>", true}, {"<R A=\"&#xFFFF;\"/>", true}, {"<R A=\"&#x110000;\"/>", true},
        // a number past 32 bits, which pugixml wraps to "A"
        {"<R A=\"&#x100000041;\"/>", true}, {"<R A=\"&#4294967361;\"/>", true},
        // references pugixml leaves as written: unknown, unfinished, a bare "&", an upper-case X
        {"<R>&foo;</R>", true}, {"<R A=\"&amp\"/>", true}, {"<R>a & b</R>", true}, {"<R A=\"&#65\"/>", true},
        {"<R A=\"&#;\"/>", true}, {"<R A=\"&#X41;\"/>", true},
        // "]]>" in text
        {"<R>]]></R>", true},
        // declarations: another version, bad encoding names, standalone, an unknown part, the order,
        // none of its parts, not at the start, twice, after the root
        {"<?xml version=\"1.1\"?><R/>", true}, {"<?xml version=\"1.0\" encoding=\"1bad\"?><R/>", true},
        {"<?xml version=\"1.0\" encoding=\"_bad\"?><R/>", true}, {"<?xml version=\"1.0\" standalone=\"maybe\"?><R/>", true},
        {"<?xml version=\"1.0\" foo=\"bar\"?><R/>", true}, {"<?xml encoding=\"UTF-8\" version=\"1.0\"?><R/>", true},
        {"<?xml?><R/>", true}, {" <?xml version=\"1.0\"?><R/>", true}, {"<?XML version=\"1.0\"?><R/>", true},
        {"<?xml version=\"1.0\"?><?xml version=\"1.0\"?><R/>", true}, {"<R/><?xml version=\"1.0\"?>", true},
        // text and elements beside the root
        {"<R/>text", true}, {"text<R/>", true}, {"<R/><R/>", true}, {"<R/>]]>", true},
        // a repeated attribute
        {"<R A=\"1\" A=\"2\"/>", true}, {"<R xmlns=\"\" xmlns=\"\"/>", true},
        // names pugixml takes: colons anywhere, characters that are no name characters
        {"<a:b:c/>", true}, {"<:a/>", true}, {"<a:/>", true}, {"<R a:b:c=\"1\"/>", true}, {"<a\xC3\x97/>", true},
        // "<" written in a value
        {"<R A=\"<\"/>", true}, {"<R A=\"<B/>\"/>", true},
        // "--" in a comment
        {"<R><!-- a -- b --></R>", true}, {"<R><!-- a ---></R>", true},
        // a document type inside the root (pugixml refuses it too), after it, twice
        {"<R><!DOCTYPE R></R>", false}, {"<R/><!DOCTYPE R>", false}, {"<!DOCTYPE R><!DOCTYPE R><R/>", false},
        {"<!-- c --><R/><!DOCTYPE R>", false},
    };
    for (const auto &row : Rows) {
        const QString text = QString::fromUtf8(row.Text);
        EXPECT_TRUE(ExpectReadAsDocument(text)) << row.Text;
        QDomDocument reference;
        const QString qtError = QtParseMessage(text, reference);
        try {
            NewXmlDocumentFromText(text);
        } catch (const EXmlError &error) {
            if (row.QtsMessage)
                EXPECT_EQ(error.Message(), qtError) << row.Text;
            else
                EXPECT_TRUE(error.Message().startsWith("XML parse error at line 1, column ")) << error.Message().toStdString();
        }
    }
    // A lone surrogate would reach pugixml as U+FFFD: Qt's reader reads the text.
    EXPECT_FALSE(ExpectReadAsDocument(QString("<R VALUE=\"a") + QChar(0xD800) + "\"/>"));
    // Where Qt's reader is the looser one (it takes a NUL, and "^" starting a name), pugixml's
    // refusal holds, with its own message.
    static const struct {
        QString Text;
        const char *Message;
    } QtTakes[] = {
        {QString("<R><A VALUE=\"1\"/>\n<B VAL") + QChar(0) + "=\"2\"/></R>", "XML parse error at line 2, column 7: Error parsing element attribute"},
        {QString("<R>\n<W ^ALUE=\"1\"/></R>"), "XML parse error at line 2, column 3: Error parsing start element tag"},
    };
    for (const auto &row : QtTakes) {
        QDomDocument reference;
        EXPECT_EQ(QtParseMessage(row.Text, reference), "");
        const auto expectRefused = [&](const auto &read) {
            try {
                read(row.Text);
                ADD_FAILURE() << row.Message;
            } catch (const EXmlError &error) {
                EXPECT_EQ(error.Message().toStdString(), row.Message);
            }
        };
        expectRefused(ReadTemplateNodes);
        expectRefused([](const QString &text) { return NewXmlDocumentFromText(text); });
    }
}

// A stored page damaged one character at a time, many times over: each text is read as the
// document parse reads it, or refused with its message, whichever way the read takes.
TEST_F(TemplateXml, DamagedTemplatesReadAsTheDocumentParses)
{
    std::unique_ptr<TEditPanels> page = BuildPage();
    QString stored = SaveTemplateXml(page.get(), &Owner);
    const QString photo = QString("_9j_4AAQSkZJRgABAQEAYABgAAD_2wBD&#13;&#10;").repeated(40);
    stored.replace("</Root>", "<ImageData VALUE=\"" + photo + "\" TYPE='CHAR'/><Empty VALUE=\"\"/>\r\n</Root>");
    ASSERT_NO_THROW(NewXmlDocumentFromText(stored));
    static const char16_t Inserted[] = {u'<', u'>', u'&', u'"', u'\'', u'/', u'=', u' ', u'\n', u'\t', u'\r', u'?', u'!', u'-',
                                        u']', u'#', u';', u'x', u'A', u'1', u':', 0xE9, 0x4E2D, 0xD800, 0xFFFE, 0};
    std::mt19937 random(45);
    int refused = 0;
    for (int round = 0; round < 1500; ++round) {
        QString text = stored;
        for (int change = 0; change <= int(random() % 2); ++change) {
            const qsizetype at = qsizetype(random() % quint32(text.size()));
            const QChar c(Inserted[random() % std::size(Inserted)]);
            switch (random() % 3) {
            case 0: text.insert(at, c); break;
            case 1: text[at] = c; break;
            default: text.remove(at, 1);
            }
        }
        refused += ExpectReadAsDocument(text);
        if (HasFailure())
            FAIL() << text.toStdString();
    }
    EXPECT_GT(refused, 100);
    EXPECT_LT(refused, 1400);
}

TEST_F(TemplateXml, ParseErrorsAndExternalEntities)
{
    EXPECT_THROW(NewXmlDocumentFromText("<Root><A></Root>"), EXmlError);
    // An external entity is never fetched: the text does not parse.
    const QString external = "<!DOCTYPE Root [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                             "<Root><KEY VALUE=\"&x;\"/></Root>";
    EXPECT_THROW(NewXmlDocumentFromText(external), EXmlError);
    EXPECT_EQ(XmlGetValue(external, "KEY", &Owner), "");

    QFile::remove(Folder.File("qelv.xml"));
    TEditPanels page(0, &Host);
    EXPECT_THROW(SaveTemplateXml(&page, &Owner), EXmlError);
}

TEST_F(TemplateXml, EmptyRootsAndDeepNesting)
{
    // An empty root is written closed, so the text parses again.
    for (const QString &text : {QString("<Root/>"), QString("<?xml version=\"1.0\" encoding=\"GBK\"?><Root VALUE=\"1\"/>")}) {
        const QString written = XmlDocumentText(NewXmlDocumentFromText(text));
        EXPECT_TRUE(written.contains("/>")) << written.toStdString();
        EXPECT_NO_THROW(NewXmlDocumentFromText(written)) << written.toStdString();
    }
    // Nesting up to the limit reads and writes; deeper is refused before it is built, without
    // exhausting the stack even 50,000 levels down.
    const auto nested = [](int depth) { return QString("<A>").repeated(depth) + QString("</A>").repeated(depth); };
    EXPECT_NO_THROW(XmlDocumentText(NewXmlDocumentFromText(nested(MaxXmlDepth))));
    for (const int depth : {MaxXmlDepth + 1, 50000}) {
        EXPECT_THROW(NewXmlDocumentFromText(nested(depth)), EXmlError) << depth;
        TQELVXMLDocument document;
        EXPECT_FALSE(ParseXmlText(nested(depth), document)) << depth;
    }
    // Markup that opens no element does not count: quoted ">" and "/>", comments, CDATA and
    // processing instructions holding "<A>"; a self-closed element is a level of its own. The
    // template read draws the line where the document parse does; a document type is read too.
    const auto decorated = [](const QString &open, int depth) { return open.repeated(depth) + QString("</A>").repeated(depth); };
    const struct {
        QString Open;
        int LevelsBelow;   // levels under the last repeat
    } rows[] = {{"<A B=\"/>\" C='>' D=\"x/\">", 0}, {"<A><!-- <A> --><![CDATA[<A>]]><?p <A>?>", 0}, {"<A><A\n/>", 1}};
    for (const auto &row : rows) {
        const int repeats = MaxXmlDepth - row.LevelsBelow;
        EXPECT_FALSE(ExpectReadAsDocument(decorated(row.Open, repeats))) << row.Open.toStdString();
        EXPECT_TRUE(ExpectReadAsDocument(decorated(row.Open, repeats + 1))) << row.Open.toStdString();
    }
    EXPECT_TRUE(ExpectReadAsDocument(nested(50000)));
    EXPECT_NO_THROW(NewXmlDocumentFromText("<!DOCTYPE A>" + nested(MaxXmlDepth)));
    EXPECT_THROW(NewXmlDocumentFromText("<!DOCTYPE A>" + nested(MaxXmlDepth + 1)), EXmlError);
    // The limit holds whatever the text declares: names that a reader processing namespaces
    // refuses (an undeclared prefix, a prefix bound to nothing, "xml" bound elsewhere) do not end
    // the count.
    for (const char *opening : {"<x:y/>", "<z x:a=\"1\"/>", "<q xmlns:p=\"\"/>", "<w xmlns:xml=\"urn:other\"/>"}) {
        const QString head = "<!DOCTYPE R><R>" + QString::fromUtf8(opening);
        EXPECT_FALSE(ExpectReadAsDocument(head + nested(MaxXmlDepth - 1) + "</R>")) << opening;
        EXPECT_TRUE(ExpectReadAsDocument(head + nested(MaxXmlDepth) + "</R>")) << opening;
        TQELVXMLDocument document;
        EXPECT_FALSE(ParseXmlText(head + nested(MaxXmlDepth) + "</R>", document)) << opening;
        try {
            NewXmlDocumentFromText(head + nested(MaxXmlDepth) + "</R>");
            ADD_FAILURE() << opening;
        } catch (const EXmlError &error) {
            EXPECT_EQ(error.Message(), QString("XML nested deeper than %1 levels").arg(MaxXmlDepth)) << opening;
        }
    }
    // A document built in code past the limit is refused by the writer.
    TQELVXMLDocument built = NewXmlDocumentFromText("<A/>");
    QDomNode parent = built.documentElement();
    for (int i = 1; i <= MaxXmlDepth; ++i)
        parent = parent.appendChild(built.createElement("A"));
    EXPECT_THROW(XmlDocumentText(built), EXmlError);
}

} // namespace

#include "TemplateXml_test.moc"
#include "moc_TemplateStandIns.cpp"
