/*
 * Gives each test a template page on a temporary program folder, with qelv.xml copied in only when
 * the folder lacks it, and the main database opened from that folder's db path. SetUp registers
 * the print controls, enters the designer and builds a page over Host; TearDown drops the page,
 * leaves the designer and closes the database. Isql, SetToday and Make let a test query the file,
 * fix the clock and create typed controls.
 */
#pragma once
// A template page like ControlsFixture's, on a program folder with its own copies of the built
// databases, the main database open.
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FireBirdDb.h"
#include "PrintControls.h"
#include "ProgramClock.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

class SerialDbFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPrintControls();
        if (!QFile::exists(Folder.File("qelv.xml"))) {
            ASSERT_TRUE(QFile::copy(ShippedFile("qelv.xml"), Folder.File("qelv.xml")));
        }
        DesignerOpen = true;
        DesignerControlList.clear();
        Page = std::make_unique<TEditPanels>(0, &Host);
        OpenMainDatabase("db\\QELV_DATA3.FDB");
    }
    void TearDown() override
    {
        Page.reset();
        DesignerControlList.clear();
        DesignerOpen = false;
        // Removes any clock SetToday fixed, so the next test sees the real time.
        SetProgramNowForTest(nullptr);
        CloseMainDatabase();
    }
    // Closes the connection so isql-fb can open the file.
    QString Isql(const QString &sql)
    {
        CloseMainDatabase();
        const QString out = RunIsql(Folder.File("db/QELV_DATA3.FDB"), sql);
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        return out;
    }
    void SetToday(const QDateTime &now)
    {
        SetProgramNowForTest([now] { return now; });
    }

    TQELVDesignPanel *Panel() const { return Page->DesignPanel; }

    template <class T>
    T *Make(const QString &className)
    {
        return dynamic_cast<T *>(CreatePrintControl(className, Panel()));
    }

    TTempProgramFolder Folder{true};
    TJvDesignScrollBox Host;
    std::unique_ptr<TEditPanels> Page;
};
