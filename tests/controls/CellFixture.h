/*
 * Fixture for cell controls outside the designer: the designer flag is off and the main control
 * list is emptied around every test.
 */
#pragma once
#include "CellControls.h"
#include "ControlsFixture.h"
#include "PagePrint.h"

// Cell controls outside the designer, on the main window's list.
class CellControls : public ControlsFixture {
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        // The base SetUp sets the designer flag on, so it is turned off after that call.
        DesignerOpen = false;
        MainControlList.clear();
    }
    void TearDown() override
    {
        ControlsFixture::TearDown();
        MainControlList.clear();
    }
    static QStringList CellTexts(const TPCustomZipCodeEdit *edit)
    {
        // Collects the cells' texts in index order, so a test can compare them all in one check.
        QStringList texts;
        for (int i = 0; i < edit->CellsLength(); ++i)
            texts << edit->Cells(i)->text();
        return texts;
    }
};

