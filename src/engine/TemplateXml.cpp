/*
 * Writes a designed page and its visible controls into template XML, and reads property elements
 * back onto objects. Saving walks DesignerControlList and saves each control's design instance
 * through SaveComponentProps, then the page's own properties. Loading goes through templated
 * helpers that accept either a QDomElement or a TTemplateNode, so both overloads follow one set of
 * rules. LastAppliedPropertyIndex is shared by every LoadTemplateProps call, whatever the target,
 * and decides where the next call begins. XmlSetControlPropById edits stored text without any live
 * objects.
 */
#include "TemplateXml.h"

#include "DesignedControls.h"
#include "PublishedProps.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"

#include <QWidget>

// ApplyPropertyElement sets this as soon as an element names a published property, before the kind
// check, so an element skipped for a TYPE mismatch still moves it. LoadStringPropsFromXml never
// changes it.
int LastAppliedPropertyIndex = -1;

namespace {

const QString TypeAttribute = QStringLiteral("TYPE");
const QString ValueAttribute = QStringLiteral("VALUE");
const QString ClassType = QStringLiteral("CLASS");

bool IsControlIdName(const QString &name)
{
    // Upper-casing keeps these names' length: only a name of nine characters can match.
    return name.size() == 9 && name.toUpper() == QLatin1String("CONTROLID");
}

// What loading reads of a property element, from a document's element or a node read from the text.
QString TagOf(const QDomElement &element) { return element.tagName(); }
QString TypeOf(const QDomElement &element) { return element.attribute(TypeAttribute); }
QString ValueOf(const QDomElement &element) { return element.attribute(ValueAttribute); }
const QString &TagOf(const TTemplateNode &node) { return node.Tag; }
const QString &TypeOf(const TTemplateNode &node) { return node.Type; }
const QString &ValueOf(const TTemplateNode &node) { return node.Value; }

template <class E>
void ApplyPropertyElement(const E &element, int index, QObject *target, bool withControlId)
{
    // The references bind to a node's fields, or, for a QDomElement, to the returned temporary,
    // whose life the reference extends to the end of the function.
    const QString &type = TypeOf(element);
    // Nested control elements carry TYPE CLASS, so they are never applied as properties.
    if (type == ClassType)
        return;
    const QString &name = TagOf(element);
    if (!withControlId && IsControlIdName(name))
        return;
    const TPublishedProperty *property = FindPublishedProperty(target, name);
    if (!property)
        return;
    LastAppliedPropertyIndex = index;
    if (type != PropertyKindLatin1(property->Kind))
        return;   // another TYPE, or one the reader does not know: nothing
    SetPublishedValueText(target, *property, ValueOf(element));
}

template <class List>
void ApplyPropertyElements(const List &children, QObject *target, bool withControlId)
{
    if (!target)
        return;
    const int count = int(children.size());
    const int last = LastAppliedPropertyIndex;
    // A stored index of 0 or -1, or one past this list, gives a plain pass from the start.
    // Otherwise the first pass starts at the stored element itself, and the second runs from 0 up
    // to the index recorded after the first pass. With last 3 and six children, the first pass
    // covers 3 to 5; if child 5 names a property, the second covers 0 to 4.
    if (last > 0 && last <= count - 1) {
        for (int i = last; i < count; ++i)
            ApplyPropertyElement(children[i], i, target, withControlId);
        const int again = LastAppliedPropertyIndex;
        for (int i = 0; i < again && i < count; ++i)
            ApplyPropertyElement(children[i], i, target, withControlId);
    } else {
        for (int i = 0; i < count; ++i)
            ApplyPropertyElement(children[i], i, target, withControlId);
    }
}

template <class List>
void ApplyControlIdElements(const List &children, QObject *target)
{
    if (!target)
        return;
    // Every matching child is applied in order, so with several CHAR ControlId children the last
    // one's value stays. The shared index is left alone.
    for (const auto &child : children) {
        const QString &name = TagOf(child);
        const QString &type = TypeOf(child);
        if (!IsControlIdName(name) || type == ClassType)
            continue;
        const TPublishedProperty *property = FindPublishedProperty(target, name);
        if (property && property->Kind == pkChar && type == QLatin1String("CHAR"))
            SetPublishedValueText(target, *property, ValueOf(child));
    }
}

} // namespace

QObject *DesignInstanceOf(QObject *control)
{
    // Each step can fail: no IQELVElment, no design object or no instance all end in nullptr.
    IQELVElment *element = Supports<IQELVElment>(AsInterface(control));
    IQELVDesign *design = element ? element->GetDesign() : nullptr;
    return design ? design->GetDesignInstance() : nullptr;
}

