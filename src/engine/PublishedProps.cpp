/*
 * Builds the published-property descriptors of each class, caches them, and reads or writes values
 * through them. OwnProperties answers a class's registered table, or else descriptors built once
 * from its own Qt properties. Chain joins these along the superclass line, base first, and is
 * cached per most-derived class; ByName indexes a chain for lookup by name. All caches live in one
 * static TPropertyTables. Registering a class empties the chain and name caches, since both point
 * into descriptor vectors that a new table replaces. The text functions convert between stored
 * text and the QVariant that each kind's Get and Set use.
 */
#include "PublishedProps.h"

#include "FormatSettings.h"

#include <QHash>
#include <QMetaClassInfo>
#include <QMetaEnum>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <unordered_map>
#include <vector>

namespace {

// Element references of an unordered_map stay valid when it grows, so descriptors can be handed out
// by pointer; only a new registration of the same class replaces them.
struct TPropertyTables {
    // Tables given to RegisterPublishedProperties, keyed by the class they describe; they take
    // precedence over a class's Qt properties.
    std::unordered_map<const QMetaObject *, std::vector<TPublishedProperty>> Registered;
    // Descriptors built from a class's Qt properties on first request and kept for the rest of the
    // process.
    std::unordered_map<const QMetaObject *, std::vector<TPublishedProperty>> FromQt;
    // Per most-derived class, pointers into Registered and FromQt rows, base classes first.
    std::unordered_map<const QMetaObject *, QList<const TPublishedProperty *>> Chains;
    // Case-folded name -> the chain's last row of that name, what the lookup by name answers;
    // each row's own spelling answers the same, so names read as registered are not folded.
    std::unordered_map<const QMetaObject *, QHash<QString, const TPublishedProperty *>> ByName;
};

TPropertyTables &Tables()
{
    static TPropertyTables tables;
    return tables;
}

bool PublishesQtProperties(const QMetaObject *meta)
{
    // indexOfClassInfo also finds entries declared by base classes, so the offset test keeps only
    // this class's own; a subclass of a marked class publishes its Qt properties only when it is
    // marked too.
    const int index = meta->indexOfClassInfo("Published");
    return index >= meta->classInfoOffset() &&
           qstrcmp(meta->classInfo(index).value(), "QtProperties") == 0;
}

std::vector<TPublishedProperty> DescribeQtProperties(const QMetaObject *meta)
{
    std::vector<TPublishedProperty> list;
    // Starting at propertyOffset skips inherited Q_PROPERTYs; those come, if at all, from the base
    // class's own rows in the chain.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        TPublishedProperty row;
        row.Name = QString::fromLatin1(property.name());
        // An ENUM travels as the key's position in the enumerator, not its numeric value: with
        // keys A=1 and B=4, reading B gives 1 and writing 1 writes 4.
        if (property.isEnumType()) {
            const QMetaEnum values = property.enumerator();
            row.Kind = pkEnum;
            for (int k = 0; k < values.keyCount(); ++k)
                row.EnumNames.append(QString::fromLatin1(values.key(k)));
            row.Get = [property](const QObject *o) {
                const QMetaEnum values = property.enumerator();
                const int value = property.read(o).toInt();
                for (int k = 0; k < values.keyCount(); ++k)
                    if (values.value(k) == value)
                        return QVariant(k);
                // A stored value that matches no key reads as ordinal 0.
                return QVariant(0);
            };
            row.Set = [property](QObject *o, const QVariant &v) {
                property.write(o, property.enumerator().value(v.toInt()));
            };
            list.push_back(row);
            continue;
        }
        switch (property.metaType().id()) {
        case QMetaType::QString:
            row.Kind = pkChar;
            break;
        case QMetaType::Bool:
            // A bool becomes a two-name ENUM, 0 for False and 1 for True, like BoolProperty.
            row.Kind = pkEnum;
            row.EnumNames = {QStringLiteral("False"), QStringLiteral("True")};
            row.Get = [property](const QObject *o) { return QVariant(property.read(o).toBool() ? 1 : 0); };
            row.Set = [property](QObject *o, const QVariant &v) { property.write(o, v.toInt() != 0); };
            list.push_back(row);
            continue;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
            row.Kind = pkNum;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            row.Kind = pkFloat;
            break;
        default:
            // Properties of other types get no row, so they are neither written nor read.
            continue;   // kinds a template does not store
        }
        // The kind is copied out so the lambda does not depend on the row, which is copied into
        // the list.
        const TPropertyKind kind = row.Kind;
        // Reads widen to the QVariant types the descriptor contract names: qint64 for NUM, double
        // for FLOAT, QString for CHAR.
        row.Get = [property, kind](const QObject *o) {
            const QVariant value = property.read(o);
            if (kind == pkNum)
                return QVariant(value.toLongLong());
            if (kind == pkFloat)
                return QVariant(value.toDouble());
            return QVariant(value.toString());
        };
        // The incoming value is converted to the property's own type before writing, so a qint64 5
        // becomes int 5 for an int property.
        row.Set = [property](QObject *o, const QVariant &v) {
            QVariant value = v;
            value.convert(property.metaType());
            property.write(o, value);
        };
        list.push_back(row);
    }
    return list;
}

