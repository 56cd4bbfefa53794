// A template's XML text as the library and the designer load it: the two-pass load with the real
// controls, then the page written back, which must parse again.
#include "FuzzSupport.h"

#include "DesignedControls.h"
#include "EditPanels.h"
#include "PDesignPanel.h"
#include "PrintControls.h"
#include "QELVXMLDocument.h"
#include "TemplateTwoPassLoad.h"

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
    // The loader's own read refuses exactly the texts the document parse refuses.
    bool read = true;
    try {
        ReadTemplateNodes(xml);
    } catch (const EXmlError &) {
        read = false;
    }
    if (read != parsed)
        __builtin_trap();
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
