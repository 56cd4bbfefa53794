/*
 * Builds case-insensitive lookup tables for property captions, help texts, properties the
 * inspector never shows and one hidden property per class. Tables() fills all four the first time
 * any accessor is called, from the rows of the included data file. Every key and value is
 * upper-cased in ASCII, and every query key is treated the same way.
 */
#include "PropCaptions.h"

namespace {
// Used for the class-hidden rows too, where Name is the class and Text is the property.
struct TPropText {
    const char *Name;
    const char *Text;
};

#include "PropCaptionData.inc"

// Properties the designer edits on its own pages and buttons, which therefore have no caption.
const char *const HiddenRows[] = {
    "TextStyle", "FontName", "FontSize", "FontBold", "FontItalic", "FontUnderLine", "FontStrikeOut",
    "FontColor", "FontExtStyle", "Expr", "ControlId", "DateLinkId",
};

// The cash-on-delivery money edit does not show the recipient's-zip-code switch.
const TPropText ClassHiddenRows[] = {
    {"TQelvCnMoneyEdit", "AsAddrPaser"},
};

struct TPropTables {
    QHash<QString, QString> Captions;
    QHash<QString, QString> Helps;
    QStringList Hidden;
    QHash<QString, QString> ClassHidden;
};

// Both key and value are upper-cased; a repeated key keeps its first row, because later rows are
// skipped by contains().
template <size_t N>
void FillTable(QHash<QString, QString> &table, const TPropText (&rows)[N])
{
    for (const TPropText &row : rows) {
        const QString key = AsciiUpperCase(QString::fromUtf8(row.Name));
        if (!table.contains(key))
            table.insert(key, AsciiUpperCase(QString::fromUtf8(row.Text)));
    }
}

const TPropTables &Tables()
{
    // A function-local static, so the lambda runs once even with concurrent first callers, and the
    // tables are never rebuilt.
    static const TPropTables tables = [] {
        TPropTables t;
        FillTable(t.Captions, CaptionRows);
        FillTable(t.Helps, HelpRows);
        for (const char *name : HiddenRows)
            t.Hidden.append(AsciiUpperCase(QString::fromUtf8(name)));
        FillTable(t.ClassHidden, ClassHiddenRows);
        return t;
    }();
    return tables;
}

QString Key(const QString &name)
{
    return AsciiUpperCase(name);
}
} // namespace

// Moves 'a'..'z' down by 32 code units, so "Expr" gives "EXPR"; Chinese and accented letters stay
// as they are.
QString AsciiUpperCase(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return result;
}

const QHash<QString, QString> &PropCaptionTable() { return Tables().Captions; }
const QHash<QString, QString> &PropHelpTable() { return Tables().Helps; }
const QStringList &HiddenPropList() { return Tables().Hidden; }
const QHash<QString, QString> &ClassHiddenPropTable() { return Tables().ClassHidden; }

// The fallback is the name exactly as passed, not upper-cased.
QString GetPropCaption(const QString &name)
{
    const QString text = PropCaptionTable().value(Key(name));
    return text.trimmed().isEmpty() ? name : text;
}

QString GetPropHelp(const QString &name)
{
    const QString text = PropHelpTable().value(Key(name));
    return text.trimmed().isEmpty() ? QString() : text;
}

bool IsHiddenProp(const QString &name)
{
    return HiddenPropList().contains(Key(name));
}

// A class keeps at most one hidden property, because FillTable keeps only the first row per class.
bool IsClassHiddenProp(const QString &className, const QString &name)
{
    const QString hidden = ClassHiddenPropTable().value(Key(className));
    return Key(hidden.trimmed()) == Key(name.trimmed());
}
