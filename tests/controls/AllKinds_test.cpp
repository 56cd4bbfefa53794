// Every printable kind together: the factory over all names, a page holding one of each saved and
// reloaded unchanged, and a barcode following a real product serial on a database.
#include "ControlsFixture.h"
#include "SerialDbFixture.h"

#include "CellControls.h"
#include "PDateEdit.h"
#include "PSerialPart.h"
#include "PSerialStore.h"
#include "QELVInterface.h"
#include "TemplateTwoPassLoad.h"
#include "XAdditional.h"

#include <QDomDocument>
#include <QImage>
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <optional>

namespace {
const QStringList AllKinds = {
    "TQELVLabel", "TQELVEdit", "TQELVMemo", "TQELVCheckBox", "TQELVRadioButton", "TQELVComboBox",
    "TQELVCurrencyEdit", "TQELVCurrencyLabel", "TQELVImage", "TQELVGrid", "TQELVDateEdit", "TQELVZipCodeEdit",
    "TPersonCardCodeEdit", "TProductSerial", "TOpSerial", "TQelv1dCode", "TQelvLine", "TQelvShape",
    "TQelvLetterSN", "TQelvGoodsSN", "TQelvPaperSN", "TQelvAreaEdit", "TQelvCnMoneyEdit", "TPassWordEdit",
    "TQELVQRCode"};

TSerialPart CounterPart(int counter, int length)
{
    TSerialPart part;
    part.Kind = 8;
    part.CounterIndex = counter;
    part.DisplayLength = length;
    part.Name = QStringLiteral("序号");
    return part;
}

// The class names of the page's control elements, in element order.
QStringList ElementClasses(const QString &xml)
{
    QDomDocument document;
    document.setContent(xml);
    QStringList names;
    const QDomElement page = document.documentElement().firstChildElement();
    for (QDomElement child = page.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        if (child.attribute("TYPE") == "CLASS")
            names << child.tagName();
    return names;
}

// The caption or text of whatever standard control the kind is built on; none for a drawn kind.
std::optional<QString> ShownText(QWidget *control)
{
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        return memo->toPlainText();
    if (auto *box = qobject_cast<QComboBox *>(control))
        return box->currentText();
    return std::nullopt;
}

void ExpectSameLines(const QString &before, const QString &after)
{
    const QStringList a = before.split('\n'), b = after.split('\n');
    for (int i = 0; i < qMin(a.size(), b.size()); ++i)
        if (a[i] != b[i]) {
            ADD_FAILURE() << "first difference, line " << i << ": " << a[i].toStdString() << " | " << b[i].toStdString();
            return;
        }
    EXPECT_EQ(a.size(), b.size());
}

using AllKindsFactory = ControlsFixture;

TEST_F(AllKindsFactory, EveryNameInAnyCaseAndBlanksMakesItsClassOnThePanelOrLoose)
{
    ASSERT_EQ(AllKinds.size(), 25);
    for (const QString &name : AllKinds) {
        for (const QString &asked : {name, name.toLower(), name.toUpper(), " \t" + name + "  "}) {
            SCOPED_TRACE(asked.toStdString());
            QWidget *control = CreatePrintControl(asked, Panel());
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(QString::fromLatin1(control->metaObject()->className()), name);
            EXPECT_EQ(control->parentWidget(), Panel());
            EXPECT_FALSE(control->isHidden());
        }
        // Without a panel the control is made all the same, with no parent.
        std::unique_ptr<QWidget> loose(CreatePrintControl(name, nullptr));
        ASSERT_NE(loose, nullptr) << name.toStdString();
        EXPECT_EQ(QString::fromLatin1(loose->metaObject()->className()), name);
        EXPECT_EQ(loose->parentWidget(), nullptr);
    }
    // After creation: captions and texts start empty, the tick box is squared to 20 by 20.
    for (const char *name : {"TQELVLabel", "TQelvLetterSN", "TQelvGoodsSN", "TQelvPaperSN", "TQELVEdit", "TQELVMemo",
                             "TQelvAreaEdit", "TQELVCheckBox"}) {
        const std::optional<QString> shown = ShownText(CreatePrintControl(QString::fromLatin1(name), Panel()));
        ASSERT_TRUE(shown.has_value()) << name;
        EXPECT_EQ(*shown, QString()) << name;
    }
    EXPECT_EQ(CreatePrintControl("TQELVCheckBox", Panel())->size(), QSize(20, 20));
    // Only the whole name matches: no blanks inside, no prefix, no unknown class.
    for (const char *wrong : {"TQELV Label", "TQELVLabe", "QELVLabel", "TQELVLabelX", "TQELVUnknown", "", "   "})
        EXPECT_EQ(CreatePrintControl(QString::fromLatin1(wrong), Panel()), nullptr) << wrong;
}

// A template's controls open without Qt's style sheet style, which would polish them and their
// panel through it; the serial numbers' captions are drawn blue all the same.
TEST_F(AllKindsFactory, NoKindGoesThroughAStyleSheetAndSerialCaptionsAreBlue)
{
    for (const QString &name : AllKinds)
        ASSERT_NE(CreatePrintControl(name, Panel()), nullptr) << name.toStdString();
    QStringList styled;
    for (QWidget *widget : Panel()->findChildren<QWidget *>())
        if (!widget->styleSheet().isEmpty() || qstrcmp(widget->style()->metaObject()->className(), "QStyleSheetStyle") == 0)
            styled << QLatin1String(widget->metaObject()->className());
    EXPECT_TRUE(styled.isEmpty()) << styled.join(", ").toStdString();

    for (const char *name : {"TQelvLetterSN", "TQelvGoodsSN"}) {
        auto *control = qobject_cast<TXLabeledEdit *>(CreatePrintControl(QString::fromLatin1(name), Panel()));
        ASSERT_NE(control, nullptr) << name;
        const QImage drawn = control->EditLabel()->grab().toImage();
        int blue = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb pixel = drawn.pixel(x, y);
                blue += qBlue(pixel) > 150 && qRed(pixel) < 90 && qGreen(pixel) < 90;
            }
        EXPECT_GT(blue, 0) << name << ": no blue in its caption";
    }
}

TEST_F(AllKindsFactory, PageWithOneOfEachKindSavesTheSameTextAfterATwoPassReload)
{
    QMap<QString, QWidget *> made;
    int number = 0;
    for (const QString &name : AllKinds) {
        QWidget *control = CreatePrintControl(name, Panel());
        ASSERT_NE(control, nullptr) << name.toStdString();
        // Placed and named as the designer does.
        control->move(10 + 7 * number, 15 + 31 * number);
        control->setObjectName(name.mid(1) + QString::number(++number));
        made[name] = control;
    }
    // Links across kinds, which only the second pass can resolve: a barcode following the product
    // serial, a currency label following the currency edit.
    auto *serial = static_cast<TProductSerial *>(made["TProductSerial"]);
    auto *serialDesign = dynamic_cast<PProductSerial::TProductSerialDesigned *>(serial->GetDesign());
    ASSERT_NE(serialDesign, nullptr);
    serialDesign->SetPartCount(1);
    serialDesign->SetPart(CounterPart(3, 6).ToRecord(), 0);
    serialDesign->SerialName = QStringLiteral("批次");
    auto *barcode = static_cast<TQelv1dCode *>(made["TQelv1dCode"]);
    auto *barcodeDesign = static_cast<TPBarCodeDesigned *>(barcode->GetDesign()->GetDesignInstance());
    barcodeDesign->SetDateLinkId(serial->GetID());
    ASSERT_EQ(barcodeDesign->GetDateLinkId(), serial->GetID());
    const QString currencyId = static_cast<TQELVCurrencyEdit *>(made["TQELVCurrencyEdit"])->GetID();
    SetPublishedValue(DesignInstanceOf(made["TQELVCurrencyLabel"]), "DateLinkId", currencyId);

    QObject owner;
    const QString saved = SaveTemplateXml(Page.get(), &owner);
    // The plain memo and radio button are neither designed nor printed: the page leaves them out.
    QStringList savedKinds = AllKinds, sortedSaved = ElementClasses(saved);
    savedKinds.removeOne("TQELVMemo");
    savedKinds.removeOne("TQELVRadioButton");
    savedKinds.sort();
    sortedSaved.sort();
    EXPECT_EQ(sortedSaved, savedKinds) << "one element per designed kind";
    const QString serialId = serial->GetID(), barcodeId = barcode->GetID();

    Page.reset();
    DesignerControlList.clear();
    Page = LoadTemplateInTwoPasses(saved, &Host, CreatePrintControl);
    ASSERT_TRUE(Page);
    EXPECT_EQ(DesignerControlList.size(), 23);
    ExpectSameLines(saved, SaveTemplateXml(Page.get(), &owner));

    auto *reloaded = dynamic_cast<TQelv1dCode *>(FindControlById(barcodeId));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(static_cast<TPBarCodeDesigned *>(reloaded->GetDesign()->GetDesignInstance())->GetDateLinkId(), serialId);
}

namespace {
// What a user sees of a control: every widget of it, in creation order, with its place, font,
// colours, visibility and list or text contents.
QStringList WidgetState(QWidget *control)
{
    QStringList lines;
    QList<QWidget *> widgets = {control};
    widgets << control->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        const QPalette palette = widget->palette();
        QString line = QStringLiteral("%1 %2,%3 %4x%5 hidden=%6 font=%7")
                           .arg(QString::fromLatin1(widget->metaObject()->className()))
                           .arg(widget->x()).arg(widget->y()).arg(widget->width()).arg(widget->height())
                           .arg(widget->isHidden())
                           .arg(widget->font().toString());
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Base,
                                               QPalette::Window})
            line += QLatin1Char(' ') + palette.color(role).name();
        if (auto *box = qobject_cast<QComboBox *>(widget))
            line += QStringLiteral(" items=%1 current=%2 first=%3").arg(box->count()).arg(box->currentIndex()).arg(box->itemText(0));
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            line += QStringLiteral(" text=%1 validator=%2").arg(edit->text()).arg(edit->validator() != nullptr);
        lines << line;
    }
    return lines;
}

