#include "QELVXMLDocument.h"

#include "AppFolder.h"
#include "CodePage.h"
#include "TextFunctions.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <functional>
#include <optional>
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

// What loading takes of one attribute of an element: VALUE, TYPE and, from the first attribute
// named TYPE in any case, whether the element is a class element. typeSeen starts false per element.
void TakeAttribute(TTemplateNode &node, QStringView name, QStringView value, bool &typeSeen, TSharedTexts &texts)
{
    if (name == QLatin1String("VALUE"))
        node.Value = texts.Of(value);
    else if (name == QLatin1String("TYPE"))
        node.Type = texts.Of(value);
    if (!typeSeen && UpperCasedEquals(name, u"TYPE")) {
        typeSeen = true;
        node.ClassType = UpperCasedEquals(value, u"CLASS");
    }
}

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
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                TakeAttribute(*node, attribute.qualifiedName(), attribute.value(), typeSeen, texts);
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

// A reader for the markup this program writes: an optional declaration, elements with quoted
// attributes, white space and plain text between them. For anything else (comments, CDATA,
// processing instructions, a document type, names beyond ASCII letters, digits, "_", "-" and ".",
// references other than the predefined ones and character references, raw line ends or tabs in a
// value, control characters, surrogates, "&" in text, deep nesting, and whatever the stream
// reader refuses) it answers nothing, and the stream reader reads the text. What it does answer
// is what the stream reader reads, in a single pass and without the reader's token objects.
class TPlainMarkupReader {
public:
    explicit TPlainMarkupReader(const QString &text)
        : FData(reinterpret_cast<const char16_t *>(text.utf16())), FSize(text.size())
    {
    }

    std::optional<TTemplateNode> Read()
    {
        if (FSize >= 2 && FData[0] == u'<' && FData[1] == u'?' && !Declaration())
            return std::nullopt;
        TTemplateNode root;
        std::vector<TTemplateNode *> open;   // as in ReadNodes: a parent's list grows no more while a child is open
        bool rootDone = false;
        while (FAt < FSize) {
            if (FData[FAt] != u'<') {
                if (!Text(open.empty()))
                    return std::nullopt;
                continue;
            }
            if (FAt + 1 >= FSize)
                return std::nullopt;
            if (FData[FAt + 1] == u'/') {
                if (open.empty())
                    return std::nullopt;
                FAt += 2;
                const QStringView name = Name();
                if (name.isEmpty() || name != open.back()->Tag)
                    return std::nullopt;
                SkipSpace();
                if (!Take(u'>'))
                    return std::nullopt;
                open.pop_back();
                rootDone = open.empty();
                continue;
            }
            if (rootDone || open.size() >= MaxOpenElements)
                return std::nullopt;
            ++FAt;
            TTemplateNode *node = open.empty() ? &root : &open.back()->Children.emplace_back();
            bool closed = false;
            if (!StartTag(*node, closed))
                return std::nullopt;
            if (closed)
                rootDone = open.empty();
            else
                open.push_back(node);
        }
        if (!rootDone)
            return std::nullopt;
        return root;
    }

private:
    // Far below the limit the stream reader path guards; deeper templates go to it.
    static constexpr size_t MaxOpenElements = 64;

