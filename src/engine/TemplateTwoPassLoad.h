#pragma once
// The two passes in which the designer and the main window load a template.
#include "DeferredRefresh.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "QELVInterface.h"
#include "TemplateXml.h"

#include <QDomNamedNodeMap>
#include <functional>
#include <memory>
#include <utility>

// Makes a control of the named class on the given panel; nullptr for a class it does not know.
using TCreateControlByClass = std::function<QWidget *(const QString &className, QWidget *panel)>;
// Runs on the new page, with the document's root, before the page's own properties are applied
// (the designer wires its surface).
using TPreparePage = std::function<void(TEditPanels *page, const QDomElement &root)>;

// The element's TYPE attribute, the attribute's name and value compared upper-cased.
inline bool IsClassElement(const QDomElement &element)
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        if (attribute.name().toUpper() == QLatin1String("TYPE"))
            return attribute.value().toUpper() == QLatin1String("CLASS");
    }
    return false;
}

// 1. the page from the first child of the root (a CLASS element); 2. each control element (CLASS,
// a name other than the page's) makes its control, renamed name + "_" + a new unique id, which
// takes only its ControlId; 3. each element then gives all its other properties to the control it
// made, so properties naming other controls find them. Elements that made no control are skipped;
// a repeated or blank ControlId cannot mix two elements up. Raises EXmlError for an ill-formed
// text; nullptr when the first child is no page element.
inline std::unique_ptr<TEditPanels> LoadTemplateInTwoPasses(const QString &xml, QScrollArea *host,
                                                            const TCreateControlByClass &create,
                                                            const TPreparePage &prepare = {})
{
    const TQELVXMLDocument document = NewXmlDocumentFromText(xml);
    const QDomElement pageElement = document.documentElement().firstChildElement();
    if (pageElement.isNull() || !IsClassElement(pageElement))
        return nullptr;
    auto page = std::make_unique<TEditPanels>(0, host);
    if (prepare)
        prepare(page.get(), document.documentElement());
    LoadTemplateProps(pageElement, page.get(), true);

    // Each control's font and layout are redone once, after its last property, not per property.
    TDeferredRefreshScope deferred;
    // Each control element's property list, walked once for both passes.
    QList<std::pair<QList<QDomElement>, QPointer<QWidget>>> made;
    const QString pageTag = pageElement.tagName();
    for (const QDomElement &child : ChildElements(pageElement)) {
        if (child.tagName() == pageTag || !IsClassElement(child))
            continue;
        QWidget *control = create(child.tagName(), page->DesignPanel);
        if (!control)
            continue;
        control->setObjectName(control->objectName() + QLatin1Char('_') + NewUniqueId());
        QList<QDomElement> properties = ChildElements(child);
        LoadStringPropsFromXml(properties, DesignInstanceOf(control));
        made.append({std::move(properties), control});
    }
    for (const auto &[properties, control] : made)
        if (control) {
            LoadTemplateProps(properties, DesignInstanceOf(control), false);
            FlushDeferred(control);
        }
    return page;
}