QList<QStringList> PageState()
{
    QList<QStringList> controls;
    for (const QPointer<QWidget> &control : CurrentControlList())
        if (control)
            controls << WidgetState(control);
    return controls;
}
} // namespace

// Fonts, colours and layouts are applied once per control while a template is read. The page must
// come out as if every property had been applied to the control the moment it was read.
TEST_F(AllKindsFactory, TwoPassReloadLeavesEverySubWidgetAsPropertyByPropertyLoadingDoes)
{
    int number = 0;
    for (const QString &name : AllKinds) {
        QWidget *control = CreatePrintControl(name, Panel());
        ASSERT_NE(control, nullptr) << name.toStdString();
        control->setGeometry(10 + 7 * number, 15 + 31 * number, 150 + number, 40 + number);
        control->setObjectName(name.mid(1) + QString::number(++number));
        QObject *design = DesignInstanceOf(control);
        // Non-default font, size, weight and colour; a spelt-out date style.
        SetPublishedValue(design, "FontSize", 14);
        SetPublishedValue(design, "FontBold", 1);
        SetPublishedValue(design, "FontColor", 0x0000FF);
        SetPublishedValue(design, "QELVDateStyle", int(DSCNChar));
    }
    QObject owner;
    const QString saved = SaveTemplateXml(Page.get(), &owner);

    Page.reset();
    CurrentControlList().clear();
    DesignerOpen = false;   // as the main window loads: cells and lists are built
    LastAppliedPropertyIndex = -1;
    Page = LoadTemplateInTwoPasses(saved, &Host, CreatePrintControl);
    ASSERT_TRUE(Page);
    const QList<QStringList> deferred = PageState();

    // The same two passes, each property applied at once.
    Page.reset();
    CurrentControlList().clear();
    LastAppliedPropertyIndex = -1;
    const TQELVXMLDocument document = NewXmlDocumentFromText(saved);
    const QDomElement pageElement = document.documentElement().firstChildElement();
    Page = std::make_unique<TEditPanels>(0, &Host);
    LoadTemplateProps(pageElement, Page.get(), true);
    QList<std::pair<QDomElement, QWidget *>> made;
    for (const QDomElement &child : ChildElements(pageElement))
        if (child.tagName() != pageElement.tagName() && IsClassElement(child))
            if (QWidget *control = CreatePrintControl(child.tagName(), Panel())) {
                LoadStringPropsFromXml(child, DesignInstanceOf(control));
                made.append({child, control});
            }
    for (const auto &[element, control] : made)
        LoadTemplateProps(element, DesignInstanceOf(control), false);
    const QList<QStringList> eager = PageState();

    ASSERT_EQ(deferred.size(), eager.size());
    ASSERT_EQ(deferred.size(), 23);
    for (qsizetype i = 0; i < eager.size(); ++i)
        EXPECT_EQ(deferred[i].join('\n').toStdString(), eager[i].join('\n').toStdString());
    Page.reset();
    CurrentControlList().clear();
}

