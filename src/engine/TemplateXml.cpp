#include "TemplateXml.h"

#include "DesignedControls.h"
#include "PublishedProps.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"

#include <QWidget>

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

void ApplyPropertyElement(const QDomElement &element, int index, QObject *target, bool withControlId)
{
    const QString type = element.attribute(TypeAttribute);
    if (type == ClassType)
        return;
    if (!withControlId && IsControlIdName(element.tagName()))
        return;
    const TPublishedProperty *property = FindPublishedProperty(target, element.tagName());
    if (!property)
        return;
    LastAppliedPropertyIndex = index;
    if (type != PropertyKindLatin1(property->Kind))
        return;   // another TYPE, or one the reader does not know: nothing
    SetPublishedValueText(target, *property, element.attribute(ValueAttribute));
}

} // namespace

QObject *DesignInstanceOf(QObject *control)
{
    IQELVElment *element = Supports<IQELVElment>(AsInterface(control));
    IQELVDesign *design = element ? element->GetDesign() : nullptr;
    return design ? design->GetDesignInstance() : nullptr;
}

void SaveComponentProps(QDomElement &element, QObject *object)
{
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
    for (const QPointer<QWidget> &entry : DesignerControlList) {
        QWidget *control = entry.data();
        // Visible is the control's own flag: a control on a page not yet shown still counts.
        if (!control || control->isHidden() || !Supports<IQELVElment>(AsInterface(control)))
            continue;
        QDomElement controlElement = document.createElement(QString::fromLatin1(control->metaObject()->className()));
        controlElement.setAttribute(TypeAttribute, ClassType);
        pageElement.appendChild(controlElement);
        if (QObject *design = DesignInstanceOf(control))
            SaveComponentProps(controlElement, design);
    }
    SaveComponentProps(pageElement, page);
    return XmlDocumentText(document);
}

void LoadTemplateProps(const QDomElement &element, QObject *target, bool withControlId)
{
    if (target)
        LoadTemplateProps(ChildElements(element), target, withControlId);
}

void LoadTemplateProps(const QList<QDomElement> &children, QObject *target, bool withControlId)
{
    if (!target)
        return;
    const int count = int(children.size());
    const int last = LastAppliedPropertyIndex;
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
        LoadStringPropsFromXml(ChildElements(element), target);
}

void LoadStringPropsFromXml(const QList<QDomElement> &children, QObject *target)
{
    if (!target)
        return;
    for (const QDomElement &child : children) {
        if (!IsControlIdName(child.tagName()) || child.attribute(TypeAttribute) == ClassType)
            continue;
        const TPublishedProperty *property = FindPublishedProperty(target, child.tagName());
        if (property && property->Kind == pkChar && child.attribute(TypeAttribute) == QLatin1String("CHAR"))
            SetPublishedValueText(target, *property, child.attribute(ValueAttribute));
    }
}

QString XmlSetControlPropById(const QString &xml, const QString &className, const QString &id,
                              const QString &propertyName, const QString &value, QObject *owner)
{
    if (!owner)
        return xml;
    TQELVXMLDocument document;
    if (!ParseXmlText(xml, document))
        return xml;
    const QDomElement root = document.documentElement();
    const QDomElement pageElement = root.firstChildElement();
    if (pageElement.isNull())
        return xml;
    QString result = xml;
    const QString wantedId = id.toUpper();
    for (const QDomElement &control : ChildElements(pageElement)) {
        if (control.tagName().compare(className, Qt::CaseInsensitive) != 0)
            continue;
        for (const QDomElement &idElement : ChildElements(control)) {
            if (idElement.tagName().compare(QLatin1String("ControlId"), Qt::CaseInsensitive) != 0 ||
                idElement.attribute(ValueAttribute) != wantedId)
                continue;
            for (QDomElement property : ChildElements(control))
                if (property.tagName().compare(propertyName, Qt::CaseInsensitive) == 0)
                    property.setAttribute(ValueAttribute, value);
            result = XmlDocumentText(document);
        }
    }
    return result;
}
