#pragma once
#include <QString>
#include <QStringList>

class QObject;
class QWidget;
struct TPublishedProperty;

// The designer's own reading of enumeration properties: Chinese captions for the caption types,
// and link properties that offer other controls of the page (by their design caption) instead of
// their raw values, refusing links that would point back at the edited control.

// "无": the unlinked value of a link property.
QString NoLinkText();
// The caption of a control's design object (its help text); empty when it has none.
QString DesignCaptionOf(QWidget *control);
// The control whose design object is the object; nullptr when none of the current list.
QWidget *ControlOfDesignObject(const QObject *object);

// Recognised by the property name (display) or by type and unit (value list, setting).
bool IsCaptionPropertyName(const QString &name);
bool IsLinkPropertyName(const QString &name);
bool IsCaptionType(const TPublishedProperty &property);
bool IsLinkType(const TPublishedProperty &property);

// The text the grid shows for an ENUM property of the object.
QString EnumDisplayText(QObject *object, const TPublishedProperty &property);
// The values offered in the drop-down list, in value order.
QStringList EnumValueList(QObject *object, const TPublishedProperty &property);
// Sets the property from a chosen text; false when nothing changed (unknown text, refused link).
bool SetEnumFromText(QObject *object, const TPublishedProperty &property, const QString &text);
