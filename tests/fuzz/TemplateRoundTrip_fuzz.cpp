// A template written and read again, as the designer saves a page it opened: the text loaded with the
// real controls, each control painted and the page printed at screen and printer resolution, the
// page written, and the written text loaded, drawn and written once more. Both writes carry the same
// controls with the same properties and values, but for what the program changes on purpose, each
// named below.
#include "FuzzSupport.h"

#include "CodePage.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "PDesignPanel.h"
#include "PrintControls.h"
#include "PrintPackage.h"
#include "PrintRender.h"
#include "QELVInterface.h"
#include "Qelvbarcode.h"
#include "TemplateTwoPassLoad.h"

#include <QDomDocument>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cstdio>

namespace {
// One property as written: the control's place among the class elements, its class, the property.
struct TWrittenProperty {
    QString Control;
    QString Tag;
    QString Type;
    QString Value;
    bool operator==(const TWrittenProperty &) const = default;
};

// A control's written properties by name; the last of a repeated name.
using TControlValues = QHash<QString, QString>;

struct TWrittenControl {
    QString Place;
    TControlValues Values;
    QList<TWrittenProperty> Properties;
};

void CollectControls(const QDomElement &parent, const QString &place, QList<TWrittenControl> &controls)
{
    int index = 0;
    for (QDomElement node = parent.firstChildElement(); !node.isNull(); node = node.nextSiblingElement()) {
        if (!IsClassElement(node))
            continue;
        TWrittenControl control;
        control.Place = place + QLatin1Char('/') + node.tagName() + QLatin1Char('#') + QString::number(index++);
        for (QDomElement property = node.firstChildElement(); !property.isNull(); property = property.nextSiblingElement()) {
            if (IsClassElement(property))
                continue;
            const QString value = property.attribute(QStringLiteral("VALUE"));
            control.Values.insert(property.tagName(), value);
            control.Properties << TWrittenProperty{control.Place, property.tagName(), property.attribute(QStringLiteral("TYPE")), value};
        }
        controls << control;
        CollectControls(node, control.Place, controls);
    }
}

// Every class element below the page, in the order written, with its properties, as Qt's own
// reader reads the written text (not the program's template read, which is under test too).
QList<TWrittenControl> WrittenControls(const QString &xml)
{
    QList<TWrittenControl> controls;
    QDomDocument document;
    if (!document.setContent(xml))
        return {TWrittenControl{QStringLiteral("(a text Qt's reader refuses)"), {}, {}}};
    CollectControls(document.documentElement().firstChildElement(), QString(), controls);
    return controls;
}

// What may change by name between two writes: an ID that a write repeats is replaced on loading.
bool ReplacesRepeatedId(const QList<TWrittenControl> &written, const QString &property, const QString &before)
{
    if (property != QLatin1String("ControlId"))
        return false;
    const auto holds = [&before](const TWrittenControl &control) {
        return control.Values.value(QStringLiteral("ControlId")) == before;
    };
    return std::count_if(written.begin(), written.end(), holds) > 1;
}

bool IsOneDimensionalBarcode(const TControlValues &values)
{
    return values.contains(QStringLiteral("BarCode1DType"));
}

// The data a 1-D barcode's first paint leaves of a written text, with the symbology's normalisation.
QString NormalisedBarcodeText(const TControlValues &values, const QString &text)
{
    TQelvBarcode engine;
    engine.SetCodeTypeByNumber(values.value(QStringLiteral("BarCode1DType")).toInt());
    engine.Checksum = values.value(QStringLiteral("BarCode1DCheckSum")) == QLatin1String("True");
    engine.SetStarStr(ToCodePage(values.value(QStringLiteral("StarStr"))));
    engine.SetEndStr(ToCodePage(values.value(QStringLiteral("EndStr"))));
    engine.SetText(ToCodePage(text));
    try {
        engine.BuildPattern();
    } catch (const EQelvBarcodeError &) {
        // What was normalised before the text was refused stays, as on the control.
    }
    return FromCodePage(engine.BodyText());
}

// The changes the program makes on purpose: writing BoPrintDot true also sets FontBold; a 1-D
// barcode keeps its height at least (max(Width, 5) div 5) x 2; its first paint normalises its text.
bool ChangesOnPurpose(const TWrittenControl &first, const TWrittenControl &second, const QString &property,
                      const QString &before, const QString &after)
{
    if (property == QLatin1String("FontBold"))
        return before == QLatin1String("False") && after == QLatin1String("True") &&
               second.Values.value(QStringLiteral("BoPrintDot")) == QLatin1String("True");
    if (!IsOneDimensionalBarcode(second.Values))
        return false;
    if (property == QLatin1String("Height")) {
        const int width = second.Values.value(QStringLiteral("Width")).toInt();
        const int least = (std::max(width, 5) / 5) * 2;
        return after.toInt() == least && before.toInt() < least;
    }
    // One step only: a text written before any paint, normalised by the second round's paint and
    // then kept; a text that changes again on the next round is a fault.
    if (property == QLatin1String("BarCodeText"))
        return after == NormalisedBarcodeText(first.Values, before) && after == NormalisedBarcodeText(second.Values, after);
    return false;
}

// The first property that differs between the writes and is not a change named above, as text;
// empty when there is none.
QString UnexpectedChange(const QString &firstXml, const QString &secondXml)
{
    const QList<TWrittenControl> first = WrittenControls(firstXml);
    const QList<TWrittenControl> second = WrittenControls(secondXml);
    if (first.size() != second.size())
        return QStringLiteral("%1 controls, then %2").arg(first.size()).arg(second.size());
    for (qsizetype c = 0; c < first.size(); ++c) {
        const QList<TWrittenProperty> &before = first[c].Properties;
        const QList<TWrittenProperty> &after = second[c].Properties;
        if (first[c].Place != second[c].Place || before.size() != after.size())
            return QStringLiteral("%1, then %2").arg(first[c].Place, second[c].Place);
        for (qsizetype p = 0; p < before.size(); ++p) {
            if (before[p] == after[p])
                continue;
            const QString &name = after[p].Tag;
            if (before[p].Tag == name && before[p].Type == after[p].Type &&
                (ReplacesRepeatedId(first, name, before[p].Value) ||
                 ChangesOnPurpose(first[c], second[c], name, before[p].Value, after[p].Value)))
                continue;
            return QStringLiteral("%1 %2 %3=\"%4\", then %5 %6=\"%7\"")
                .arg(first[c].Place, before[p].Type, before[p].Tag, before[p].Value, after[p].Type, after[p].Tag,
                     after[p].Value);
        }
    }
    return QString();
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
    if (const QString change = UnexpectedChange(first, second); !change.isEmpty()) {
        fprintf(stderr, "TemplateRoundTrip: %s\n", qPrintable(change));
        __builtin_trap();
    }
    return 0;
}
