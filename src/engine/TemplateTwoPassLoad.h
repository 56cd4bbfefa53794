#pragma once
// The two passes in which the designer and the main window load a template.
#include "DesignedControls.h"
#include "EditPanels.h"
#include "QELVInterface.h"
#include "TemplateXml.h"

#include <functional>
#include <memory>

// Makes a control of the named class on the given panel; nullptr for a class it does not know.
using TCreateControlByClass = std::function<QWidget *(const QString &className, QWidget *panel)>;

// 1. the page from the first child of the root (TYPE exactly "CLASS"); 2. each control element
// (TYPE "CLASS", a name other than the page's) makes its control, renamed name + "_" + a new unique
// id, which takes only its ControlId; 3. each such control, found again by its ControlId, takes all
// its other properties, so properties naming other controls find them. Raises EXmlError for an
// ill-formed text; nullptr when the first child is no page element.
inline std::unique_ptr<TEditPanels> LoadTemplateInTwoPasses(const QString &xml, QScrollArea *host,
                                                            const TCreateControlByClass &create)
{
    const TQELVXMLDocument document = NewXmlDocumentFromText(xml);
    const QDomElement pageElement = document.documentElement().firstChildElement();
    if (pageElement.isNull() || pageElement.attribute(QStringLiteral("TYPE")) != QLatin1String("CLASS"))
        return nullptr;
    auto page = std::make_unique<TEditPanels>(0, host);
    LoadTemplateProps(pageElement, page.get(), true);

    QList<QDomElement> controlElements;
    for (const QDomElement &child : ChildElements(pageElement))
        if (child.attribute(QStringLiteral("TYPE")) == QLatin1String("CLASS") && child.tagName() != pageElement.tagName())
            controlElements.append(child);
    for (const QDomElement &child : controlElements) {
        QWidget *control = create(child.tagName(), page->DesignPanel);
        if (!control)
            continue;
        control->setObjectName(control->objectName() + QLatin1Char('_') + NewUniqueId());
        LoadStringPropsFromXml(child, DesignInstanceOf(control));
    }
    for (const QDomElement &child : controlElements)
        if (QWidget *control = FindControlById(ReadElementControlId(child)))
            LoadTemplateProps(child, DesignInstanceOf(control), false);
    return page;
}
