#include "QELVXMLDocument.h"

#include "AppFolder.h"
#include "CodePage.h"
#include "TextFunctions.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <unordered_map>

namespace {

// The depth of the deepest element, read by the stream reader without building anything; stops
// once past the limit.
bool NestedTooDeepByReader(const QString &text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > MaxXmlDepth)
            return true;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return false;
}

// A VALUE attribute long enough to be worth taking straight from the text (a stored photo's base64
// text): the start tag it is in, counted from 0 in document order, and where its characters lie.
struct TLiftedValue {
    qsizetype Tag;
    qsizetype From, Size;
};
constexpr qsizetype LiftedValueSize = 1024;

// The character references a writer puts in a long value for its line ends and tabs, and what the
// reader makes of them.
struct TValueReference {
    QLatin1String Text;
    char16_t Character;
};
const TValueReference ValueReferences[] = {
    {QLatin1String("&#13;"), u'\r'}, {QLatin1String("&#10;"), u'\n'}, {QLatin1String("&#9;"), u'\t'}};

// Whether the reader's value of an attribute is these characters with the references above turned
// into theirs: nothing else to expand, no line end or tab to turn into a space, nothing it refuses
// (printable ASCII but "<", and "&" only to begin one of those references).
bool PlainValue(const QChar *value, qsizetype size)
{
    bool printable = true;
    qsizetype ampersands = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = value[i].unicode();
        printable &= (c >= 0x20 && c < 0x7F && c != u'<');
        ampersands += (c == u'&');
    }
    if (!printable)
        return false;
    const QStringView text(value, size);
    for (qsizetype at = text.indexOf(u'&'); ampersands > 0 && at >= 0; at = text.indexOf(u'&', at + 1), --ampersands)
        if (std::none_of(std::begin(ValueReferences), std::end(ValueReferences),
                         [&](const TValueReference &reference) { return text.mid(at).startsWith(reference.Text); }))
            return false;
    return true;
}

// The value the reader gives for a plain one (PlainValue).
QString PlainValueText(QStringView value)
{
    QString text;
    text.reserve(value.size());
    qsizetype from = 0;
    for (qsizetype at = value.indexOf(u'&'); at >= 0; at = value.indexOf(u'&', from)) {
        text.append(value.mid(from, at - from));
        from = at + 1;
        QChar character = u'&';
        for (const TValueReference &reference : ValueReferences)
            if (value.mid(at).startsWith(reference.Text)) {
                character = reference.Character;
                from = at + reference.Text.size();
                break;
            }
        text.append(character);
    }
    text.append(value.mid(from));
    return text;
}

// Whether the quote at "quote" opens the value of an attribute named exactly VALUE, written
// VALUE=" after white space.
bool OpensValueAttribute(const QChar *data, qsizetype quote)
{
    static const char16_t Name[] = u" VALUE=";
    if (quote < 7)
        return false;
    for (int i = 1; i < 7; ++i)
        if (data[quote - 7 + i].unicode() != Name[i])
            return false;
    const char16_t before = data[quote - 7].unicode();
    return before == u' ' || before == u'\t' || before == u'\r' || before == u'\n';
}

// The same answer from a scan of the markup alone, which skips long attribute values (a stored
// photo) at memory speed. It is exact for every text the parser accepts without a document type;
// a document type (whose entities could nest elements) and markup it does not know go to the
// stream reader. A text cut short ends the scan: the parser refuses it anyway.
// Given lifted, it lists the long plain VALUE attributes of the start tags in it; a text the scan
// leaves to the reader lists none.
bool NestedTooDeep(const QString &text, std::vector<TLiftedValue> *lifted = nullptr)
{
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    const auto find = [&](QLatin1String what, qsizetype from) {
        const qsizetype at = text.indexOf(what, from);
        return at < 0 ? size : at + what.size();
    };
    int depth = 0;
    qsizetype tag = -1;
    qsizetype at = 0;
    while (at < size) {
        at = text.indexOf(QLatin1Char('<'), at);
        if (at < 0 || at + 1 >= size)
            return false;
        const QChar next = data[at + 1];
        if (next == QLatin1Char('/')) {
            --depth;
            at = find(QLatin1String(">"), at);
        } else if (next == QLatin1Char('?')) {
            at = find(QLatin1String("?>"), at + 2);
        } else if (next == QLatin1Char('!')) {
            const QStringView rest = QStringView(text).mid(at);
            if (rest.startsWith(QLatin1String("<!--")))
                at = find(QLatin1String("-->"), at + 4);
            else if (rest.startsWith(QLatin1String("<![CDATA[")))
                at = find(QLatin1String("]]>"), at + 9);
            else {
                if (lifted)
                    lifted->clear();
                return NestedTooDeepByReader(text);
            }
        } else {
            // A start tag: to its ">", over quoted values (which may hold ">" and "/").
            ++tag;
            qsizetype end = at + 1;
            while (end < size && data[end] != QLatin1Char('>')) {
                if (data[end] == QLatin1Char('"') || data[end] == QLatin1Char('\'')) {
                    const qsizetype open = end;
                    end = text.indexOf(data[end], end + 1);
                    if (end < 0)
                        return false;
                    const qsizetype length = end - open - 1;
                    if (lifted && length >= LiftedValueSize && OpensValueAttribute(data, open) &&
                        PlainValue(data + open + 1, length))
                        lifted->push_back({tag, open + 1, length});
                }
                ++end;
            }
            if (end >= size)
                return false;
            if (data[end - 1] != QLatin1Char('/') && ++depth > MaxXmlDepth)
                return true;
            at = end + 1;
        }
    }
    return false;
}

