#pragma once
#include "StoredNumbers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QObject;
struct QMetaObject;

// The published properties of a class, in the order a template writes them: the stand-in of the
// run-time type information the template and settings XML are built from.
//
// A class publishes either the table given to RegisterPublishedProperties, or, when it carries
// Q_CLASSINFO("Published", "QtProperties"), its own Q_PROPERTYs in declaration order (QString as CHAR,
// bool and Q_ENUMs as ENUM, integers as NUM, double as FLOAT). The properties of an object are those
// of each class of its chain, base classes first; Qt's own classes publish nothing.

// The kinds a template stores; the TYPE texts are "CHAR", "ENUM", "NUM", "FLOAT".
enum TPropertyKind { pkChar, pkEnum, pkNum, pkFloat };
QString PropertyKindText(TPropertyKind kind);
QLatin1String PropertyKindLatin1(TPropertyKind kind);   // the same text, without a copy

// Values travel as QVariant: CHAR a QString, ENUM the ordinal (int), NUM a qint64, FLOAT a double.
// A setter may throw to refuse a value; the layer swallows it and the property keeps its value.
struct TPublishedProperty {
    QString Name;
    TPropertyKind Kind = pkChar;
    QStringList EnumNames;   // ENUM: the value names by ordinal ("False", "True" for a Boolean)
    std::function<QVariant(const QObject *)> Get;
    std::function<void(QObject *, const QVariant &)> Set;
    // ENUM: the enumeration type and the unit declaring it, by which the inspector knows its caption
    // and link types; empty for the others.
    QString EnumTypeName;
    QString UnitName;
};

// The descriptor with its enumeration type and unit named.
inline TPublishedProperty WithEnumType(TPublishedProperty property, const QString &typeName, const QString &unitName)
{
    property.EnumTypeName = typeName;
    property.UnitName = unitName;
    return property;
}

// The class's own published properties (nothing inherited), replacing any earlier table.
void RegisterPublishedProperties(const QMetaObject *meta, QList<TPublishedProperty> properties);

// Base classes first; empty for an object that publishes nothing.
QList<const TPublishedProperty *> PublishedProperties(const QObject *object);
// The property of that name (case ignored), the most derived declaration winning; nullptr when none.
const TPublishedProperty *FindPublishedProperty(const QObject *object, const QString &name);
bool PublishesProperty(const QObject *object, const QString &name);

// The stored text of a value: the text, the value's name, signed decimal, or the general format
// with at most 15 significant digits and "." whatever the locale.
QString PublishedValueText(const QObject *object, const TPublishedProperty &property);
// Sets from the stored text as the property's kind reads it: an ENUM by its exact value name, a
// NUM as a decimal integer, a FLOAT with ".". False (property unchanged) when the text is no value
// of the kind or the setter refuses.
bool SetPublishedValueText(QObject *object, const TPublishedProperty &property, const QString &text);

// Programmatic access by name; an invalid QVariant or false when the property is missing.
QVariant GetPublishedValue(const QObject *object, const QString &name);
bool SetPublishedValue(QObject *object, const QString &name, const QVariant &value);

// Descriptor builders: get is called with a const C*, set with a C* and the value.
template <class C, class G, class S>
TPublishedProperty CharProperty(const QString &name, G get, S set)
{
    return {name, pkChar, {},
            [get](const QObject *o) { return QVariant(QString(get(static_cast<const C *>(o)))); },
            [set](QObject *o, const QVariant &v) { set(static_cast<C *>(o), v.toString()); }, {}, {}};
}

// A NUM reaches its setter held to the stored-number range, whatever the text or caller gave, so the
// setter may narrow it and lay it out.
template <class C, class G, class S>
TPublishedProperty NumProperty(const QString &name, G get, S set)
{
    return {name, pkNum, {},
            [get](const QObject *o) { return QVariant(qint64(get(static_cast<const C *>(o)))); },
            [set](QObject *o, const QVariant &v) { set(static_cast<C *>(o), HeldStoredNumber(v.toLongLong())); }, {}, {}};
}

// A NUM kept whole and never laid out (a colour, a record's key) reaches its setter clamped to 32 bits.
template <class C, class G, class S>
TPublishedProperty Int32Property(const QString &name, G get, S set)
{
    return {name, pkNum, {},
            [get](const QObject *o) { return QVariant(qint64(get(static_cast<const C *>(o)))); },
            [set](QObject *o, const QVariant &v) { set(static_cast<C *>(o), HeldInt32(v.toLongLong())); }, {}, {}};
}

template <class C, class G, class S>
TPublishedProperty FloatProperty(const QString &name, G get, S set)
{
    return {name, pkFloat, {},
            [get](const QObject *o) { return QVariant(double(get(static_cast<const C *>(o)))); },
            [set](QObject *o, const QVariant &v) { set(static_cast<C *>(o), v.toDouble()); }, {}, {}};
}

template <class C, class G, class S>
TPublishedProperty EnumProperty(const QString &name, const QStringList &valueNames, G get, S set)
{
    return {name, pkEnum, valueNames,
            [get](const QObject *o) { return QVariant(int(get(static_cast<const C *>(o)))); },
            [set](QObject *o, const QVariant &v) { set(static_cast<C *>(o), v.toInt()); }, {}, {}};
}

template <class C, class G, class S>
TPublishedProperty BoolProperty(const QString &name, G get, S set)
{
    return {name, pkEnum, {QStringLiteral("False"), QStringLiteral("True")},
            [get](const QObject *o) { return QVariant(int(bool(get(static_cast<const C *>(o))))); },
            [set](QObject *o, const QVariant &v) { set(static_cast<C *>(o), v.toInt() != 0); }, {}, {}};
}
