// The text of a template's settings or of a template as the designer and the main window parse it
// (NewXmlDocumentFromText), write it again, and change one control's property in it
// (XmlSetControlPropById, by the class and ID of a control the text holds and by fixed ones). A text
// the parse takes is one the writer writes, and what the writer writes parses again.
#include "FuzzSupport.h"

#include "QELVXMLDocument.h"
#include "TemplateXml.h"

#include <QObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    static QObject owner;
    const QString xml = QString::fromUtf8(FuzzBytes(data, size));
    QString className = QStringLiteral("TQELVEdit");
    QString id = QStringLiteral("EDIT1");
    TQELVXMLDocument document;
    bool parsed = false;
    try {
        document = NewXmlDocumentFromText(xml, &owner);
        parsed = true;
    } catch (const EXmlError &) {
    }
    if (parsed) {
        QString text;
        try {
            text = XmlDocumentText(document);
            (void)NewXmlDocumentFromText(text, &owner);
        } catch (const EXmlError &) {
            __builtin_trap();
        }
        const QDomElement control = document.documentElement().firstChildElement().firstChildElement();
        if (!control.isNull()) {
            className = control.tagName();
            for (const QDomElement &child : ChildElements(control))
                if (child.tagName().compare(QLatin1String("ControlId"), Qt::CaseInsensitive) == 0)
                    id = child.attribute(QStringLiteral("VALUE"));
        }
    }
    (void)XmlSetControlPropById(xml, className, id, QStringLiteral("FontName"), QStringLiteral("宋体"), &owner);
    (void)XmlSetControlPropById(xml, QStringLiteral("TQELVEdit"), QStringLiteral("edit1"), QStringLiteral("Text"),
                                QStringLiteral("<&\"值\">"), &owner);
    return 0;
}
