/*
 * Turns formula text into statements and each expression into a parameterised select list.
 * Tokenize cuts an expression into numbers, 32-hex-digit control IDs, upper-cased keywords and
 * operator symbols, refusing any other run. TFormulaParser then walks the tokens by recursive
 * descent, appending SQL text to Output and each ID to Ids as it meets them, so the IDs stay in
 * the order of their "?" markers. Any refusal from either stage is thrown as ERefused, which
 * ParseFormulaExpression turns into a query with Accepted false.
 */
#include "MainFormulas.h"

#include <QRegularExpression>
#include <stdexcept>
#include <vector>

// Each statement keeps its closing ";": "a=1; b=2" gives "a=1;" and " b=2".
QStringList SplitStatements(const QString &text)
{
    QStringList statements;
    QString current;
    for (const QChar c : text) {
        current += c;
        if (c == u';') {
            statements << current;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current;
    QStringList kept;
    for (const QString &statement : statements)
        if (!statement.trimmed().isEmpty())
            kept << statement;
    return kept;
}

namespace {

enum class TTokenKind { Number, ControlId, Word, Symbol, End };

struct TToken {
    TTokenKind Kind;
    QString Text;   // words upper-cased
};

struct ERefused : std::runtime_error {
    ERefused() : std::runtime_error("formula refused") {}
};

// Digits, ASCII letters, "_" and "." form one run, so "1.5", "ROUND" and an ID are each read
// whole; any other letter is refused.
bool IsWordChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'.';
}

std::vector<TToken> Tokenize(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    static const QRegularExpression controlId(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    static const QStringList words{QStringLiteral("COALESCE"), QStringLiteral("ROUND"), QStringLiteral("MINVALUE"),
                                   QStringLiteral("MAXVALUE"), QStringLiteral("CASE"),  QStringLiteral("WHEN"),
                                   QStringLiteral("THEN"),     QStringLiteral("ELSE"),  QStringLiteral("END")};
    std::vector<TToken> tokens;
    int i = 0;
    const int size = int(text.size());
    while (i < size) {
        const QChar c = text[i];
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            ++i;
            continue;
        }
        if (IsWordChar(c)) {
            int end = i;
            while (end < size && IsWordChar(text[end]))
                ++end;
            const QString run = text.mid(i, end - i);
            i = end;
            // The ID test comes first, so a run of 32 digits is taken as an ID, not a number. A
            // run that is neither, such as "1.2.3" or "SELECT", is refused.
            if (controlId.match(run).hasMatch())
                tokens.push_back({TTokenKind::ControlId, run});
            else if (number.match(run).hasMatch())
                tokens.push_back({TTokenKind::Number, run});
            else if (words.contains(run.toUpper()))
                tokens.push_back({TTokenKind::Word, run.toUpper()});
            else
                throw ERefused();
            continue;
        }
        // "<=", ">=" and "<>" are taken before the single characters, so the parser sees each as
        // one token.
        if ((c == u'<' || c == u'>') && i + 1 < size && (text[i + 1] == u'=' || (c == u'<' && text[i + 1] == u'>'))) {
            tokens.push_back({TTokenKind::Symbol, text.mid(i, 2)});
            i += 2;
            continue;
        }
        if (QStringLiteral("+-*/(),=<>").contains(c)) {
            tokens.push_back({TTokenKind::Symbol, QString(c)});
            ++i;
            continue;
        }
        throw ERefused();
    }
    tokens.push_back({TTokenKind::End, QString()});
    return tokens;
}

// Recursive descent over the tokens, writing the query's select list as it goes.
class TFormulaParser {
public:
    // The scale is one above the price decimals and the precision nine more than that: with 2
    // price decimals each ID is written as cast(? as numeric(11, 3)).
    TFormulaParser(std::vector<TToken> tokens, int priceDecimals)
        : FTokens(std::move(tokens)),
          FParameter(QStringLiteral("cast(? as numeric(%1, %2))").arg(priceDecimals + 9).arg(priceDecimals + 1))
    {
    }

    // The whole token list must be used: "1 2" parses 1, then finds a Number where End is needed
    // and refuses.
    void Parse()
    {
        Expression();
        if (Peek().Kind != TTokenKind::End)
            throw ERefused();
    }
    QString Output;
    QStringList Ids;

private:
    const TToken &Peek() const { return FTokens[FPos]; }
    bool IsSymbol(const char *symbol) const
    {
        return Peek().Kind == TTokenKind::Symbol && Peek().Text == QLatin1String(symbol);
    }
    bool IsWord(const char *word) const { return Peek().Kind == TTokenKind::Word && Peek().Text == QLatin1String(word); }
    // ExpectSymbol and ExpectWord check the next token, copy it into Output and step over it.
    // Words get a blank on each side so they never run into their neighbours.
    void ExpectSymbol(const char *symbol)
    {
        if (!IsSymbol(symbol))
            throw ERefused();
        Output += QLatin1String(symbol);
        ++FPos;
    }
    void ExpectWord(const char *word)
    {
        if (!IsWord(word))
            throw ERefused();
        Output += u' ' + QLatin1String(word) + u' ';
        ++FPos;
    }
    // Guards against statements nested deep enough to exhaust the stack.
    struct TDepth {
        // Expression and Unary each take one level, so deeply nested parentheses and long runs of
        // minus signs both reach the limit of 200.
        explicit TDepth(int &depth) : FDepth(++depth)
        {
            if (depth > 200)
                throw ERefused();
        }
        ~TDepth() { --FDepth; }
        int &FDepth;
    };

    // The loop makes + and - left-associative, and Term does the same one level lower for * and /.
    // Thus "1-2*3" is written "1.0 - 2.0 * 3.0" and SQL gives it the same precedence.
    void Expression()
    {
        TDepth depth(FDepth);
        Term();
        while (IsSymbol("+") || IsSymbol("-")) {
            Output += u' ' + Peek().Text + u' ';
            ++FPos;
            Term();
        }
    }

    void Term()
    {
        Unary();
        while (IsSymbol("*") || IsSymbol("/")) {
            Output += u' ' + Peek().Text + u' ';
            ++FPos;
            Unary();
        }
    }

    void Unary()
    {
        TDepth depth(FDepth);
        if (IsSymbol("-")) {
            // Two minus signs written together would start an SQL comment.
            if (Output.endsWith(u'-'))
                Output += u' ';
            // "--2" is written "- -2.0", while in "1 - -2" the binary minus already ends in a
            // blank.
            Output += u'-';
            ++FPos;
            Unary();
            return;
        }
        Primary();
    }

    void Number(const QString &text)
    {
        // "7" and "7." become "7.0"; fractions stay as written.
        QString literal = text.startsWith(u'.') ? u'0' + text : text;
        // A leading point gets a zero first: ".5" becomes "0.5"; a number with digits after its
        // point, such as "1.25", is left as written.
        if (!literal.contains(u'.'))
            literal += QStringLiteral(".0");
        else if (literal.endsWith(u'.'))
            literal += u'0';
        Output += literal;
    }

    void Primary()
    {
        const TToken token = Peek();
        switch (token.Kind) {
        case TTokenKind::Number:
            ++FPos;
            Number(token.Text);
            return;
        // Each ID adds one parameter marker and one entry of Ids, so an ID used twice is bound
        // twice.
        case TTokenKind::ControlId:
            ++FPos;
            Output += FParameter;
            Ids << token.Text;
            return;
        case TTokenKind::Symbol:
            if (token.Text == u'(') {
                ExpectSymbol("(");
                Expression();
                ExpectSymbol(")");
                return;
            }
            throw ERefused();
        case TTokenKind::Word:
            if (token.Text == QLatin1String("CASE"))
                return CaseExpression();
            if (token.Text == QLatin1String("ROUND"))
                return RoundCall();
            if (token.Text == QLatin1String("COALESCE") || token.Text == QLatin1String("MINVALUE")
                || token.Text == QLatin1String("MAXVALUE"))
                return ListCall(token.Text);
            throw ERefused();
        case TTokenKind::End:
            throw ERefused();
        }
    }

    // COALESCE, MINVALUE and MAXVALUE take one or more expressions, written with ", " between
    // them.
    void ListCall(const QString &name)
    {
        ++FPos;
        Output += name;
        ExpectSymbol("(");
        Expression();
        while (IsSymbol(",")) {
            ExpectSymbol(",");
            Output += u' ';
            Expression();
        }
        ExpectSymbol(")");
    }

    // ROUND(value [, places]): places is an integer literal, written as one.
    void RoundCall()
    {
        ++FPos;
        Output += QStringLiteral("ROUND");
        ExpectSymbol("(");
        Expression();
        if (IsSymbol(",")) {
            ExpectSymbol(",");
            Output += u' ';
            // The places are copied as an integer of one or two digits, with an optional minus
            // before them, so ROUND(x, 2) keeps "2" rather than becoming "2.0".
            if (IsSymbol("-")) {
                Output += u'-';
                ++FPos;
            }
            static const QRegularExpression integer(QStringLiteral("^\\d{1,2}$"));
            if (Peek().Kind != TTokenKind::Number || !integer.match(Peek().Text).hasMatch())
                throw ERefused();
            Output += Peek().Text;
            ++FPos;
        }
        ExpectSymbol(")");
    }

    // At least one WHEN branch and an ELSE are required: "CASE WHEN x > 0 THEN x END" is refused
    // for lack of ELSE.
    void CaseExpression()
    {
        ExpectWord("CASE");
        if (!IsWord("WHEN"))
            throw ERefused();
        while (IsWord("WHEN")) {
            ExpectWord("WHEN");
            Condition();
            ExpectWord("THEN");
            Expression();
        }
        ExpectWord("ELSE");
        Expression();
        ExpectWord("END");
    }

    void Condition()
    {
        Expression();
        // The comparison tokens arrive whole from Tokenize, so checking "<" before "<=" cannot
        // match the first character of "<=".
        static const char *const comparisons[] = {"=", "<>", "<", "<=", ">", ">="};
        for (const char *comparison : comparisons)
            if (IsSymbol(comparison)) {
                Output += u' ' + Peek().Text + u' ';
                ++FPos;
                Expression();
                return;
            }
        throw ERefused();
    }

    std::vector<TToken> FTokens;
    size_t FPos = 0;
    int FDepth = 0;
    QString FParameter;
};

} // namespace

// Only ERefused is caught, and it returns the query with Accepted false and empty fields; any
// other exception passes to the caller.
TFormulaQuery ParseFormulaExpression(const QString &expression, int priceDecimals)
{
    TFormulaQuery query;
    try {
        TFormulaParser parser(Tokenize(expression), priceDecimals);
        parser.Parse();
        query.Accepted = true;
        query.SelectList = parser.Output;
        query.ControlIds = parser.Ids;
    } catch (const ERefused &) {
    }
    return query;
}
