#include "ControlsFixture.h"
#include "PagePrint.h"

#include "PrintPackage.h"
#include "QELVXMLDocument.h"
#include "TemplateTwoPassLoad.h"

namespace {
// NUM properties kept whole in 32 bits instead of held: colours and record keys, never laid out.
const QStringList KeptWhole = {"FontColor", "BakcGroundColor", "PenColor", "penColor", "Color", "ColorBar",
                               "ClientId", "BindDirItemid"};

// The names of the object's NUM properties.
QStringList NumberNames(const QObject *object)
{
    QStringList names;
    for (const TPublishedProperty *property : PublishedProperties(object))
        if (property->Kind == pkNum)
            names << property->Name;
    return names;
}

// The template text with the VALUE of the control's property element replaced.
QString WithValue(const QString &xml, const QString &property, const QString &value)
{
    TQELVXMLDocument document = NewXmlDocumentFromText(xml);
    const QDomElement page = document.documentElement().firstChildElement();
    for (QDomElement control : ChildElements(page))
        if (control.attribute("TYPE") == "CLASS")
            control.firstChildElement(property).setAttribute("VALUE", value);
    return XmlDocumentText(document);
}

// The control painted where a picture can show it, and its print items drawn at screen and at
// printer resolution, as the designer, the main window and the printer meet it.
void DrawControl(QWidget *control)
{
    QImage picture(40, 40, QImage::Format_RGB32);
    // A control squeezed to nothing is never painted.
    if (!control->size().isEmpty())
        control->render(&picture, QPoint(), QRegion(0, 0, 40, 40));
    PrintPackage package = BuildPrintPackage(PrintItemsOf(control));
    (void)RenderedPage(package, QSize(40, 40));
    ScalePrintPackage(package, 600.0 / 96.0, 600.0 / 96.0);
    (void)RenderedPage(package, QSize(40, 40));
}
} // namespace

using StoredNumberLimits = ControlsFixture;

// Every integer property of every control kind, read from a template at the integer limits in the
// designer and in the main window: the control is laid out, painted and printed (the sanitizer build
// checks that no sum overflows on the way), and every number it then holds, but the colours and
// keys kept whole, lies in the range the program lays out and draws.
TEST_F(StoredNumberLimits, EveryIntegerPropertyIsHeldWhenReadFromATemplate)
{
    static const char *const Values[] = {"2147483647", "-2147483648", "-2147483649"};
    for (const QString &className : PrintControlFactoryOrder()) {
        QWidget *fresh = CreatePrintControl(className, Panel());
        ASSERT_NE(fresh, nullptr) << className.toStdString();
        const QStringList names = NumberNames(DesignInstanceOf(fresh));
        const QString xml = SaveTemplateXml(Page.get(), nullptr);
        delete fresh;
        for (const bool designer : {true, false}) {
            DesignerOpen = designer;
            for (const QString &name : names) {
                for (const char *value : Values) {
                    SCOPED_TRACE((className + "." + name + "=" + value + (designer ? " in the designer" : " in the main window"))
                                     .toStdString());
                    LastAppliedPropertyIndex = -1;
                    std::unique_ptr<TEditPanels> page =
                        LoadTemplateInTwoPasses(WithValue(xml, name, QString::fromLatin1(value)), &Host, CreatePrintControl);
                    ASSERT_NE(page, nullptr);
                    ASSERT_EQ(CurrentControlList().size(), 1);
                    QWidget *control = CurrentControlList().constFirst();
                    DrawControl(control);
                    QObject *design = DesignInstanceOf(control);
                    for (const QString &held : NumberNames(design))
                        if (!KeptWhole.contains(held))
                            EXPECT_LE(qAbs(GetPublishedValue(design, held).toLongLong()), MaxStoredNumber) << held.toStdString();
                    page.reset();
                    CurrentControlList().clear();
                }
            }
        }
        DesignerOpen = true;
    }
}
