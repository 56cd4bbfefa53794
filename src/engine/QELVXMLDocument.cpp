#include "QELVXMLDocument.h"

#include "AppFolder.h"
#include "CodePage.h"
#include "TextFunctions.h"

#include <QFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

// Qt's reader set as the document parse reads: namespaces not processed, so an undeclared prefix
// is a name like any other.
void ReadAsDocumentParse(QXmlStreamReader &reader)
{
    reader.setNamespaceProcessing(false);
}

bool IsXmlCharacter(std::uint32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// pugixml takes control characters, U+FFFE and U+FFFF as they stand; a lone surrogate reaches it
// as U+FFFD. Qt's reader refuses all of them.
bool HoldsCharacterXmlForbids(const QString &text)
{
    return !QStringView(text).isValidUtf16() ||
           std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isSurrogate() && !IsXmlCharacter(c.unicode()); });
}

// Whether the "&" that starts the text begins a reference Qt's reader takes: a named one of the
// five, or a number ending in ";" that names a character XML allows. pugixml leaves other
// references as written and wraps numbers past 32 bits, where Qt's reader refuses the text.
bool StartsReferenceQtTakes(std::string_view text)
{
    static constexpr std::string_view Named[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};
    if (std::any_of(std::begin(Named), std::end(Named), [&](std::string_view name) { return text.starts_with(name); }))
        return true;
    if (!text.starts_with("&#"))
        return false;
    const bool hex = text.starts_with("&#x");
    const char *const end = text.data() + text.size();
    std::uint32_t code = 0;
    const auto [last, error] = std::from_chars(text.data() + (hex ? 3 : 2), end, code, hex ? 16 : 10);
    return error == std::errc() && last != end && *last == ';' && IsXmlCharacter(code);
}

// pugixml takes ":" anywhere in a name and every byte beyond ASCII; Qt's reader allows one ":"
// between two parts and only XML's name characters. Names of neither are alike to both.
bool IsAsciiNameWithoutColon(std::string_view name)
{
    return std::none_of(name.begin(), name.end(), [](char c) { return c == ':' || (c & 0x80) != 0; });
}

// The element nodes' walk: how deep they nest, and whether they hold only what pugixml reads as
// Qt's reader does. The root element is at depth 0; markup of other kinds below it (comments,
// CDATA, processing instructions), which a template never holds, is left to Qt's reader.
class TElementWalk : public pugi::xml_tree_walker {
public:
    int Deepest = 0;
    bool SameAsQt = true;

    bool for_each(pugi::xml_node &node) override
    {
        if (node.type() == pugi::node_element) {
            Deepest = std::max(Deepest, depth() + 1);
            SameAsQt = SameAsQt && ReadAsQtReads(node);
        } else if (depth() > 0 && node.type() != pugi::node_pcdata) {
            SameAsQt = false;
        }
        return true;
    }

private:
    // pugixml also takes a repeated attribute and a raw "<" in a value (decoded, it cannot be
    // told from "&lt;", which Qt's reader takes).
    bool ReadAsQtReads(const pugi::xml_node &element)
    {
        if (!IsAsciiNameWithoutColon(element.name()))
            return false;
        FNames.clear();
        for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute()) {
            const std::string_view name = attribute.name();
            if (!IsAsciiNameWithoutColon(name) || std::string_view(attribute.value()).find('<') != std::string_view::npos)
                return false;
            FNames.push_back(name);
        }
        return !HasRepeatedName(FNames);
    }

    // The few attributes of a template's element are compared pairwise; many go through a set,
    // so that an element of thousands costs time in proportion to them.
    static bool HasRepeatedName(const std::vector<std::string_view> &names)
    {
        constexpr size_t PairwiseAtMost = 8;
        if (names.size() <= PairwiseAtMost) {
            for (size_t i = 1; i < names.size(); ++i)
                if (std::find(names.begin(), names.begin() + ptrdiff_t(i), names[i]) != names.begin() + ptrdiff_t(i))
                    return true;
            return false;
        }
        const std::unordered_set<std::string_view> distinct(names.begin(), names.end());
        return distinct.size() != names.size();
    }

    std::vector<std::string_view> FNames;   // one element's attribute names, reused element to element
};

// A text as pugixml reads it, with its standard decoding (references, line ends, white space in
// attribute values), and how that reading stands beside Qt's reader, whose messages the program gives.
class TPugiRead {
public:
    enum EStanding {
        Refused,      // pugixml refuses the text, or a document type where the document parse refuses one
        SameAsQt,     // pugixml's nodes are what Qt's reader reads
        LeftToQt,     // pugixml took the text, but Qt's reader reads it otherwise or refuses it
    };

