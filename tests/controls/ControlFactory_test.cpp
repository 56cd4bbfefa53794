/*
 * Tests the print control factory. Serial-number kinds are created from a class name in any case
 * and with surrounding spaces, and each is parented to the given panel or to nothing. The cached
 * interface lookup must agree with dynamic_cast for every built kind, its design object, and
 * objects without the interface. A template with one control of every built kind, plus configured
 * serial controls, must save to the same text after a two-pass reload.
 */
#include "ControlsFixture.h"
#include "PSerialPart.h"
#include "QELVXMLDocument.h"
#include "TemplateTwoPassLoad.h"

namespace {
using ControlFactory = ControlsFixture;

TEST_F(ControlFactory, SerialKindsAreCreatedByNameWithTheFactoryRules)
{
    static const struct {
        const char *Name;
        bool TextCleared;
    } Rows[] = {
        {" tproductserial ", false}, {"TOPSERIAL", false}, {"TQelvLetterSN", true}, {"tqelvgoodssn", true},
        {"TQelvPaperSN", true},
    };
    for (const auto &row : Rows) {
        QWidget *control = CreatePrintControl(QString::fromLatin1(row.Name), Panel());
        ASSERT_NE(control, nullptr) << row.Name;
        EXPECT_EQ(QString::fromLatin1(control->metaObject()->className()).toUpper(),
                  QString::fromLatin1(row.Name).trimmed().toUpper());
        EXPECT_EQ(control->parentWidget(), Panel());
        // Each serial kind made by the factory answers the element interface through its interface
        // root.
        EXPECT_NE(Supports<IQELVElment>(AsInterface(control)), nullptr);
    }
    // The page number's "标签" caption is cleared by the factory only.
    auto *paper = Make<TQelvPaperSN>("TQelvPaperSN");
    EXPECT_TRUE(paper->Caption().isEmpty());
    TQelvPaperSN plain(Panel());
    EXPECT_EQ(plain.Caption(), QStringLiteral("标签"));
    // Without a panel the control has no parent.
    std::unique_ptr<QWidget> loose(CreatePrintControl("TQelvLetterSN", nullptr));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->parentWidget(), nullptr);
    // The name functions return the exact-case class names, unlike the mixed-case rows above.
    EXPECT_EQ(ProductSerialClassName(), "TProductSerial");
    EXPECT_EQ(OpSerialClassName(), "TOpSerial");
    EXPECT_EQ(LetterSNClassName(), "TQelvLetterSN");
    EXPECT_EQ(GoodsSNClassName(), "TQelvGoodsSN");
    EXPECT_EQ(PaperSNClassName(), "TQelvPaperSN");
}

// The interface root kept per class answers as the cross-cast itself: every built kind, its design
// object and objects without interfaces, asked twice in turn so each answer may come from another's.
TEST_F(ControlFactory, InterfaceRootOfEveryKindIsTheCrossCast)
{
    // The panel and a plain child object go in with the controls; for every object the lookup must
    // give the same result as dynamic_cast, null or not.
    QList<QObject *> objects{Panel(), new QObject(Panel())};
    for (const TPrintControlClass &row : PrintControlClasses()) {
        // Rows without a Create function are skipped, since the factory has nothing to build for
        // them.
        if (!row.Create)
            continue;
        QWidget *control = CreatePrintControl(QString::fromLatin1(row.Name), Panel());
        ASSERT_NE(control, nullptr) << row.Name;
        objects << control;
        if (IQELVElment *element = Supports<IQELVElment>(AsInterface(control)))
            if (auto *design = dynamic_cast<QObject *>(element->GetDesign()))
                objects << design;
    }
    for (int pass = 0; pass < 2; ++pass)
        for (QObject *object : std::as_const(objects))
            EXPECT_EQ(AsInterface(object), dynamic_cast<IInterface *>(object)) << object->metaObject()->className();
    // A null object gives a null interface.
    EXPECT_EQ(AsInterface(nullptr), nullptr);
}