void SaveComponentProps(QDomElement &element, QObject *object)
{
    // New children come from the element's own document so they can be appended to it; they follow
    // any children already present.
    QDomDocument document = element.ownerDocument();
    for (const TPublishedProperty *property : PublishedProperties(object)) {
        QDomElement child = document.createElement(property->Name);
        child.setAttribute(ValueAttribute, PublishedValueText(object, *property));
        child.setAttribute(TypeAttribute, PropertyKindText(property->Kind));
        element.appendChild(child);
    }
}

QString SaveTemplateXml(QObject *page, QObject *)
{
    TQELVXMLDocument document = LoadStartDocument();
    QDomElement pageElement = document.createElement(QString::fromLatin1(page->metaObject()->className()));
    pageElement.setAttribute(TypeAttribute, ClassType);
    document.documentElement().appendChild(pageElement);
    // The list order sets the order of control elements; an entry whose widget was deleted reads
    // as null and is skipped.
    for (const QPointer<QWidget> &entry : DesignerControlList) {
        QWidget *control = entry.data();
        // Visible is the control's own flag: a control on a page not yet shown still counts.
        if (!control || control->isHidden() || !Supports<IQELVElment>(AsInterface(control)))
            continue;
        QDomElement controlElement = document.createElement(QString::fromLatin1(control->metaObject()->className()));
        controlElement.setAttribute(TypeAttribute, ClassType);
        pageElement.appendChild(controlElement);
        // A control without a design instance still gets its empty CLASS element.
        if (QObject *design = DesignInstanceOf(control))
            SaveComponentProps(controlElement, design);
    }
    // The page's properties follow all control elements inside the page element.
    SaveComponentProps(pageElement, page);
    return XmlDocumentText(document);
}

void LoadTemplateProps(const QDomElement &element, QObject *target, bool withControlId)
{
    if (target)
        ApplyPropertyElements(ChildElements(element), target, withControlId);
}

void LoadTemplateProps(const std::vector<TTemplateNode> &children, QObject *target, bool withControlId)
{
    // No null check here: ApplyPropertyElements itself returns on a null target.
    ApplyPropertyElements(children, target, withControlId);
}

QString ReadElementControlId(const QDomElement &element)
{
    QString result;
    for (const QDomElement &child : ChildElements(element))
        if (child.tagName().compare(QLatin1String("ControlId"), Qt::CaseInsensitive) == 0 &&
            child.attribute(TypeAttribute) != ClassType)
            result = child.attribute(ValueAttribute);
    return result;
}

void LoadStringPropsFromXml(const QDomElement &element, QObject *target)
{
    if (target)
        ApplyControlIdElements(ChildElements(element), target);
}

void LoadStringPropsFromXml(const std::vector<TTemplateNode> &children, QObject *target)
{
    ApplyControlIdElements(children, target);
}

QString XmlSetControlPropById(const QString &xml, const QString &className, const QString &id,
                              const QString &propertyName, const QString &value, QObject *owner)
{
    // owner is only checked for null.
    if (!owner)
        return xml;
    TQELVXMLDocument document;
    if (!ParseXmlText(xml, document))
        return xml;
    const QDomElement root = document.documentElement();
    // Only the root's first child element is searched as the page.
    const QDomElement pageElement = root.firstChildElement();
    if (pageElement.isNull())
        return xml;
    QString result = xml;
    // Stored VALUEs are compared case-sensitively with the upper-cased id: for id "ab1", a control
    // stored with VALUE "AB1" matches and one stored with "ab1" does not.
    const QString wantedId = id.toUpper();
    for (const QDomElement &control : ChildElements(pageElement)) {
        if (control.tagName().compare(className, Qt::CaseInsensitive) != 0)
            continue;
        for (const QDomElement &idElement : ChildElements(control)) {
            if (idElement.tagName().compare(QLatin1String("ControlId"), Qt::CaseInsensitive) != 0 ||
                idElement.attribute(ValueAttribute) != wantedId)
                continue;
            // This walks the control's children again, not the ID element's, and every child whose
            // tag matches the property name, ignoring case, gets the new VALUE.
            for (QDomElement property : ChildElements(control))
                if (property.tagName().compare(propertyName, Qt::CaseInsensitive) == 0)
                    property.setAttribute(ValueAttribute, value);
            // Once a control's id has matched, the text is rebuilt from the document even when no
            // child matched the property name, so the output is the serialized document rather
            // than the input.
            result = XmlDocumentText(document);
        }
    }
    return result;
}
