#include "QELVXMLDocument.h"

#include "AppFolder.h"
#include "CodePage.h"
#include "TextFunctions.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

QString TooDeepMessage()
{
    return QStringLiteral("XML nested deeper than %1 levels").arg(MaxXmlDepth);
}

QString ParseErrorMessage(qint64 line, qint64 column, const QString &message)
{
    return QStringLiteral("XML parse error at line %1, column %2: %3").arg(line).arg(column).arg(message);
}

// The text as pugixml reads it: UTF-8, every kind of node kept, nothing decoded (references, line
// ends and white space in values are left as written), text outside the root kept as nodes.
class TPugiMarkup {
public:
    explicit TPugiMarkup(const QString &text) : FUtf8(text.toUtf8())
    {
        constexpr unsigned Options = pugi::parse_pi | pugi::parse_comments | pugi::parse_cdata |
                                     pugi::parse_declaration | pugi::parse_doctype | pugi::parse_fragment;
        // The buffer ends with a zero of its own: in place, pugixml ends the last node by writing a
        // zero, and without one it would overwrite the last character, so text of one character
        // after the root would vanish.
        FUtf8.append('\0');
        FParsed = FDocument.load_buffer_inplace(FUtf8.data(), size_t(FUtf8.size()), Options, pugi::encoding_utf8);
    }
    // Whether pugixml accepts the whole text and it declares no document type (whose entities
    // could add elements pugixml does not see).
    bool Structured() const
    {
        if (!FParsed)
            return false;
        for (pugi::xml_node node = FDocument.first_child(); node; node = node.next_sibling())
            if (node.type() == pugi::node_doctype)
                return false;
        return true;
    }
    const pugi::xml_document &Document() const { return FDocument; }

private:
    QByteArray FUtf8;   // pugixml's nodes point into it
    pugi::xml_document FDocument;
    bool FParsed = false;
};

// How deep its elements nest, walked without recursion.
int ElementDepth(const pugi::xml_node &document)
{
    int depth = 0, deepest = 0;
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            deepest = std::max(deepest, ++depth);
            if (pugi::xml_node child = node.first_child()) {
                node = child;
                continue;
            }
            --depth;
        }
        while (!node.next_sibling() && node.parent() != document) {
            node = node.parent();
            --depth;
        }
        node = node.next_sibling();
    }
    return deepest;
}

// Qt's reader set as the document parse reads: namespaces not processed, so an undeclared prefix
// is a name like any other.
void ReadAsDocumentParse(QXmlStreamReader &reader)
{
    reader.setNamespaceProcessing(false);
}

