#pragma once
// Builds designer pages in tests: fields placed one under another, written out as template XML.
#include "DesignedControls.h"
#include "PrintControls.h"
#include "EditPanels.h"
#include "PDesignPanel.h"
#include "TemplateXml.h"

#include <memory>

// Fields made on a designer page and written as template XML.
class TTemplateMaker {
public:
    TTemplateMaker()
    {
        DesignerOpen = true;
        DesignerControlList.clear();
        Page = std::make_unique<TEditPanels>(0, &Host);
    }
    ~TTemplateMaker()
    {
        Page.reset();
        DesignerControlList.clear();
        DesignerOpen = false;
    }
    template <class T>
    T *Make(const QString &className)
    {
        auto *control = dynamic_cast<T *>(CreatePrintControl(className, Page->DesignPanel));
        control->setGeometry(10, FTop += 30, 200, 22);
        return control;
    }
    // A text field storing under the flag; returns its ID.
    QString Field(int flag)
    {
        auto *edit = Make<TQELVEdit>("TQELVEdit");
        edit->EditDesign()->SetDbStoreFlag(flag);
        return edit->GetID();
    }
    QString Xml() { return SaveTemplateXml(Page.get(), nullptr); }

    TJvDesignScrollBox Host;
    std::unique_ptr<TEditPanels> Page;

private:
    int FTop = 0;
};
