/*
 * Gives the property inspector display texts, choice lists and setters for enum properties. Four
 * enum types show captions from a table instead of their names. Three link types list the controls
 * of one class and store the chosen control's ID in the edited object's DateLinkId. Display and
 * name checks find a property by its name, while value lists and setters find it by enum type and
 * unit, and every comparison ignores case.
 */
#include "InspectorEnums.h"

#include "DesignedControls.h"
#include "MessageSink.h"
#include "PublishedProps.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "TemplateXml.h"

#include <QSet>
#include <QWidget>

namespace {

// Holds the captions for one enum type, indexed by ordinal; the list can be shorter than the
// type's names, as for LetterSNType, which has a single caption.
struct TEnumCaptions {
    const char *PropertyName;
    const char *TypeName;
    const char *UnitName;
    QStringList Captions;   // by ordinal
};

const QList<TEnumCaptions> &CaptionTypes()
{
    static const QList<TEnumCaptions> table = {
        {"LetterId", "TQELVLETTERID", "PEdit", {QStringLiteral("通用格式"), QStringLiteral("中通格式")}},
        {"LetterSNType", "TLetterSNType", "PLetterSN", {QStringLiteral("标准: 顺序+1")}},
        {"QELVDateStyle", "TQELVDS", "PDateEdit",
         {QStringLiteral("中文数字风格"), QStringLiteral("中文大写风格"), QStringLiteral("英文数字风格"),
          QStringLiteral("英文字母风格"), QStringLiteral("中文小写风格")}},
        {"MoneyFlagType", "TQELVCurrencyMoneyFlagType", "PCurrencyLabel",
         {QStringLiteral("人民币￥"), QStringLiteral("美元＄"), QStringLiteral("欧元€"), QStringLiteral("英镑￡")}},
    };
    return table;
}

// Describes a link property: the class its candidate controls must have, whether the edited
// control is left out of its own list, and whether a new link is checked along the whole chain.
struct TLinkType {
    const char *PropertyName;
    const char *TypeName;
    const char *UnitName;
    const char *CandidateClass;
    bool ExcludeEdited;
    bool WalksChain;        // edit and date links follow the chain of links; currency links look once
};

const QList<TLinkType> &LinkTypes()
{
    static const QList<TLinkType> table = {
        {"QELVEditLink", "TQELVEditLink", "PEdit", "TQELVEdit", true, true},
        {"QELVDateEditLink", "TQELVDELink", "PDateEdit", "TQELVDateEdit", true, true},
        {"QELVCurrencyEditLink", "TQELVCurrencyEditLink", "PCurrencyLabel", "TQELVCurrencyEdit", false, false},
    };
    return table;
}

// Compares a name with a Latin-1 literal, ignoring case.
bool SameText(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

const TEnumCaptions *CaptionsByName(const QString &name)
{
    for (const TEnumCaptions &row : CaptionTypes())
        if (SameText(name, row.PropertyName))
            return &row;
    return nullptr;
}

// Matches on both enum type and unit, so a type of the same name from another unit gets no
// captions.
const TEnumCaptions *CaptionsByType(const TPublishedProperty &property)
{
    for (const TEnumCaptions &row : CaptionTypes())
        if (SameText(property.EnumTypeName, row.TypeName) && SameText(property.UnitName, row.UnitName))
            return &row;
    return nullptr;
}

const TLinkType *LinkByType(const TPublishedProperty &property)
{
    for (const TLinkType &row : LinkTypes())
        if (SameText(property.EnumTypeName, row.TypeName) && SameText(property.UnitName, row.UnitName))
            return &row;
    return nullptr;
}

// All three link kinds keep their target in the same published "DateLinkId"; an object without
// that property gives an empty ID and sets *publishes to false.
QString LinkIdOf(QObject *designObject, bool *publishes = nullptr)
{
    const bool has = designObject && PublishesProperty(designObject, QStringLiteral("DateLinkId"));
    if (publishes)
        *publishes = has;
    return has ? GetPublishedValue(designObject, QStringLiteral("DateLinkId")).toString() : QString();
}

// Returns an empty ID when the control is not an element.
QString ControlIdOf(QWidget *control)
{
    IQELVElment *element = Supports<IQELVElment>(AsInterface(control));
    return element ? element->GetID() : QString();
}

void ShowMutualLinkError(const QString &caption)
{
    MessageSink()->MessageBox(
        QStringLiteral("错误:\r\n      [%1]已经被设置为关联组件\r\n      不能相互设置为关联组件").arg(caption),
        QStringLiteral("错误"), MB_OK | MB_ICONERROR);
}

}  // namespace

// "无" is the first entry of every link list and the text shown for ordinal 0, and choosing it
// clears the link.
QString NoLinkText()
{
    return QStringLiteral("无");
}

QString DesignCaptionOf(QWidget *control)
{
    IQELVElment *element = Supports<IQELVElment>(AsInterface(control));
    IQELVDesign *design = element ? element->GetDesign() : nullptr;
    QString caption;
    if (design)
        design->GetHelpText(caption);
    return caption;
}

// Searches the current controls one by one for the control whose design instance is object;
// returns null for a null object or when nothing matches.
QWidget *ControlOfDesignObject(const QObject *object)
{
    if (!object)
        return nullptr;
    for (const QPointer<QWidget> &control : CurrentControlList())
        if (control && DesignInstanceOf(control) == object)
            return control;
    return nullptr;
}

bool IsCaptionPropertyName(const QString &name)
{
    return CaptionsByName(name) != nullptr;
}

bool IsLinkPropertyName(const QString &name)
{
    for (const TLinkType &row : LinkTypes())
        if (SameText(name, row.PropertyName))
            return true;
    return false;
}

bool IsCaptionType(const TPublishedProperty &property)
{
    return CaptionsByType(property) != nullptr;
}

bool IsLinkType(const TPublishedProperty &property)
{
    return LinkByType(property) != nullptr;
}

// Shows an ordinal as its caption when a caption row covers it, e.g. QELVDateStyle 2 as "英文数字风格";
// otherwise it shows the enum name, or the number itself when the ordinal is negative, e.g. "-1".
QString EnumDisplayText(QObject *object, const TPublishedProperty &property)
{
    const int ordinal = property.Get ? property.Get(object).toInt() : 0;
    if (ordinal < 0)
        return QString::number(ordinal);
    // An ordinal past the end of the names gives an empty text.
    QString text = property.EnumNames.value(ordinal);
    if (const TEnumCaptions *captions = CaptionsByName(property.Name)) {
        if (ordinal < captions->Captions.size())
            text = captions->Captions.at(ordinal);
    } else if (IsLinkPropertyName(property.Name)) {
        // For a link property, a nonzero ordinal shows the caption of the control found by the
        // stored ID; when no control is found or a call throws, the enum name stays.
        if (ordinal == 0)
            return NoLinkText();
        try {
            bool publishes = false;
            const QString linkId = LinkIdOf(object, &publishes);
            QWidget *linked = publishes ? FindControlById(linkId) : nullptr;
            if (linked && Supports<IQELVElment>(AsInterface(linked)))
                text = DesignCaptionOf(linked);
        } catch (...) {
        }
    }
    return text;
}

// Builds the choice list from whichever applies to the type: caption rows, link candidates, or the
// plain enum names.
QStringList EnumValueList(QObject *object, const TPublishedProperty &property)
{
    QStringList list;
    if (const TEnumCaptions *captions = CaptionsByType(property)) {
        for (int ordinal = 0; ordinal < property.EnumNames.size(); ++ordinal)
            if (!property.EnumNames.at(ordinal).trimmed().isEmpty())
                list << captions->Captions.value(ordinal, property.EnumNames.at(ordinal));
        return list;
    }
    if (const TLinkType *link = LinkByType(property)) {
        // Without an object there is no edited control to leave out, so the list stays empty,
        // without even "无".
        if (!object)
            return list;
        QWidget *edited = ControlOfDesignObject(object);
        list << NoLinkText();
        // A hidden control is a deleted one: it is never saved, so a link to it would vanish.
        for (const QPointer<QWidget> &control : CurrentControlList()) {
            if (!control || control->isHidden() ||
                !SameText(QString::fromLatin1(control->metaObject()->className()), link->CandidateClass))
                continue;
            // Candidates are visible controls whose Qt class name matches; edit and date links
            // also leave out the edited control itself.
            if (link->ExcludeEdited && control == edited)
                continue;
            list << DesignCaptionOf(control);
        }
        return list;
    }
    for (const QString &name : property.EnumNames)
        if (!name.trimmed().isEmpty())
            list << name;
    return list;
}

// Sets a property from a list text and returns whether a value was stored; for links it refuses,
// with an error box, a target that would form a loop back to the edited control.
bool SetEnumFromText(QObject *object, const TPublishedProperty &property, const QString &text)
{
    if (!object)
        return false;
    try {
        if (const TEnumCaptions *captions = CaptionsByType(property)) {
            const int ordinal = int(captions->Captions.indexOf(text));
            // The caption's index serves as the ordinal, so it must also name an existing enum
            // value.
            if (ordinal < 0 || ordinal >= property.EnumNames.size())
                return false;
            return SetPublishedValue(object, property.Name, ordinal);
        }
        const TLinkType *link = LinkByType(property);
        if (!link) {
            const int ordinal = int(property.EnumNames.indexOf(text));
            return ordinal >= 0 && SetPublishedValue(object, property.Name, ordinal);
        }
        // Choosing "无" stores an empty link ID.
        if (text == NoLinkText())
            return SetPublishedValue(object, QStringLiteral("DateLinkId"), QString());

        QWidget *chosen = FindControlByCaption(text);
        if (!chosen)
            return false;
        // The edited control's own ID; when it is blank, no loop check can match.
        const QString editedId = GetPublishedValue(object, QStringLiteral("ControlId")).toString();
        if (link->WalksChain) {
            // Follow the chosen control's links; reaching the edited control would close a loop.
            // A loop that never passes the edited control (written outside the designer) ends the
            // walk at the first control seen twice.
            QSet<QWidget *> seen;
            // e.g. editing A and choosing B, where B links to C and C links to A: the walk reaches
            // C, finds A's ID there and names C in the error.
            for (QWidget *current = chosen; current && !seen.contains(current);) {
                seen.insert(current);
                bool publishes = false;
                const QString linkId = LinkIdOf(DesignInstanceOf(current), &publishes);
                // A control on the chain that does not publish DateLinkId makes the link be
                // refused.
                if (!publishes)
                    return false;
                if (!editedId.trimmed().isEmpty() && linkId.compare(editedId, Qt::CaseInsensitive) == 0) {
                    ShowMutualLinkError(DesignCaptionOf(current));
                    return false;
                }
                // An empty link or an unknown ID ends the chain without an error.
                current = linkId.isEmpty() ? nullptr : FindControlById(linkId);
            }
        } else {
            // Currency links check only the chosen control's own link, so only a direct back-link
            // is refused.
            bool publishes = false;
            const QString linkId = LinkIdOf(DesignInstanceOf(chosen), &publishes);
            if (publishes && !editedId.trimmed().isEmpty() && linkId.compare(editedId, Qt::CaseInsensitive) == 0) {
                ShowMutualLinkError(DesignCaptionOf(chosen));
                return false;
            }
        }
        // Stores the chosen control's ID, not its caption.
        return SetPublishedValue(object, QStringLiteral("DateLinkId"), ControlIdOf(chosen));
    } catch (...) {
        // Any exception is reported as failure.
        return false;
    }
}