// Qt's reader: whether its elements nest deeper than the limit before the end or its first error.
// The document parse reads with the same reader set the same way, so it stops at that error too
// and builds nothing deeper than what was counted here.
bool NestedTooDeepByQtReader(const QString &text)
{
    QXmlStreamReader reader(text);
    ReadAsDocumentParse(reader);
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

// The one depth rule of every parse: pugixml's nesting where it structures the text, else Qt's.
bool NestedTooDeep(const QString &text, const TPugiMarkup &markup)
{
    return markup.Structured() ? ElementDepth(markup.Document()) > MaxXmlDepth : NestedTooDeepByQtReader(text);
}

bool NestedTooDeep(const QString &text)
{
    return NestedTooDeep(text, TPugiMarkup(text));
}

// An attribute written empty is there: its value is empty, not null.
QString TextOfUtf8(std::string_view utf8)
{
    static const QString Empty = QStringLiteral("");
    return utf8.empty() ? Empty : QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Short texts repeat all through a template (names of properties, "0", "False", "NUM"): each
// is made once per read and shared. The texts it is given must outlive it.
class TSharedTexts {
public:
    QString Of(std::string_view utf8)
    {
        if (utf8.size() > 24)
            return TextOfUtf8(utf8);
        auto found = FTexts.find(utf8);
        if (found == FTexts.end())
            found = FTexts.emplace(utf8, TextOfUtf8(utf8)).first;
        return found->second;
    }

private:
    std::unordered_map<std::string_view, QString> FTexts;
};

// What loading takes of one attribute of an element: VALUE, TYPE and, from the first attribute
// named TYPE in any case, whether the element is a class element. typeSeen starts false per element.
void TakeAttribute(TTemplateNode &node, bool isValue, bool isType, bool isTypeInAnyCase, const QString &value, bool &typeSeen)
{
    if (isValue)
        node.Value = value;
    else if (isType)
        node.Type = value;
    if (!typeSeen && isTypeInAnyCase) {
        typeSeen = true;
        node.ClassType = UpperCasedEquals(value, u"CLASS");
    }
}

void TakeAttribute(TTemplateNode &node, QStringView name, const QString &value, bool &typeSeen)
{
    TakeAttribute(node, name == QLatin1String("VALUE"), name == QLatin1String("TYPE"), UpperCasedEquals(name, u"TYPE"),
                  value, typeSeen);
}

// The same for a name of ASCII characters (upper-casing changes only its letters a to z).
void TakeAttribute(TTemplateNode &node, std::string_view name, const QString &value, bool &typeSeen)
{
    const bool typeInAnyCase = name.size() == 4 && std::equal(name.begin(), name.end(), "TYPE", [](char c, char upper) {
                                   return (c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) == upper;
                               });
    TakeAttribute(node, name == "VALUE", name == "TYPE", typeInAnyCase, value, typeSeen);
}

// Whether every character is one XML allows, surrogates aside (pairs are left to Qt's reader too).
bool PlainCharacters(const QString &text)
{
    bool plain = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        plain &= (u >= 0x20 || u == u'\t' || u == u'\n' || u == u'\r') && (u < 0xD800 || u > 0xDFFF) && u < 0xFFFE;
    }
    return plain && !text.startsWith(QChar(0xFEFF));
}

bool IsPlainName(std::string_view name)
{
    const auto start = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (name.empty() || !start(name.front()))
        return false;
    return std::all_of(name.begin() + 1, name.end(), [&](char c) {
        return start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

// The reference at the start of text (its "&"): appends the character to out and returns its
// length, or 0 for one that Qt's reader refuses or that is left to it (beyond the basic plane).
size_t TakeReference(std::string_view text, std::string *out)
{
    static const std::pair<std::string_view, char> Predefined[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto &[entity, character] : Predefined)
        if (text.substr(0, entity.size()) == entity) {
            if (out)
                out->push_back(character);
            return entity.size();
        }
    if (text.substr(0, 2) != "&#")
        return 0;
    const bool hex = text.size() > 2 && text[2] == 'x';
    size_t at = hex ? 3 : 2;
    char32_t code = 0;
    int digits = 0;
    for (; at < text.size() && text[at] != ';'; ++at, ++digits) {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || digits >= 8)
            return 0;
        code = code * (hex ? 16 : 10) + char32_t(digit);
    }
    if (digits == 0 || at >= text.size())
        return 0;
    const bool character = code == 0x9 || code == 0xA || code == 0xD ||
                           (code >= 0x20 && code <= 0xFFFD && (code < 0xD800 || code >= 0xE000));
    if (!character)
        return 0;
    if (out) {
        const QByteArray utf8 = QString(QChar(char16_t(code))).toUtf8();
        out->append(utf8.constData(), size_t(utf8.size()));
    }
    return at + 1;
}

// Text between elements as Qt's reader takes it: references it knows, no "]]>".
bool PlainText(std::string_view text)
{
    if (text.find("]]>") != std::string_view::npos)
        return false;
    for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1))
        if (TakeReference(text.substr(at), nullptr) == 0)
            return false;
    return true;
}

// An attribute's value as written (in pugixml's text, which texts may share), as Qt's reader
// gives it: references replaced, each line end (CR LF counting as one) and tab a space. Empty when
// Qt's reader must decide ("<", an unknown reference).
std::optional<QString> AttributeValue(std::string_view written, TSharedTexts &texts)
{
    const bool plain = std::none_of(written.begin(), written.end(),
                                    [](char c) { return c == '&' || c == '<' || (c >= 0 && c < 0x20); });
    if (plain)
        return texts.Of(written);
    std::string value;
    value.reserve(written.size());
    for (size_t at = 0; at < written.size();) {
        const char c = written[at];
        if (c == '<')
            return std::nullopt;
        if (c == '&') {
            const size_t length = TakeReference(written.substr(at), &value);
            if (length == 0)
                return std::nullopt;
            at += length;
            continue;
        }
        if (c == '\r' && at + 1 < written.size() && written[at + 1] == '\n')
            ++at;
        value.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
        ++at;
    }
    return TextOfUtf8(value);
}

// <?xml version="1.0"?> with an optional encoding and standalone, in that order, as Qt's reader takes it.
bool PlainDeclaration(const pugi::xml_node &declaration)
{
    pugi::xml_attribute attribute = declaration.first_attribute();
    if (!attribute || std::string_view(attribute.name()) != "version" || std::string_view(attribute.value()) != "1.0")
        return false;
    attribute = attribute.next_attribute();
    if (attribute && std::string_view(attribute.name()) == "encoding") {
        const std::string_view name = attribute.value();
        if (name.empty() || !IsPlainName(name) || name.front() == '_')
            return false;
        attribute = attribute.next_attribute();
    }
    if (attribute && std::string_view(attribute.name()) == "standalone") {
        const std::string_view value = attribute.value();
        if (value != "yes" && value != "no")
            return false;
        attribute = attribute.next_attribute();
    }
    return !attribute;
}

// The template's nodes from pugixml's reading. Empty where the text holds what pugixml reads more
// loosely than Qt's reader, or what a template never holds (comments, CDATA, processing
// instructions, names beyond ASCII letters, digits, "_", "-" and "."): Qt's reader decides those.
std::optional<TTemplateNode> NodesOf(const QString &text, const TPugiMarkup &markup)
{
    if (!PlainCharacters(text))
        return std::nullopt;
    TSharedTexts texts;
    TTemplateNode root;
    bool haveRoot = false;
    for (pugi::xml_node node = markup.Document().first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_declaration) {
            // Only as the very first characters of the text.
            if (node != markup.Document().first_child() || !text.startsWith(QLatin1String("<?xml")) ||
                !PlainDeclaration(node))
                return std::nullopt;
        } else if (node.type() != pugi::node_element || haveRoot) {
            return std::nullopt;
        } else {
            haveRoot = true;
        }
    }
    if (!haveRoot)
        return std::nullopt;

    // Each element fills the node its parent made for it; a node's list of children is sized
    // once, before any of them is filled, so the pointers into it stay valid.
    std::vector<std::pair<pugi::xml_node, TTemplateNode *>> pending;
    pending.emplace_back(markup.Document().document_element(), &root);
    std::vector<std::string_view> names;
    while (!pending.empty()) {
        const auto [element, node] = pending.back();
        pending.pop_back();
        const std::string_view tag = element.name();
        if (!IsPlainName(tag))
            return std::nullopt;
        node->Tag = texts.Of(tag);
        bool typeSeen = false;
        names.clear();
        for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute()) {
            const std::string_view written = attribute.name();
            if (!IsPlainName(written) || std::find(names.begin(), names.end(), written) != names.end())
                return std::nullopt;
            names.push_back(written);
            std::optional<QString> value = AttributeValue(attribute.value(), texts);
            if (!value)
                return std::nullopt;
            TakeAttribute(*node, written, *value, typeSeen);
        }
        size_t elements = 0;
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element)
                ++elements;
            else if (child.type() != pugi::node_pcdata || !PlainText(child.value()))
                return std::nullopt;
        }
        node->Children.resize(elements);
        size_t index = 0;
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                pending.emplace_back(child, &node->Children[index++]);
    }
    return root;
}

} // namespace

