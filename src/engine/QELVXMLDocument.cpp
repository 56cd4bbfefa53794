#include "QELVXMLDocument.h"

#include "AppFolder.h"
#include "CodePage.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

bool ParseXmlText(const QString &text, TQELVXMLDocument &document)
{
    document = TQELVXMLDocument();
    return document.setContent(text);
}

TQELVXMLDocument NewXmlDocumentFromText(const QString &text, QObject *)
{
    TQELVXMLDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, &message, &line, &column))
        throw EXmlError(QStringLiteral("XML parse error at line %1, column %2: %3").arg(line).arg(column).arg(message));
    return document;
}

TQELVXMLDocument LoadStartDocument()
{
    const QString path = ProgramPath(QStringLiteral("qelv.xml"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EXmlError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    TQELVXMLDocument document = NewXmlDocumentFromText(FromCodePage(file.readAll()));
    if (document.documentElement().isNull())
        throw EXmlError(QStringLiteral("%1: no document element").arg(path));
    return document;
}

bool IsXmlElementName(const QString &name)
{
    if (name.isEmpty())
        return false;
    QXmlStreamReader reader(QStringLiteral("<%1/>").arg(name));
    while (!reader.atEnd() && !reader.hasError())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() != name)
            return false;
    return !reader.hasError();
}

QList<QDomElement> ChildElements(const QDomNode &node)
{
    QList<QDomElement> children;
    for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        children.append(child);
    return children;
}

namespace {

int AttributeRank(const QString &name)
{
    static const QStringList Leading = {"VALUE", "TYPE", "ver", "MakeType", "ID"};
    const qsizetype rank = Leading.indexOf(name);
    return rank < 0 ? int(Leading.size()) : int(rank);
}

void WriteNode(QXmlStreamWriter &writer, const QDomNode &node);

void WriteElement(QXmlStreamWriter &writer, const QDomElement &element)
{
    const QDomNamedNodeMap map = element.attributes();
    QList<QDomAttr> attributes;
    for (int i = 0; i < map.count(); ++i)
        attributes.append(map.item(i).toAttr());
    std::sort(attributes.begin(), attributes.end(), [](const QDomAttr &a, const QDomAttr &b) {
        const int ra = AttributeRank(a.name());
        const int rb = AttributeRank(b.name());
        return ra != rb ? ra < rb : a.name() < b.name();
    });
    bool empty = true;
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        if (!child.isText() || !child.nodeValue().trimmed().isEmpty())
            empty = false;
    if (empty)
        writer.writeEmptyElement(element.tagName());
    else
        writer.writeStartElement(element.tagName());
    for (const QDomAttr &attribute : attributes)
        writer.writeAttribute(attribute.name(), attribute.value());
    if (empty)
        return;
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        WriteNode(writer, child);
    writer.writeEndElement();
}

void WriteNode(QXmlStreamWriter &writer, const QDomNode &node)
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode:
        WriteElement(writer, node.toElement());
        break;
    case QDomNode::TextNode:
        if (!node.nodeValue().trimmed().isEmpty())
            writer.writeCharacters(node.nodeValue());
        break;
    case QDomNode::CDATASectionNode:
        writer.writeCDATA(node.nodeValue());
        break;
    case QDomNode::CommentNode:
        writer.writeComment(node.nodeValue());
        break;
    case QDomNode::ProcessingInstructionNode: {
        const QDomProcessingInstruction instruction = node.toProcessingInstruction();
        QString data = instruction.data();
        // The parser hands the declaration back with single quotes; stored texts use double ones.
        if (instruction.target() == QLatin1String("xml"))
            data.replace('\'', '"');
        writer.writeProcessingInstruction(instruction.target(), data);
        break;
    }
    default:
        break;   // document types and entities are never written
    }
}

} // namespace

QString XmlDocumentText(const QDomDocument &document)
{
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(1);
    for (QDomNode child = document.firstChild(); !child.isNull(); child = child.nextSibling())
        WriteNode(writer, child);
    // An empty element last in the document is only closed ("/>") when the writer ends it.
    writer.writeEndDocument();
    QStringList lines = text.split('\n');
    for (QString &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // The writer opens with a line break before the declaration, which must come first.
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