    explicit TPugiRead(const QString &text) : FUtf8(text.toUtf8())
    {
        // A fragment, so that text beside the root stays a node to be seen.
        constexpr unsigned Options = pugi::parse_default | pugi::parse_pi | pugi::parse_comments | pugi::parse_declaration |
                                     pugi::parse_doctype | pugi::parse_fragment;
        const pugi::xml_parse_result result =
            FDocument.load_buffer(FUtf8.constData(), size_t(FUtf8.size()), Options, pugi::encoding_utf8);
        if (!result) {
            Refuse(result.description(), result.offset);
            return;
        }
        FDocument.traverse(FWalk);
        FStanding = StandingOfTakenText(text);
    }

    EStanding Standing() const { return FStanding; }
    bool HasDocumentType() const { return FHasDocumentType; }
    int Depth() const { return FWalk.Deepest; }
    const pugi::xml_document &Document() const { return FDocument; }
    // The declaration's data as the document parse keeps it; empty without one.
    const QString &Declaration() const { return FDeclaration; }

    // Why a refused text is refused, at the place the whole text gives: Qt's reader's message
    // where it refuses the text too, else pugixml's own.
    QString RefusalMessage(const QString &text) const
    {
        QXmlStreamReader reader(text);
        ReadAsDocumentParse(reader);
        while (!reader.atEnd())
            reader.readNext();
        if (reader.hasError())
            return ParseErrorMessage(reader.lineNumber(), reader.columnNumber(), reader.errorString());
        const QString before = QString::fromUtf8(FUtf8.constData(), qsizetype(FRefusedAt));
        const qsizetype lineStart = before.lastIndexOf(QLatin1Char('\n')) + 1;
        return ParseErrorMessage(before.count(QLatin1Char('\n')) + 1, before.size() - lineStart, FRefusal);
    }

private:
    void Refuse(const char *reason, ptrdiff_t offset)
    {
        FStanding = Refused;
        FRefusal = QString::fromLatin1(reason);
        FRefusedAt = std::clamp<ptrdiff_t>(offset, 0, FUtf8.size());
    }

    EStanding StandingOfTakenText(const QString &text)
    {
        // Qt's stream reader takes a document type after the root or a second one, which the
        // document parse refuses; pugixml refuses one inside an element itself.
        bool rootSeen = false;
        for (pugi::xml_node node = FDocument.first_child(); node; node = node.next_sibling()) {
            if (node.type() == pugi::node_doctype && (rootSeen || FHasDocumentType)) {
                Refuse("Unexpected document type declaration", node.offset_debug());
                return Refused;
            }
            FHasDocumentType = FHasDocumentType || node.type() == pugi::node_doctype;
            rootSeen = rootSeen || node.type() == pugi::node_element;
        }
        // Whose entities may stand for elements and text that pugixml does not read.
        if (FHasDocumentType)
            return LeftToQt;
        // One root element, after a declaration at the very start or nothing: pugixml takes text
        // and more elements beside the root, and a declaration anywhere.
        int elements = 0;
        for (pugi::xml_node node = FDocument.first_child(); node; node = node.next_sibling()) {
            if (node.type() == pugi::node_element)
                ++elements;
            else if (node.type() != pugi::node_declaration || node != FDocument.first_child() || !TakeDeclaration(text))
                return LeftToQt;
        }
        if (elements != 1 || !FWalk.SameAsQt || HoldsCharacterXmlForbids(text))
            return LeftToQt;
        // pugixml takes "]]>" in text; Qt's reader refuses it there.
        const std::string_view utf8(FUtf8.constData(), size_t(FUtf8.size()));
        if (utf8.find("]]>") != std::string_view::npos)
            return LeftToQt;
        for (size_t at = utf8.find('&'); at != std::string_view::npos; at = utf8.find('&', at + 1))
            if (!StartsReferenceQtTakes(utf8.substr(at)))
                return LeftToQt;
        return SameAsQt;
    }

    // Qt's reader judges the declaration at the start of the text (pugixml checks none of its
    // version, encoding, standalone or their order) and gives what the document parse keeps of it.
    bool TakeDeclaration(const QString &text)
    {
        const qsizetype end = text.indexOf(QLatin1String("?>"));
        if (!text.startsWith(QLatin1String("<?xml")) || end < 0)
            return false;
        QXmlStreamReader reader(text.left(end + 2));
        ReadAsDocumentParse(reader);
        if (reader.readNext() != QXmlStreamReader::StartDocument || reader.hasError() || reader.documentVersion().isEmpty())
            return false;
        FDeclaration = QStringLiteral("version='%1'").arg(reader.documentVersion());
        if (!reader.documentEncoding().isEmpty())
            FDeclaration += QStringLiteral(" encoding='%1'").arg(reader.documentEncoding());
        if (reader.isStandaloneDocument())
            FDeclaration += QStringLiteral(" standalone='yes'");
        return true;
    }

    QByteArray FUtf8;   // the text pugixml read; the place of a refusal is counted in it
    pugi::xml_document FDocument;
    TElementWalk FWalk;
    EStanding FStanding = SameAsQt;
    bool FHasDocumentType = false;
    QString FDeclaration;
    QString FRefusal;
    ptrdiff_t FRefusedAt = 0;
};

