// The template's settings document, written whole on every save.
#include "Design.h"

#include "Base64.h"
#include "DesignedControls.h"
#include "FormatSettings.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "QELVXMLDocument.h"
#include "SettingsXml.h"
#include "ValidateEdit.h"

#include <QComboBox>
#include <QRadioButton>

namespace {

// One settings key, written either by XmlSetValue or by XmlAddValue.
struct TSettingsKey {
    QString Key;
    QString Value;
    bool Upper;     // the value is upper-cased
    bool Set;       // replaces an element qelv.xml may hold; otherwise always appended
};

// Booleans are stored as "1" or "0".
QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Appends a new element under the root on every call, so repeated keys are not merged. A name that
// is not a valid XML element name after upper-casing is skipped, and the value is always
// upper-cased.
void AppendKey(QDomDocument &document, const QString &key, const QString &value)
{
    const QString name = key.toUpper();
    if (!IsXmlElementName(name))
        return;
    QDomElement child = document.createElement(name);
    child.setAttribute(QStringLiteral("VALUE"), value.toUpper());
    document.documentElement().appendChild(child);
}

}  // namespace

// Starts from the text of LoadStartDocument and applies the page settings in list order. It then
// parses the result once and appends four binding keys for each visible control that supports
// IQELVDataBind.
QString TFrmDesign::BuildSettingsXml() const
{
    // XmlSetValue and XmlAddValue take a non-const owner, hence the cast on a const method.
    QObject *owner = const_cast<TFrmDesign *>(this);
    QString xml = XmlDocumentText(LoadStartDocument());

    // DOCTYPE is the combo index, -1 when nothing is chosen. ExprStr is encoded and kept in its
    // case, like the sEdit values. A paper size of 0 falls back to the real width or height box
    // text.
    const QList<TSettingsKey> keys = {
        {QStringLiteral("REALWIDTH"), XEdit1->text(), true, false},
        {QStringLiteral("REALHEIGHT"), XEdit2->text(), true, false},
        {QStringLiteral("PRINTLEFT"), XEdit3->text(), true, false},
        {QStringLiteral("PRINTTOP"), XEdit4->text(), true, false},
        {QStringLiteral("DOCTYPE"), QString::number(CB_ModelTypeList->currentIndex()), true, false},
        {QStringLiteral("REALTYPE"), Flag(OffSetRd2->isChecked()), true, false},
        {QStringLiteral("BoUserPrintSetting"), Flag(BoUserPrintSetting), true, false},
        {QStringLiteral("PrintXCount"), QString::number(PrintXCount), true, false},
        {QStringLiteral("PrintXWidth"), QString::number(PrintXWidth), true, false},
        {QStringLiteral("PrintYCount"), QString::number(PrintYCount), true, false},
        {QStringLiteral("PrintYWidth"), QString::number(PrintYWidth), true, false},
        {QStringLiteral("ExprStr"), EncodeStringEx(ExprStr), false, false},
        {QStringLiteral("BoExprStr"), Flag(BoExprStr), true, false},
        {QStringLiteral("ExprVer"), QStringLiteral("1"), true, false},
        {QStringLiteral("Combine_VER"), QStringLiteral("1.0"), true, true},
        {QStringLiteral("Combine_CB_1"), Combine_CB_1, true, true},
        {QStringLiteral("Combine_CB_2"), Combine_CB_2, true, true},
        {QStringLiteral("Combine_CA_1"), Combine_CA_1, true, true},
        {QStringLiteral("Combine_CA_2"), Combine_CA_2, true, true},
        {QStringLiteral("Combine_CA_3"), Combine_CA_3, true, true},
        {QStringLiteral("Combine_CA_4"), Combine_CA_4, true, true},
        {QStringLiteral("Combine_CA_5"), Combine_CA_5, true, true},
        {QStringLiteral("Combine_sEdit_1"), Combine_sEdit_1, false, true},
        {QStringLiteral("Combine_sEdit_2"), Combine_sEdit_2, false, true},
        {QStringLiteral("Combine_sEdit_3"), Combine_sEdit_3, false, true},
        {QStringLiteral("Combine_CB_Use2"), Combine_CB_Use2, true, true},
        {QStringLiteral("Combine_CB_Use3"), Combine_CB_Use3, true, true},
        {QStringLiteral("PrintPaperWidth"), PrintPaperWidth == 0 ? XEdit1->text() : FloatToStr(PrintPaperWidth), true, false},
        {QStringLiteral("PrintPaperHeight"), PrintPaperHeight == 0 ? XEdit2->text() : FloatToStr(PrintPaperHeight), true, false},
    };
    // The text passes through each call in turn, so a later key sees what the earlier ones wrote.
    for (const TSettingsKey &key : keys)
        xml = key.Set ? XmlSetValue(xml, key.Key, key.Value, owner, key.Upper)
                      : XmlAddValue(xml, key.Key, key.Value, owner, key.Upper);

    // The binding keys go straight into one document: one parse, however many controls.
    TQELVXMLDocument document = NewXmlDocumentFromText(xml);
    // With no binding appended, the text from the loop above is returned as it is, without writing
    // the parsed document back out.
    bool added = false;
    // Destroyed controls show up as null pointers, and hidden ones count as deleted; both are
    // skipped.
    for (const QPointer<QWidget> &control : CurrentControlList()) {
        // A failure on one control skips the rest of its keys, but keys already appended for it
        // stay in the document.
        try {
            if (!control || control->isHidden())
                continue;
            IQELVElment *element = Supports<IQELVElment>(AsInterface(control));
            IQELVDesign *design = element ? element->GetDesign() : nullptr;
            IQELVDataBind *bind = design ? Supports<IQELVDataBind>(design) : nullptr;
            if (!bind)
                continue;
            // With ID "7" the first key becomes "QELVDATABIND_7DATABINDTYPE" after AppendKey
            // upper-cases it.
            const QString prefix = QStringLiteral("QELVDataBind_") + element->GetID();
            AppendKey(document, prefix + QStringLiteral("DataBindType"), QString::number(bind->GetBindType()));
            AppendKey(document, prefix + QStringLiteral("DataBindName"), bind->GetBindSource());
            AppendKey(document, prefix + QStringLiteral("DataBindTable"), bind->GetBindTable());
            AppendKey(document, prefix + QStringLiteral("DataBindHelpName"), bind->GetBindField());
            // Set even when AppendKey dropped all four keys for an invalid name.
            added = true;
        } catch (...) {
        }
    }
    return added ? XmlDocumentText(document) : xml;
}