const std::vector<TPublishedProperty> *OwnProperties(const QMetaObject *meta)
{
    TPropertyTables &tables = Tables();
    if (auto found = tables.Registered.find(meta); found != tables.Registered.end())
        return &found->second;
    if (!PublishesQtProperties(meta))
        return nullptr;
    auto found = tables.FromQt.find(meta);
    if (found == tables.FromQt.end())
        found = tables.FromQt.emplace(meta, DescribeQtProperties(meta)).first;
    return &found->second;
}

const QList<const TPublishedProperty *> &Chain(const QMetaObject *meta)
{
    TPropertyTables &tables = Tables();
    if (auto found = tables.Chains.find(meta); found != tables.Chains.end())
        return found->second;
    QList<const QMetaObject *> classes;
    // Walks up to the root and prepends, so classes lists root first; a class with neither a table
    // nor the class info adds no rows.
    for (const QMetaObject *m = meta; m; m = m->superClass())
        classes.prepend(m);
    QList<const TPublishedProperty *> chain;
    for (const QMetaObject *m : classes)
        if (const std::vector<TPublishedProperty> *own = OwnProperties(m))
            for (const TPublishedProperty &row : *own)
                chain.append(&row);
    // The reference handed back stays valid until a registration empties Chains.
    return tables.Chains.emplace(meta, chain).first->second;
}

} // namespace

QLatin1String PropertyKindLatin1(TPropertyKind kind)
{
    // Indexed by the enum's order, pkChar through pkFloat.
    static const char *const Texts[] = {"CHAR", "ENUM", "NUM", "FLOAT"};
    return QLatin1String(Texts[kind]);
}

QString PropertyKindText(TPropertyKind kind)
{
    return PropertyKindLatin1(kind);
}

void RegisterPublishedProperties(const QMetaObject *meta, QList<TPublishedProperty> properties)
{
    TPropertyTables &tables = Tables();
    tables.Registered[meta] = std::vector<TPublishedProperty>(properties.begin(), properties.end());
    // Emptying both caches drops every pointer into the replaced vector; they are rebuilt on the
    // next lookup.
    tables.Chains.clear();
    tables.ByName.clear();
}

QList<const TPublishedProperty *> PublishedProperties(const QObject *object)
{
    return object ? Chain(object->metaObject()) : QList<const TPublishedProperty *>();
}

const TPublishedProperty *FindPublishedProperty(const QObject *object, const QString &name)
{
    if (!object)
        return nullptr;
    const QMetaObject *meta = object->metaObject();
    TPropertyTables &tables = Tables();
    auto found = tables.ByName.find(meta);
    if (found == tables.ByName.end()) {
        QHash<QString, const TPublishedProperty *> byName;
        // Later rows overwrite earlier ones under the same folded key, so the most derived
        // declaration wins.
        for (const TPublishedProperty *row : Chain(meta))
            byName.insert(row->Name.toCaseFolded(), row);
        // Each row's exact spelling maps to that same winner: with base "Color" and derived
        // "color", both spellings and "COLOR" answer the derived row.
        for (const TPublishedProperty *row : Chain(meta))
            byName.insert(row->Name, byName.value(row->Name.toCaseFolded()));
        found = tables.ByName.emplace(meta, std::move(byName)).first;
    }
    // An exact spelling hits without folding; any other casing is folded and looked up again,
    // nullptr when still absent.
    if (auto exact = found->second.constFind(name); exact != found->second.cend())
        return exact.value();
    return found->second.value(name.toCaseFolded(), nullptr);
}

bool PublishesProperty(const QObject *object, const QString &name)
{
    return FindPublishedProperty(object, name) != nullptr;
}

QString PublishedValueText(const QObject *object, const TPublishedProperty &property)
{
    const QVariant value = property.Get(object);
    switch (property.Kind) {
    case pkChar:
        return value.toString();
    case pkEnum:
        // An ordinal outside EnumNames gives an empty text.
        return property.EnumNames.value(value.toInt());
    case pkNum:
        return QString::number(value.toLongLong());
    case pkFloat:
        return FloatToStr(value.toDouble());
    }
    return QString();
}

bool SetPublishedValueText(QObject *object, const TPublishedProperty &property, const QString &text)
{
    QVariant value;
    switch (property.Kind) {
    case pkChar:
        value = text;
        break;
    case pkEnum: {
        const qsizetype ordinal = property.EnumNames.indexOf(text);   // exact: "true" is no name
        if (ordinal < 0)
            return false;
        value = int(ordinal);
        break;
    }
    case pkNum: {
        qint64 number = 0;
        // Unparsable text returns before Set is called, so the property keeps its value.
        if (!TryStrToInt64(text, number))
            return false;
        value = number;
        break;
    }
    case pkFloat: {
        double number = 0;
        if (!TryStrToFloat(text, number))
            return false;
        value = number;
        break;
    }
    }
    try {
        // Any exception from the setter is turned into false.
        property.Set(object, value);
    } catch (...) {
        return false;
    }
    return true;
}

QVariant GetPublishedValue(const QObject *object, const QString &name)
{
    const TPublishedProperty *property = FindPublishedProperty(object, name);
    return property ? property->Get(object) : QVariant();
}

bool SetPublishedValue(QObject *object, const QString &name, const QVariant &value)
{
    // FindPublishedProperty also answers nullptr for a null object, so both functions take one.
    const TPublishedProperty *property = FindPublishedProperty(object, name);
    if (!property)
        return false;
    try {
        // Unlike SetPublishedValueText, the value reaches Set without a kind check; the
        // descriptor's own lambda converts it.
        property->Set(object, value);
    } catch (...) {
        return false;
    }
    return true;
}
