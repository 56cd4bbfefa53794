#pragma once
// A template page on a design scroll box in a temporary program folder, with the controls library
// started and the designer's control list current.
#include "DesignedControls.h"
#include "EditPanels.h"
#include "PDesignPanel.h"
#include "PrintControls.h"
#include "ProgramClock.h"
#include "TemplateXml.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

class ControlsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPrintControls();
        ASSERT_TRUE(QFile::copy(BuildProgramFolder() + "qelv.xml", Folder.File("qelv.xml")));
        DesignerOpen = true;
        DesignerControlList.clear();
        LastAppliedPropertyIndex = -1;
        Page = std::make_unique<TEditPanels>(0, &Host);
    }
    void TearDown() override
    {
        Page.reset();
        DesignerControlList.clear();
        DesignerOpen = false;
        SetProgramNowForTest(nullptr);
    }

    TQELVDesignPanel *Panel() const { return Page->DesignPanel; }

    template <class T>
    T *Make(const QString &className)
    {
        return dynamic_cast<T *>(CreatePrintControl(className, Panel()));
    }

    TTempProgramFolder Folder;
    TJvDesignScrollBox Host;
    std::unique_ptr<TEditPanels> Page;
};
