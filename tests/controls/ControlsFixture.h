#pragma once
// A template page on a design scroll box in a temporary program folder, with the controls library
// started and the designer's control list current.
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FileLog.h"
#include "PDesignPanel.h"
#include "PrintControls.h"
#include "ProgramClock.h"
#include "TemplateXml.h"
#include "TestSupport.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Types the text key by key; characters outside Latin-1 go as key events that carry only their text.
inline void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClicks(widget, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

class ControlsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPrintControls();
        ASSERT_TRUE(QFile::copy(ShippedFile("qelv.xml"), Folder.File("qelv.xml")));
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
        // Lines still queued would otherwise be written while the folder is being removed, leaving
        // a log folder behind in the temporary folder.
        if (TLog *log = LogWriter())
            log->Flush();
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
