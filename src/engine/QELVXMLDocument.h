#pragma once
#include <QDomDocument>
#include <QString>
#include <exception>
#include <stdexcept>
#include <vector>

class QObject;

// The document of the template and settings XML; the standard DOM document with nothing added.
class TQELVXMLDocument : public QDomDocument {
public:
    TQELVXMLDocument() = default;
};

// A failure of the XML layer: a text that does not parse, a start document that cannot be read.
class EXmlError : public std::runtime_error {
public:
    explicit EXmlError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    QString Message() const { return FMessage; }
private:
    QString FMessage;
};

// Templates nest a few levels; a text nested deeper than this is refused before a document or nodes
// are built from it (the DOM, the nodes and the writer go level by level, so a hostile depth would
// overflow the stack). A self-closed element is a level too.
constexpr int MaxXmlDepth = 256;

// Parses the text; raises EXmlError for an ill-formed one or one nested deeper than MaxXmlDepth. No external entity is ever loaded (a
// reference to one is a parse error). pugixml reads the text and the document is built from its
// nodes; what pugixml reads more loosely than Qt's reader, or otherwise (a document type, comments,
// CDATA, processing instructions), Qt's parse reads, and Qt's reader gives the message for what
// pugixml refuses. The owner is kept for the callers' form; the document is a value the caller holds.
TQELVXMLDocument NewXmlDocumentFromText(const QString &text, QObject *owner = nullptr);
// The same without raising: false for an ill-formed text.
bool ParseXmlText(const QString &text, TQELVXMLDocument &document);

// An element of a template text with what loading a template asks of it, read by pugixml, so no
// document of nodes is built and freed for each load.
struct TTemplateNode {
    QString Tag;
    QString Value;            // the attribute VALUE; null when the element has none
    QString Type;             // the attribute TYPE; null when none
    bool ClassType = false;   // as IsClassElement answers for the element
    std::vector<TTemplateNode> Children;   // the child elements, in order
};
// The root element of the text, as NewXmlDocumentFromText's parse reads it (namespaces not
// processed). Raises EXmlError where NewXmlDocumentFromText does, with the same message; the text
// pugixml reads as Qt's reader does is read by pugixml alone.
TTemplateNode ReadTemplateNodes(const QString &text);
// A template's text and its nodes, read away from the thread that builds the page; what the read
// met is kept, to be raised there (Root is then empty).
struct TTemplateRead {
    QString Xml;
    TTemplateNode Root;
    std::exception_ptr Failure;
};

// The start document: the file qelv.xml of the program folder, read as bytes and decoded as GBK
// as its declaration says. Raises EXmlError when it is missing, does not parse or has no root.
TQELVXMLDocument LoadStartDocument();

// The document as text: its declaration kept, one element per line, attributes VALUE and TYPE first
// (then ver, MakeType, ID, then the others by name, so the text does not depend on the DOM's own
// order), CR LF line ends, ending with CR LF. Raises EXmlError for a document nested deeper than
// MaxXmlDepth.
QString XmlDocumentText(const QDomDocument &document);

// Whether the text can name an element (the DOM would accept any text and write a document that
// no longer parses).
bool IsXmlElementName(const QString &name);

// The element children of a node, in order.
QList<QDomElement> ChildElements(const QDomNode &node);
