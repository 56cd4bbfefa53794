#pragma once
#include "QELVXMLDocument.h"

#include <QDomElement>
#include <QString>

class QObject;

// The template XML: under the root of the start document one page element (the page's class name,
// TYPE "CLASS") holding an element per visible designed control (its class name, TYPE "CLASS", its
// design object's properties inside) and then the page's own property elements. A property element
// is named by the property and carries VALUE then TYPE ("CHAR", "ENUM", "NUM", "FLOAT").

// The index of the property element applied last by LoadTemplateProps, across all its calls;
// -1 at start.
extern int LastAppliedPropertyIndex;

// The text of the page and of the controls in DesignerControlList (list order) on top of qelv.xml.
// Raises EXmlError when qelv.xml is missing or does not parse.
QString SaveTemplateXml(QObject *page, QObject *owner);
// Appends an element for each published property of the object, in published order.
void SaveComponentProps(QDomElement &element, QObject *object);
// Applies the property elements under the element to the target; a "ControlId" element only
// with withControlId. Elements that name no published property, a TYPE that is not the property's
// kind or a value the kind cannot read are skipped. It starts from the element after the one
// applied last by the previous call and wraps round, as stored templates have always been read.
void LoadTemplateProps(const QDomElement &element, QObject *target, bool withControlId);
// The same on the children of an element read from the text.
void LoadTemplateProps(const std::vector<TTemplateNode> &children, QObject *target, bool withControlId);
// The VALUE of the last "ControlId" child (any case) that is no control element; empty when none.
QString ReadElementControlId(const QDomElement &element);
// Applies only the CHAR "ControlId" child, so a control carries its ID before links are resolved.
void LoadStringPropsFromXml(const QDomElement &element, QObject *target);
void LoadStringPropsFromXml(const std::vector<TTemplateNode> &children, QObject *target);
// Sets one property of the stored control of that class whose ControlId VALUE is the upper-cased
// id; the text unchanged when owner is none, the text does not parse or nothing matches.
QString XmlSetControlPropById(const QString &xml, const QString &className, const QString &id,
                              const QString &propertyName, const QString &value, QObject *owner);

// The object whose properties a control's element carries: its design object's instance;
// nullptr for a control without IQELVElment.
QObject *DesignInstanceOf(QObject *control);