    static bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
    static bool IsNameStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
    static bool IsNameChar(char16_t c)
    {
        return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    }
    // A character the reader takes in text or a value as it stands (line ends and tabs aside).
    static bool IsPlainChar(char16_t c) { return c >= 0x20 && (c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD)); }

    bool Take(char16_t c)
    {
        if (FAt >= FSize || FData[FAt] != c)
            return false;
        ++FAt;
        return true;
    }
    bool TakeText(QLatin1String text)
    {
        if (FSize - FAt < text.size() || QStringView(FData + FAt, text.size()) != text)
            return false;
        FAt += text.size();
        return true;
    }
    qsizetype SkipSpace()
    {
        const qsizetype from = FAt;
        while (FAt < FSize && IsSpace(FData[FAt]))
            ++FAt;
        return FAt - from;
    }
    QStringView Name()
    {
        const qsizetype from = FAt;
        if (FAt < FSize && IsNameStart(FData[FAt]))
            for (++FAt; FAt < FSize && IsNameChar(FData[FAt]);)
                ++FAt;
        return QStringView(FData + from, FAt - from);
    }
    // A quoted declaration value whose characters all pass the test.
    bool DeclarationValue(const std::function<bool(QStringView)> &valid)
    {
        if (FAt >= FSize || (FData[FAt] != u'"' && FData[FAt] != u'\''))
            return false;
        const char16_t quote = FData[FAt++];
        const qsizetype from = FAt;
        while (FAt < FSize && FData[FAt] != quote)
            ++FAt;
        if (FAt >= FSize)
            return false;
        return valid(QStringView(FData + from, FAt++ - from));
    }
    bool Equals()
    {
        SkipSpace();
        if (!Take(u'='))
            return false;
        SkipSpace();
        return true;
    }
    // <?xml version="1.0" encoding="..." standalone="..."?>, the last two optional, in this order.
    bool Declaration()
    {
        if (!TakeText(QLatin1String("<?xml")) || SkipSpace() == 0 || !TakeText(QLatin1String("version")) || !Equals()
            || !DeclarationValue([](QStringView v) { return v == QLatin1String("1.0"); }))
            return false;
        qsizetype space = SkipSpace();
        if (space > 0 && TakeText(QLatin1String("encoding"))) {
            if (!Equals() || !DeclarationValue([](QStringView v) {
                    if (v.isEmpty() || !((v[0] >= u'A' && v[0] <= u'Z') || (v[0] >= u'a' && v[0] <= u'z')))
                        return false;
                    return std::all_of(v.begin(), v.end(), [](QChar c) {
                        const char16_t u = c.unicode();
                        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                               u == u'.' || u == u'_' || u == u'-';
                    });
                }))
                return false;
            space = SkipSpace();
        }
        if (space > 0 && TakeText(QLatin1String("standalone"))) {
            if (!Equals() || !DeclarationValue([](QStringView v) { return v == QLatin1String("yes") || v == QLatin1String("no"); }))
                return false;
            SkipSpace();
        }
        return TakeText(QLatin1String("?>"));
    }
    // Text up to the next "<": plain characters, white space only outside the root.
    bool Text(bool outsideRoot)
    {
        for (; FAt < FSize && FData[FAt] != u'<'; ++FAt) {
            const char16_t c = FData[FAt];
            if (IsSpace(c))
                continue;
            if (outsideRoot || c == u'&' || !IsPlainChar(c))
                return false;
            if (c == u'>' && FAt >= 2 && FData[FAt - 1] == u']' && FData[FAt - 2] == u']')
                return false;
        }
        return true;
    }
    // One reference in a value, from its "&": the character it stands for, or 0 when the reader
    // would refuse it or this reader leaves it to the stream reader.
    char16_t Reference()
    {
        static const struct {
            QLatin1String Text;
            char16_t Character;
        } Predefined[] = {{QLatin1String("&lt;"), u'<'},
                          {QLatin1String("&gt;"), u'>'},
                          {QLatin1String("&amp;"), u'&'},
                          {QLatin1String("&quot;"), u'"'},
                          {QLatin1String("&apos;"), u'\''}};
        for (const auto &entity : Predefined)
            if (TakeText(entity.Text))
                return entity.Character;
        if (!TakeText(QLatin1String("&#")))
            return 0;
        const bool hex = Take(u'x');
        quint32 code = 0;
        int digits = 0;
        for (; FAt < FSize && FData[FAt] != u';'; ++FAt, ++digits) {
            const char16_t c = FData[FAt];
            int digit = -1;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            if (digit < 0 || digits >= 8)
                return 0;
            code = code * (hex ? 16 : 10) + quint32(digit);
        }
        if (digits == 0 || !Take(u';'))
            return 0;
        const bool character = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xFFFD && (code < 0xD800 || code >= 0xE000));
        return character ? char16_t(code) : 0;
    }
    // After "<": the name, the attributes and the end of the start tag; closed for "/>".
    bool StartTag(TTemplateNode &node, bool &closed)
    {
        const QStringView tag = Name();
        if (tag.isEmpty())
            return false;
        node.Tag = FTexts.Of(tag);
        bool typeSeen = false;
        FNames.clear();
        for (;;) {
            const qsizetype space = SkipSpace();
            if (Take(u'>'))
                return true;
            if (TakeText(QLatin1String("/>"))) {
                closed = true;
                return true;
            }
            const QStringView name = Name();
            if (space == 0 || name.isEmpty() || !Equals())
                return false;
            for (const QStringView &seen : FNames)
                if (seen == name)
                    return false;
            FNames.push_back(name);
            if (FAt >= FSize || (FData[FAt] != u'"' && FData[FAt] != u'\''))
                return false;
            const char16_t quote = FData[FAt++];
            const qsizetype from = FAt;
            bool referenced = false;
            for (; FAt < FSize && FData[FAt] != quote; ++FAt) {
                const char16_t c = FData[FAt];
                if (c == u'&')
                    referenced = true;
                else if (c == u'<' || !IsPlainChar(c))
                    return false;
            }
            if (FAt >= FSize)
                return false;
            const qsizetype end = FAt++;
            QString decoded;
            QStringView value(FData + from, end - from);
            if (referenced) {
                decoded.reserve(value.size());
                const qsizetype after = FAt;
                FAt = from;
                while (FAt < end) {
                    if (FData[FAt] != u'&') {
                        const qsizetype run = FAt;
                        while (FAt < end && FData[FAt] != u'&')
                            ++FAt;
                        decoded.append(QStringView(FData + run, FAt - run));
                        continue;
                    }
                    const char16_t c = Reference();
                    if (c == 0 || FAt > end)
                        return false;
                    decoded.append(QChar(c));
                }
                FAt = after;
                value = decoded;
            }
            TakeAttribute(node, name, value, typeSeen, FTexts);
        }
    }

    const char16_t *FData;
    qsizetype FSize;
    qsizetype FAt = 0;
    TSharedTexts FTexts;
    std::vector<QStringView> FNames;   // the attributes of the start tag being read
};

} // namespace

// Long plain VALUE attributes (a stored photo) are taken straight from the text: the reader is
// given the text with them emptied, since it spends longer on 100 KB of base64 one character at a
// time than on the whole rest of a template. Taking plain characters out of a quoted value changes
// neither the markup nor what is well formed; a text refused this way is read again whole, so that
// the message and its place are the reader's own for the text as stored.
TTemplateNode ReadTemplateNodes(const QString &text)
{
    if (std::optional<TTemplateNode> root = TPlainMarkupReader(text).Read())
        return std::move(*root);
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
