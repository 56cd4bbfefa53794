// A template's settings XML as the main window and the designer read and change it: values by key,
// the value index, a value set and added, and an element's property set in the template form.
#include "FuzzSupport.h"

#include "SettingsXml.h"

#include <QObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    static QObject owner;
    const QString xml = QString::fromUtf8(FuzzBytes(data, size));
    for (const QString &key : {QStringLiteral("REALWIDTH"), QStringLiteral("PrintPaperWidth"), QStringLiteral("ExprStr")}) {
        (void)XmlGetValue(xml, key, &owner);
        XmlIndexValues(xml, &owner);
        (void)XmlGetValueIndexed(xml, key, &owner);
    }
    const QString set = XmlSetValue(xml, QStringLiteral("PRINTLEFT"), QStringLiteral("12"), &owner);
    // A value written is read back from the text that holds it.
    if (set != xml && XmlGetValue(set, QStringLiteral("printleft"), &owner) != QStringLiteral("12"))
        __builtin_trap();
    (void)XmlAddValue(xml, QStringLiteral("BoExprStr"), QStringLiteral("1"), &owner, true);
    (void)XmlSetElementProp(xml, QStringLiteral("Edit1"), QStringLiteral("Text"), QStringLiteral("String"),
                            QStringLiteral("值"), &owner);
    (void)KeptSettingsDocument();
    ClearKeptSettingsDocument();
    return 0;
}