TEST_F(ControlFactory, TemplateOfEveryBuiltKindSavesUnchangedAfterReload)
{
    int made = 0;
    for (const TPrintControlClass &row : PrintControlClasses()) {
        if (!row.Create)
            continue;
        QWidget *control = CreatePrintControl(QString::fromLatin1(row.Name), Panel());
        ASSERT_NE(control, nullptr) << row.Name;
        // Each control gets its own place; the third one (made = 2) sits at (20, 80).
        control->move(10 + 5 * made, 20 + 30 * made);
        // The designer names every control it adds.
        control->setObjectName(QString::fromLatin1(row.Name).mid(1) + QString::number(made + 1));
        ++made;
    }
    auto *serial = Make<TProductSerial>("TProductSerial");
    auto *design = dynamic_cast<PProductSerial::TProductSerialDesigned *>(serial->GetDesign());
    // One serial part: kind 8 on counter 2, six digits shown, with a name. It is passed to the
    // design object as a record at index 0.
    TSerialPart part;
    part.Kind = 8;
    part.CounterIndex = 2;
    part.DisplayLength = 6;
    part.Name = QStringLiteral("序号");
    design->SetPartCount(1);
    design->SetPart(part.ToRecord(), 0);
    design->SerialName = QStringLiteral("批次");
    auto *letter = Make<TQelvLetterSN>("TQelvLetterSN");
    letter->SetBoAbc(true);
    Supports<IQELVDBStore>(letter->GetDesign())->SetDbStoreFlag(12);
    auto *goods = Make<TQelvGoodsSN>("TQelvGoodsSN");
    goods->StarStr = "SP";
    goods->SetSNIdIndex(4);
    auto *paper = Make<TQelvPaperSN>("TQelvPaperSN");
    paper->SetCaption(QStringLiteral("(1/2)页"));
    auto *op = Make<TOpSerial>("TOpSerial");
    dynamic_cast<POpSerial::TProductSerialDesigned *>(op->GetDesign())->MaxOpidLen = 5;

    // The extra controls get names ending in 99, so they differ from the numbered names the loop
    // gave to one of each kind.
    serial->setObjectName("ProductSerial99");
    letter->setObjectName("QelvLetterSN99");
    goods->setObjectName("QelvGoodsSN99");
    paper->setObjectName("QelvPaperSN99");
    op->setObjectName("OpSerial99");
    const QString xml = SaveTemplateXml(Page.get(), nullptr);
    // Each name is a property of the configured serial controls, so its presence shows their
    // settings reached the XML.
    for (const char *name : {"ProductSerialSetting", "SerialName", "MaxOpidLen", "LetterSNType", "SNIdIndex", "LableCaption"})
        EXPECT_TRUE(xml.contains(QString::fromLatin1(name))) << name;
    // One ReadOnly element per product serial, though its design object publishes the flag again.
    const QDomElement serialElement = [&] {
        const TQELVXMLDocument document = NewXmlDocumentFromText(xml);
        // Controls are looked for among the children of the root's first child element.
        for (const QDomElement &child : ChildElements(document.documentElement().firstChildElement()))
            if (child.tagName() == "TProductSerial")
                return child;
        return QDomElement();
    }();
    ASSERT_FALSE(serialElement.isNull());
    int readOnlyCount = 0;
    for (const QDomElement &child : ChildElements(serialElement))
        readOnlyCount += child.tagName() == "ReadOnly";
    EXPECT_EQ(readOnlyCount, 1);
    Page.reset();
    // Set back to the value SetUp gives it, so the reload starts from the same state as the first
    // build.
    LastAppliedPropertyIndex = -1;
    std::unique_ptr<TEditPanels> loaded = LoadTemplateInTwoPasses(xml, &Host, CreatePrintControl);
    ASSERT_NE(loaded, nullptr);
    const QString again = SaveTemplateXml(loaded.get(), nullptr);
    // The saves are compared line by line and only the first differing line is reported; the size
    // check then catches lines added or lost at the end.
    const QStringList before = xml.split('\n'), after = again.split('\n');
    for (int i = 0; i < qMin(before.size(), after.size()); ++i)
        if (before[i] != after[i]) {
            ADD_FAILURE() << "line " << i << ": " << before[i].toStdString() << " | " << after[i].toStdString();
            break;
        }
    EXPECT_EQ(before.size(), after.size());
}
} // namespace