// Raises what a text that pugixml refused or nested too deep meets.
void RaiseWhenRefusedOrTooDeep(const QString &text, const TPugiRead &read)
{
    if (read.Standing() == TPugiRead::Refused)
        throw EXmlError(read.RefusalMessage(text));
    if (read.Depth() > MaxXmlDepth)
        throw EXmlError(TooDeepMessage());
}

// An attribute written empty is there: its value is empty, not null. QString::fromUtf8 drops a
// byte order mark at the start, which here is a character of the value, as Qt's reader keeps it.
QString TextOfUtf8(std::string_view utf8)
{
    static const QString Empty = QStringLiteral("");
    if (utf8.empty())
        return Empty;
    if (!utf8.starts_with("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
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

// The template's nodes from pugixml's reading of a text it reads as Qt's reader does.
TTemplateNode NodesOf(const TPugiRead &read)
{
    TSharedTexts texts;
    TTemplateNode root;
    // Each element fills the node its parent made for it; a node's list of children is sized
    // once, before any of them is filled, so the pointers into it stay valid.
    std::vector<std::pair<pugi::xml_node, TTemplateNode *>> pending;
    pending.emplace_back(read.Document().document_element(), &root);
    while (!pending.empty()) {
        const auto [element, node] = pending.back();
        pending.pop_back();
        node->Tag = texts.Of(element.name());
        bool typeSeen = false;
        for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute())
            TakeAttribute(*node, std::string_view(attribute.name()), texts.Of(attribute.value()), typeSeen);
        size_t elements = 0;
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
            elements += child.type() == pugi::node_element;
        node->Children.resize(elements);
        size_t index = 0;
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                pending.emplace_back(child, &node->Children[index++]);
    }
    return root;
}

// The document of a text pugixml reads as Qt's reader does, built from pugixml's nodes as the
// document parse builds it: the declaration an instruction, text of white space alone left out.
TQELVXMLDocument DocumentOf(const TPugiRead &read)
{
    TQELVXMLDocument document;
    const auto elementOf = [&document](const pugi::xml_node &node) {
        QDomElement element = document.createElement(QString::fromUtf8(node.name()));
        for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
            element.setAttribute(QString::fromUtf8(attribute.name()), TextOfUtf8(attribute.value()));
        return element;
    };
    const pugi::xml_node rootNode = read.Document().document_element();
    const QDomElement root = elementOf(rootNode);
    if (!read.Declaration().isEmpty())
        document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"), read.Declaration()));
    document.appendChild(root);
    // Each entry a run of siblings and the element they go into.
    std::vector<std::pair<pugi::xml_node, QDomElement>> pending;
    pending.emplace_back(rootNode.first_child(), root);
    while (!pending.empty()) {
        auto [first, parent] = pending.back();
        pending.pop_back();
        for (pugi::xml_node child = first; child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element) {
                QDomElement element = elementOf(child);
                parent.appendChild(element);
                pending.emplace_back(child.first_child(), element);
                continue;
            }
            const QString text = TextOfUtf8(child.value());
            const bool space = std::all_of(text.begin(), text.end(), [](QChar c) {
                return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
            });
            if (!space)
                parent.appendChild(document.createTextNode(text));
        }
    }
    return document;
}

} // namespace

namespace {

// Qt's reader: whether its elements nest deeper than the limit before the end or its first error.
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

// The document of the text; raises EXmlError with the message of a text it refuses.
TQELVXMLDocument ReadDocument(const QString &text)
{
    const TPugiRead read(text);
    RaiseWhenRefusedOrTooDeep(text, read);
    if (read.Standing() == TPugiRead::SameAsQt)
        return DocumentOf(read);
    // The elements a document type's entities stand for nest below what pugixml's nodes show.
    if (read.HasDocumentType() && NestedTooDeepByQtReader(text))
        throw EXmlError(TooDeepMessage());
    TQELVXMLDocument document;
    QXmlStreamReader reader(text);
    ReadAsDocumentParse(reader);
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(&reader, false, &message, &line, &column))
        throw EXmlError(ParseErrorMessage(line, column, message));
    return document;
}

} // namespace

bool ParseXmlText(const QString &text, TQELVXMLDocument &document)
{
    try {
        document = ReadDocument(text);
        return true;
    } catch (const EXmlError &) {
        document = TQELVXMLDocument();
        return false;
    }
}

TQELVXMLDocument NewXmlDocumentFromText(const QString &text, QObject *)
{
    return ReadDocument(text);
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
            // Reached only through a document type's entities: pugixml's nodes were within the limit.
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
    const TPugiRead read(text);
    RaiseWhenRefusedOrTooDeep(text, read);
    if (read.Standing() == TPugiRead::SameAsQt)
        return NodesOf(read);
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
