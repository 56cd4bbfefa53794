#pragma once
// The two passes in which the designer and the main window load a template.
#include "DeferredRefresh.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "QELVInterface.h"
#include "TemplateXml.h"
#include "TextFunctions.h"

#include <QDomNamedNodeMap>
#include <functional>
#include <vector>
#include <memory>
#include <utility>

// Makes a control of the named class on the given panel; nullptr for a class it does not know.
using TCreateControlByClass = std::function<QWidget *(const QString &className, QWidget *panel)>;
// Runs on the new page, with the text's root element, before the page's own properties are
// applied (the designer wires its surface).
using TPreparePage = std::function<void(TEditPanels *page, const TTemplateNode &root)>;

// The element's TYPE attribute, the attribute's name and value compared upper-cased.
inline bool IsClassElement(const QDomElement &element)
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        if (UpperCasedEquals(attribute.name(), u"TYPE"))
            return UpperCasedEquals(attribute.value(), u"CLASS");
    }
    return false;
}

// 1. the page from the first child of the root (a CLASS element); 2. each control element (CLASS,
// a name other than the page's) makes its control, renamed name + "_" + a new unique id, which
// takes only its ControlId; 3. each element then gives all its other properties to the control it
// made, so properties naming other controls find them. Elements that made no control are skipped;
// a repeated or blank ControlId cannot mix two elements up. Takes the text's nodes as read by
// ReadTemplateNodes; nullptr when the first child is no page element.
inline std::unique_ptr<TEditPanels> LoadTemplateInTwoPasses(const TTemplateNode &root, QScrollArea *host,
                                                            const TCreateControlByClass &create,
                                                            const TPreparePage &prepare = {})
{
    if (root.Children.empty() || !root.Children.front().ClassType)
        return nullptr;
    const TTemplateNode &pageElement = root.Children.front();
    auto page = std::make_unique<TEditPanels>(0, host);
    if (prepare)
        prepare(page.get(), root);
    LoadTemplateProps(pageElement.Children, page.get(), true);

    // Each control's font and layout are redone once, after its last property, not per property.
    TDeferredRefreshScope deferred;
    std::vector<std::pair<const TTemplateNode *, QPointer<QWidget>>> made;
    for (const TTemplateNode &child : pageElement.Children) {
        if (child.Tag == pageElement.Tag || !child.ClassType)
            continue;
        QWidget *control = create(child.Tag, page->DesignPanel);
        if (!control)
            continue;
        control->setObjectName(control->objectName() + QLatin1Char('_') + NewUniqueId());
        LoadStringPropsFromXml(child.Children, DesignInstanceOf(control));
        made.emplace_back(&child, control);
    }
    for (const auto &[element, control] : made)
        if (control) {
            LoadTemplateProps(element->Children, DesignInstanceOf(control), false);
            FlushDeferred(control);
        }
    return page;
}

// The same from the text; raises EXmlError for an ill-formed one.
inline std::unique_ptr<TEditPanels> LoadTemplateInTwoPasses(const QString &xml, QScrollArea *host,
                                                            const TCreateControlByClass &create,
                                                            const TPreparePage &prepare = {})
{
    return LoadTemplateInTwoPasses(ReadTemplateNodes(xml), host, create, prepare);
}
