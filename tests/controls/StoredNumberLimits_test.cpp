#include "ControlsFixture.h"
#include "PagePrint.h"

#include "PrintPackage.h"
#include "QELVXMLDocument.h"
#include "TemplateTwoPassLoad.h"

#include <QFile>
#include <ctime>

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

// The template text with the VALUE of each named property element replaced.
QString WithValues(QString xml, const QStringList &properties, const QString &value)
{
    for (const QString &property : properties)
        xml = WithValue(xml, property, value);
    return xml;
}

// A line of /proc/self/status in kilobytes.
qint64 StatusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').constFirst().toLongLong();
    return -1;
}

// What a piece of work costs: the CPU time of this thread and the rise of the process's resident
// memory at its peak (the peak is set back to the present before the work).
struct TCost {
    double Seconds = 0;
    qint64 PeakRiseKilobytes = 0;
};

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template <class F>
TCost CostOf(F &&work)
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    EXPECT_TRUE(clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1) << "the peak cannot be set back";
    clearRefs.close();
    const qint64 before = StatusKilobytes("VmRSS:");
    const double start = ThreadSeconds();
    work();
    return {ThreadSeconds() - start, StatusKilobytes("VmHWM:") - before};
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
                        if (!KeptWhole.contains(held)) {
                            EXPECT_LE(qAbs(GetPublishedValue(design, held).toLongLong()), MaxStoredNumber) << held.toStdString();
                        }
                    page.reset();
                    CurrentControlList().clear();
                }
            }
        }
        DesignerOpen = true;
    }
}

// Every control kind read with both sides at the limit, in the designer and in the main window,
// paints the parts a window may show and prints in bounded time and memory: a style that
// buffered the whole control would take seconds and hundreds of megabytes for each paint.
TEST_F(StoredNumberLimits, EveryKindAtTheLargestSizePaintsInBoundedTimeAndMemory)
{
    constexpr double MaxSeconds = 1.0;
    constexpr qint64 MaxPeakRiseKilobytes = 64 * 1024;
    for (const QString &className : PrintControlFactoryOrder()) {
        QWidget *fresh = CreatePrintControl(className, Panel());
        ASSERT_NE(fresh, nullptr) << className.toStdString();
        const bool designed = dynamic_cast<IQELVElment *>(fresh) != nullptr;   // a memo or radio button is never kept
        const QString xml = SaveTemplateXml(Page.get(), nullptr);
        delete fresh;
        for (const bool designer : {true, false}) {
            if (!designed)
                break;
            DesignerOpen = designer;
            SCOPED_TRACE((className + (designer ? " in the designer" : " in the main window")).toStdString());
            std::unique_ptr<TEditPanels> page = LoadTemplateInTwoPasses(
                WithValues(xml, {"Width", "Height", "AWidth", "AHeight"}, QStringLiteral("2147483647")), &Host, CreatePrintControl);
            ASSERT_NE(page, nullptr);
            ASSERT_EQ(CurrentControlList().size(), 1);
            QWidget *control = CurrentControlList().constFirst();
            const QRect bounds = control->rect();
            EXPECT_EQ(bounds.size(), QSize(8192, 8192)) << "both sides held at the limit";
            // Where a window may show it: its corners and the middle of its right side, where a
            // drop-down arrow sits.
            for (const QPoint at : {bounds.topLeft(), QPoint(bounds.right() - 39, bounds.center().y() - 20),
                                    bounds.bottomRight() - QPoint(39, 39)}) {
                QImage picture(40, 40, QImage::Format_RGB32);
                const TCost cost = CostOf([&] { control->render(&picture, QPoint(), QRegion(QRect(at, QSize(40, 40)))); });
                EXPECT_LE(cost.Seconds, MaxSeconds) << "painting at " << at.x() << "," << at.y();
                EXPECT_LE(cost.PeakRiseKilobytes, MaxPeakRiseKilobytes) << "painting at " << at.x() << "," << at.y();
            }
            const TCost print = CostOf([&] {
                PrintPackage package = BuildPrintPackage(PrintItemsOf(control));
                (void)RenderedPage(package, QSize(40, 40));
                ScalePrintPackage(package, 600.0 / 96.0, 600.0 / 96.0);
                (void)RenderedPage(package, QSize(40, 40));
            });
            EXPECT_LE(print.Seconds, MaxSeconds) << "printing";
            EXPECT_LE(print.PeakRiseKilobytes, MaxPeakRiseKilobytes) << "printing";
            page.reset();
            CurrentControlList().clear();
        }
        DesignerOpen = true;
    }
}