namespace {

// The document parse of a text the depth rule has let through; false with the parser's message.
bool SetDocumentContent(TQELVXMLDocument &document, const QString &text, QString *message, int *line, int *column)
{
    QXmlStreamReader reader(text);
    ReadAsDocumentParse(reader);
    return document.setContent(&reader, false, message, line, column);
}

} // namespace

bool ParseXmlText(const QString &text, TQELVXMLDocument &document)
{
    document = TQELVXMLDocument();
    if (NestedTooDeep(text))
        return false;
    return SetDocumentContent(document, text, nullptr, nullptr, nullptr);
}

TQELVXMLDocument NewXmlDocumentFromText(const QString &text, QObject *)
{
    if (NestedTooDeep(text))
        throw EXmlError(TooDeepMessage());
    TQELVXMLDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!SetDocumentContent(document, text, &message, &line, &column))
        throw EXmlError(ParseErrorMessage(line, column, message));
    return document;
}

namespace {

// The nodes as Qt's reader reads the text; its message for a text it refuses.
TTemplateNode ReadNodesByQtReader(const QString &text)
{
    QXmlStreamReader reader(text);
    ReadAsDocumentParse(reader);
    TTemplateNode root;
    bool haveRoot = false;
    std::vector<TTemplateNode *> open;   // each an element of its parent's list, which grows no more while it is open
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (open.size() >= size_t(MaxXmlDepth))
                throw EXmlError(TooDeepMessage());
            TTemplateNode *node = nullptr;
            if (!open.empty())
                node = &open.back()->Children.emplace_back();
            else if (!haveRoot)
                node = &root;
            else
                continue;   // a second root: the reader refuses it itself
            haveRoot = true;
            node->Tag = reader.qualifiedName().toString();
            bool typeSeen = false;
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                TakeAttribute(*node, attribute.qualifiedName(), attribute.value().toString(), typeSeen);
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

TTemplateNode ReadTemplateNodes(const QString &text)
{
    const TPugiMarkup markup(text);
    if (markup.Structured()) {
        if (ElementDepth(markup.Document()) > MaxXmlDepth)
            throw EXmlError(TooDeepMessage());
        if (std::optional<TTemplateNode> root = NodesOf(text, markup))
            return std::move(*root);
    }
    // Qt's reader counts the depth as it goes, as the document parse's check does.
    return ReadNodesByQtReader(text);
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
    // Closes what is still open, such as an empty root element whose start tag the writer holds open.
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