QString TooDeepMessage()
{
    return QStringLiteral("XML nested deeper than %1 levels").arg(MaxXmlDepth);
}

QString ParseErrorMessage(qint64 line, qint64 column, const QString &message)
{
    return QStringLiteral("XML parse error at line %1, column %2: %3").arg(line).arg(column).arg(message);
}

// Short texts repeat all through a template (names of properties, "0", "False", "NUM"): each
// is made once per read and shared.
class TSharedTexts {
public:
    QString Of(QStringView text)
    {
        if (text.size() > 24)
            return text.toString();
        auto found = FTexts.find(text);
        if (found == FTexts.end()) {
            QString made = text.toString();
            found = FTexts.emplace(QStringView(made), made).first;   // the key views the kept text
        }
        return found->second;
    }

private:
    struct THash {
        size_t operator()(QStringView text) const { return qHash(text); }
    };
    std::unordered_map<QStringView, QString, THash> FTexts;
};

} // namespace

bool ParseXmlText(const QString &text, TQELVXMLDocument &document)
{
    document = TQELVXMLDocument();
    if (NestedTooDeep(text))
        return false;
    return document.setContent(text);
}

TQELVXMLDocument NewXmlDocumentFromText(const QString &text, QObject *)
{
    if (NestedTooDeep(text))
        throw EXmlError(TooDeepMessage());
    TQELVXMLDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, &message, &line, &column))
        throw EXmlError(ParseErrorMessage(line, column, message));
    return document;
}

namespace {

// The nodes of the text the reader is given; lifted values were left out of it, and each is put
// back into its start tag's VALUE from the whole text.
TTemplateNode ReadNodes(const QString &readText, const std::vector<TLiftedValue> &lifted, const QString &wholeText)
{
    QXmlStreamReader reader(readText);
    reader.setNamespaceProcessing(false);
    TSharedTexts texts;
    TTemplateNode root;
    bool haveRoot = false;
    std::vector<TTemplateNode *> open;   // each an element of its parent's list, which grows no more while it is open
    qsizetype tag = -1;
    size_t nextLifted = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++tag;
            TTemplateNode *node = nullptr;
            if (!open.empty())
                node = &open.back()->Children.emplace_back();
            else if (!haveRoot)
                node = &root;
            else
                continue;   // a second root: the reader refuses it itself
            haveRoot = true;
            node->Tag = texts.Of(reader.qualifiedName());
            bool typeSeen = false;
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                const QStringView name = attribute.qualifiedName();
                if (name == QLatin1String("VALUE"))
                    node->Value = texts.Of(attribute.value());
                else if (name == QLatin1String("TYPE"))
                    node->Type = texts.Of(attribute.value());
                if (!typeSeen && UpperCasedEquals(name, u"TYPE")) {
                    typeSeen = true;
                    node->ClassType = UpperCasedEquals(attribute.value(), u"CLASS");
                }
            }
            for (; nextLifted < lifted.size() && lifted[nextLifted].Tag == tag; ++nextLifted)
                node->Value = PlainValueText(QStringView(wholeText).mid(lifted[nextLifted].From, lifted[nextLifted].Size));
            open.push_back(node);
        } else if (token == QXmlStreamReader::EndElement && !open.empty()) {
            open.pop_back();
        }
    }
    if (reader.hasError())
        throw EXmlError(ParseErrorMessage(reader.lineNumber(), reader.columnNumber(), reader.errorString()));
    return root;
}

} // namespace

// Long plain VALUE attributes (a stored photo) are taken straight from the text: the reader is
// given the text with them emptied, since it spends longer on 100 KB of base64 one character at a
// time than on the whole rest of a template. Taking plain characters out of a quoted value changes
// neither the markup nor what is well formed; a text refused this way is read again whole, so that
// the message and its place are the reader's own for the text as stored.
TTemplateNode ReadTemplateNodes(const QString &text)
{
    std::vector<TLiftedValue> lifted;
    if (NestedTooDeep(text, &lifted))
        throw EXmlError(TooDeepMessage());
    if (lifted.empty())
        return ReadNodes(text, lifted, text);
    QString shorter;
    qsizetype liftedSize = 0;
    for (const TLiftedValue &value : lifted)
        liftedSize += value.Size;
    shorter.reserve(text.size() - liftedSize);
    qsizetype from = 0;
    for (const TLiftedValue &value : lifted) {
        shorter.append(QStringView(text).mid(from, value.From - from));
        from = value.From + value.Size;
    }
    shorter.append(QStringView(text).mid(from));
    try {
        return ReadNodes(shorter, lifted, text);
    } catch (const EXmlError &) {
        return ReadNodes(text, {}, text);
    }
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

void WriteNode(QXmlStreamWriter &writer, const QDomNode &node, int depth);

void WriteElement(QXmlStreamWriter &writer, const QDomElement &element, int depth)
{
    if (depth > MaxXmlDepth)
        throw EXmlError(QStringLiteral("XML nested deeper than %1 levels").arg(MaxXmlDepth));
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
        WriteNode(writer, child, depth);
    writer.writeEndElement();
}

void WriteNode(QXmlStreamWriter &writer, const QDomNode &node, int depth)
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode:
        WriteElement(writer, node.toElement(), depth + 1);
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
        WriteNode(writer, child, 0);
    // Closes what is still open, such as an empty root element (written as "<Root" until now).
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
