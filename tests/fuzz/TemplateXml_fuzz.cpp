// A template's XML text as the library and the designer load it: the two-pass load with the real
// controls, then the page written back, which must parse again.
#include "FuzzSupport.h"

#include "DesignedControls.h"
#include "EditPanels.h"
#include "PDesignPanel.h"
#include "PrintControls.h"
#include "QELVXMLDocument.h"
#include "TemplateTwoPassLoad.h"

#include <QXmlStreamReader>

namespace {
// The loader's nodes hold what the document holds: elements in order, VALUE, TYPE, the class test.
bool SameAsDocument(const TTemplateNode &node, const QDomElement &element)
{
    if (node.Tag != element.tagName() || node.Value != element.attribute(QStringLiteral("VALUE")) ||
        node.Value.isNull() == element.hasAttribute(QStringLiteral("VALUE")) || node.Type != element.attribute(QStringLiteral("TYPE")) ||
        node.ClassType != IsClassElement(element))
        return false;
    const QList<QDomElement> children = ChildElements(element);
    if (node.Children.size() != size_t(children.size()))
        return false;
    for (qsizetype i = 0; i < children.size(); ++i)
        if (!SameAsDocument(node.Children[size_t(i)], children[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    static TJvDesignScrollBox *host = [] {
        CopyBuiltProgramFiles({QStringLiteral("qelv.xml")});
        RegisterPrintControls();
        DesignerOpen = true;
        return new TJvDesignScrollBox;
    }();
    const QString xml = QString::fromUtf8(FuzzBytes(data, size));
    // Any document that parses is written back in a form that parses again.
    TQELVXMLDocument document;
    const bool parsed = ParseXmlText(xml, document);
    // The loader's own read refuses exactly the texts the document parse refuses, and reads the rest as it does.
    bool read = true;
    TTemplateNode root;
    try {
        root = ReadTemplateNodes(xml);
    } catch (const EXmlError &) {
        read = false;
    }
    if (read != parsed || (parsed && !SameAsDocument(root, document.documentElement())))
        __builtin_trap();
    // What both take, Qt's own parse takes and reads alike. The other way round it need not hold:
    // Qt's reader lets through a NUL and names starting with "^" or "`", which pugixml refuses,
    // and its refusal holds.
    if (parsed) {
        QDomDocument reference;
        QXmlStreamReader reader(xml);
        reader.setNamespaceProcessing(false);
        if (!reference.setContent(&reader, false) || !SameAsDocument(root, reference.documentElement()))
            __builtin_trap();
    }
    if (parsed) {
        TQELVXMLDocument again;
        if (!ParseXmlText(XmlDocumentText(document), again))
            __builtin_trap();
    }
    QString saved;
    try {
        std::unique_ptr<TEditPanels> page = LoadTemplateInTwoPasses(xml, host, CreatePrintControl);
        if (page)
            saved = SaveTemplateXml(page.get(), page.get());
    } catch (const std::exception &) {
        // Refused text: the callers report it to the user.
    }
    if (!saved.isEmpty()) {
        TQELVXMLDocument again;
        if (!ParseXmlText(saved, again))
            __builtin_trap();
    }
    DesignerControlList.clear();
    return 0;
}
