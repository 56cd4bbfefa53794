/*
 * Reads and edits settings and template XML texts by parsing each into a DOM document, changing
 * the first root child whose name matches ignoring case, and writing the whole document back as
 * text. XmlGetValue keeps its last parsed document for KeptSettingsDocument. XmlIndexValues builds
 * one module-wide index, and XmlGetValueIndexed answers from it while it is asked with that same
 * text, otherwise falling back to XmlGetValue.
 */
#include "SettingsXml.h"

#include <QHash>
#include <QStringList>
#include <memory>

namespace {

// Replaced by each XmlGetValue call that gets an owner and a non-blank text.
std::unique_ptr<TQELVXMLDocument> KeptDocument;

struct TValueIndex {
    bool Built = false;
    QString Text;                    // the text the index was built from
    QHash<QString, int> Positions;   // upper-cased name -> position of its first element
    QStringList Values;
};
TValueIndex ValueIndex;

// Linear scan for the first match. A null element when there is none, whose attribute then reads
// as the empty text.
QDomElement FirstChildNamed(const QDomElement &parent, const QString &name)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        if (child.tagName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return QDomElement();
}

} // namespace

const TQELVXMLDocument *KeptSettingsDocument()
{
    return KeptDocument.get();
}

void ClearKeptSettingsDocument()
{
    KeptDocument.reset();
}

QString XmlGetValue(const QString &xml, const QString &key, QObject *owner)
{
    // Returning here, before the reset, leaves the previously kept document in place.
    if (!owner || xml.trimmed().isEmpty())
        return QString();
    auto document = std::make_unique<TQELVXMLDocument>();
    const bool parsed = ParseXmlText(xml, *document);
    // Cleared before the parse result is checked, so a failed parse leaves KeptSettingsDocument
    // answering nullptr.
    KeptDocument.reset();
    if (!parsed)
        return QString();
    KeptDocument = std::move(document);
    return FirstChildNamed(KeptDocument->documentElement(), key).attribute(QStringLiteral("VALUE"));
}

QString XmlSetValue(const QString &xml, const QString &key, const QString &value, QObject *owner, bool upperValue)
{
    if (!owner)
        return xml;
    try {
        TQELVXMLDocument document;
        if (ParseXmlText(xml, document)) {
            QDomElement child = FirstChildNamed(document.documentElement(), key);
            if (!child.isNull()) {
                child.setAttribute(QStringLiteral("VALUE"), upperValue ? value.toUpper() : value);
                return XmlDocumentText(document);
            }
        }
        // Reached when the text does not parse or has no such child; for an unparsable text
        // XmlAddValue returns the input.
        return XmlAddValue(xml, key, value, owner, upperValue);
    } catch (...) {
        // Any exception, such as EXmlError from XmlDocumentText for a document nested too deep,
        // leaves the input as the answer.
        return xml;
    }
}

QString XmlAddValue(const QString &xml, const QString &key, const QString &value, QObject *owner, bool upperValue)
{
    if (!owner)
        return xml;
    try {
        TQELVXMLDocument document;
        if (!ParseXmlText(xml, document) || document.documentElement().isNull())
            return xml;
        // A key that cannot name an element leaves the text unchanged rather than producing a
        // document that no longer parses.
        if (!IsXmlElementName(key.toUpper()))
            return xml;
        QDomElement child = document.createElement(key.toUpper());
        child.setAttribute(QStringLiteral("VALUE"), upperValue ? value.toUpper() : value);
        document.documentElement().appendChild(child);
        return XmlDocumentText(document);
    } catch (...) {
        return xml;
    }
}

QString XmlSetElementProp(const QString &xml, const QString &elementName, const QString &propertyName,
                          const QString &typeText, const QString &value, QObject *owner)
{
    if (!owner)
        return xml;
    try {
        TQELVXMLDocument document;
        if (!ParseXmlText(xml, document))
            return xml;
        QDomElement element = FirstChildNamed(document.documentElement(), elementName);
        if (element.isNull())
            return xml;
        QDomElement property = FirstChildNamed(element, propertyName);
        // A property is created only when absent; VALUE and TYPE are overwritten either way.
        if (property.isNull()) {
            if (!IsXmlElementName(propertyName.toUpper()))
                return xml;
            property = document.createElement(propertyName.toUpper());
            element.appendChild(property);
        }
        property.setAttribute(QStringLiteral("VALUE"), value);
        property.setAttribute(QStringLiteral("TYPE"), typeText.toUpper());
        return XmlDocumentText(document);
    } catch (...) {
        return xml;
    }
}

void XmlIndexValues(const QString &xml, QObject *owner)
{
    if (!owner)
        return;
    // The index is reset and tied to the text before parsing, so an unparsable text gives a built,
    // empty index in which every key reads empty without a second parse.
    ValueIndex = TValueIndex();
    ValueIndex.Built = true;
    ValueIndex.Text = xml;
    TQELVXMLDocument document;
    if (!ParseXmlText(xml, document))
        return;
    int position = 0;
    for (QDomElement child = document.documentElement().firstChildElement(); !child.isNull();
         child = child.nextSiblingElement(), ++position) {
        const QString name = child.tagName().toUpper();
        // Only the first position of a repeated name is kept, as FirstChildNamed finds the first.
        // Values holds every child, so Values[position] stays aligned with element order.
        if (!ValueIndex.Positions.contains(name))
            ValueIndex.Positions.insert(name, position);
        ValueIndex.Values.append(child.attribute(QStringLiteral("VALUE")));
    }
}

QString XmlGetValueIndexed(const QString &xml, const QString &key, QObject *owner)
{
    // The index answers only for the text it was built from; any other text is read directly.
    // The main window asks with the very text it indexed: the same characters need no compare.
    const bool sameText = xml.size() == ValueIndex.Text.size()
                          && (xml.constData() == ValueIndex.Text.constData() || xml == ValueIndex.Text);
    if (ValueIndex.Built && sameText) {
        const int position = ValueIndex.Positions.value(key.toUpper(), -1);
        // For example, key "abc" looks up "ABC". Position 3 returns Values[3], while position 0
        // falls through to XmlGetValue.
        if (position > 0 && position < ValueIndex.Values.size())
            return ValueIndex.Values[position];
        if (position < 0)
            return QString();   // no element of that name: parsing the same text again finds none
    }
    return XmlGetValue(xml, key, owner);
}
