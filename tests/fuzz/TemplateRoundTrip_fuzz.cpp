// A template written and read again, as the designer saves a page it opened: the text loaded with the
// real controls, each control painted and the page printed at screen and printer resolution, the
// page written, and the written text loaded, drawn and written once more. Numbers read from a
// template are held where they are read and links are found by ID, so the numbers, switches and
// links the first write gave come back unchanged.
#include "FuzzSupport.h"

#include "DesignedControls.h"
#include "EditPanels.h"
#include "PDesignPanel.h"
#include "PrintControls.h"
#include "PrintPackage.h"
#include "PrintRender.h"
#include "QELVInterface.h"
#include "TemplateTwoPassLoad.h"

#include <QImage>
#include <QPainter>
#include <QPointer>

namespace {
// The controls' NUM, ENUM and FLOAT properties in the order written. Texts may change from one
// round to the next (a repeated ID is replaced, a date is today's); the page keeps none of its own.
QStringList WrittenValues(const QString &xml)
{
    QStringList values;
    const TTemplateNode root = ReadTemplateNodes(xml);
    if (root.Children.empty())
        return values;
    for (const TTemplateNode &control : root.Children.front().Children)
        if (control.ClassType)
            for (const TTemplateNode &property : control.Children)
                if (property.Type != QLatin1String("CHAR"))
                    values << control.Tag + QLatin1Char('.') + property.Tag + QLatin1Char('=') + property.Value;
    return values;
}

// Every control painted onto a small picture (a control paints in its own coordinates, wherever it
// lies), then the page's print items drawn at 96 dpi and scaled to 600 dpi.
void DrawPage()
{
    QImage picture(48, 48, QImage::Format_RGB32);
    QList<PrintItem> items;
    for (const QPointer<QWidget> &entry : DesignerControlList) {
        QWidget *control = entry.data();
        if (!control)
            continue;
        control->render(&picture, QPoint(), QRegion(0, 0, 48, 48));
        auto *element = dynamic_cast<IQELVElment *>(control);
        IQELVPrintData *print = element ? element->GetPrintData() : nullptr;
        for (int i = 0; print && i < print->GetPrintItemCount(); ++i)
            if (PrintItem item = print->GetPrintItem(i); !item.IsNull())
                items << item;
    }
    PrintPackage package = BuildPrintPackage(items);
    for (const bool scaled : {false, true}) {
        if (scaled)
            ScalePrintPackage(package, 600.0 / 96.0, 600.0 / 96.0);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        RenderPrintPackage(package, &painter, 0, 0, 0);
    }
}

// One round: the text loaded, drawn and written; empty when no page was made.
QString LoadDrawAndWrite(const QString &xml, TJvDesignScrollBox *host)
{
    QString written;
    LastAppliedPropertyIndex = -1;
    std::unique_ptr<TEditPanels> page = LoadTemplateInTwoPasses(xml, host, CreatePrintControl);
    if (page) {
        DrawPage();
        written = SaveTemplateXml(page.get(), page.get());
    }
    page.reset();
    DesignerControlList.clear();
    return written;
}
} // namespace

// Serial controls take their numbers from the database when printed.
QELV_FUZZ_MAIN_DATABASE_INITIALIZER()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    OpenCopiedMainDatabase();
    static TJvDesignScrollBox *host = [] {
        CopyBuiltProgramFiles({QStringLiteral("qelv.xml")});
        RegisterPrintControls();
        DesignerOpen = true;
        return new TJvDesignScrollBox;
    }();
    QString first;
    try {
        first = LoadDrawAndWrite(QString::fromUtf8(FuzzBytes(data, size)), host);
    } catch (const std::exception &) {
        DesignerControlList.clear();
        return 0;   // refused text: the callers report it to the user
    }
    if (first.isEmpty())
        return 0;
    // What the program wrote it reads again.
    const QString second = LoadDrawAndWrite(first, host);
    if (WrittenValues(second) != WrittenValues(first))
        __builtin_trap();
    return 0;
}