// A barcode linked to a product serial takes the serial's text whenever the serial rebuilds it.
using AllKindsSerialBarcode = SerialDbFixture;

TEST_F(AllKindsSerialBarcode, BarcodeFollowsTheProductSerialsText)
{
    auto *serial = Make<TProductSerial>("TProductSerial");
    auto *barcode = Make<TQelv1dCode>("TQelv1dCode");
    ASSERT_TRUE(serial && barcode);
    auto *serialDesign = dynamic_cast<PProductSerial::TProductSerialDesigned *>(serial->GetDesign());
    ASSERT_NE(serialDesign, nullptr);
    barcode->CodeType = bcCode128B;
    barcode->SetText("OWN");
    auto *barcodeDesign = static_cast<TPBarCodeDesigned *>(barcode->GetDesign()->GetDesignInstance());
    SetPublishedValue(barcodeDesign, "DateLinkId", serial->GetID());
    ASSERT_EQ(barcodeDesign->GetDateLinkId(), serial->GetID());

    SerialStore::RestartCounter(0, 42);
    serialDesign->SetPartCount(1);
    serialDesign->SetPart(CounterPart(0, 5).ToRecord(), 0);
    const auto serialText = [&] {
        QString text;
        Supports<IQELVSerialDesign>(serial->GetDesign())->GetSerialText(text);
        return text;
    };
    EXPECT_EQ(serialText(), QStringLiteral("00042"));
    EXPECT_EQ(QString::fromLatin1(barcode->Text()), serial->Text());
    EXPECT_EQ(barcode->Text(), QByteArray("00042"));
    SerialStore::AdvanceCounter(0);
    EXPECT_EQ(serialText(), QStringLiteral("00043"));
    EXPECT_EQ(barcode->Text(), QByteArray("00043"));

    // The link survives a template reload: the reloaded serial drives the reloaded barcode.
    const QString serialId = serial->GetID(), barcodeId = barcode->GetID();
    const QString saved = SaveTemplateXml(Page.get(), nullptr);
    Page.reset();
    DesignerControlList.clear();
    Page = LoadTemplateInTwoPasses(saved, &Host, CreatePrintControl);
    ASSERT_TRUE(Page);
    auto *serialAgain = dynamic_cast<TProductSerial *>(FindControlById(serialId));
    auto *barcodeAgain = dynamic_cast<TQelv1dCode *>(FindControlById(barcodeId));
    ASSERT_TRUE(serialAgain && barcodeAgain);
    SerialStore::RestartCounter(0, 7);
    QString text;
    Supports<IQELVSerialDesign>(serialAgain->GetDesign())->GetSerialText(text);
    EXPECT_EQ(text, QStringLiteral("00007"));
    EXPECT_EQ(barcodeAgain->Text(), QByteArray("00007"));
}
} // namespace
