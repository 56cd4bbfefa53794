#pragma once
#include "WenkDbGrid.h"

#include <QList>
#include <functional>

// Whether moving to another row of the Excel rows fills the page; on except while a loop walks
// the rows.
extern bool ExcelRowFill;

// Switches the row fill and the bound-value pause off for its lifetime and restores both.
class TExcelRowWalkGuard {
public:
    TExcelRowWalkGuard();
    ~TExcelRowWalkGuard();
    TExcelRowWalkGuard(const TExcelRowWalkGuard &) = delete;
    TExcelRowWalkGuard &operator=(const TExcelRowWalkGuard &) = delete;

private:
    bool FRowFill;
    bool FPause;
};

// The grid of the Excel rows: the wheel does not move the rows; a check-box column over the print
// field whose state comes from OnDrawCheckBox and whose click calls OnCheckBoxClick on the row.
class TExcelDbGrid : public TWenkDbGrid {
    Q_OBJECT
public:
    explicit TExcelDbGrid(QWidget *owner = nullptr);

    // The field the check boxes stand over (empty: none shown).
    QString CheckBoxField;
    bool CheckBoxVisible = false;
    std::function<bool(TExcelDbGrid *grid, int row)> OnDrawCheckBox;
    std::function<void()> OnCheckBoxClick;
    // Rows marked by bookmark (the select-all loop fills it).
    QList<TBookmark> SelectedRows;

    // The column of the check-box field, -1 when hidden.
    int CheckBoxColumn() const;
    // A click on the check box of a row: moves there and calls OnCheckBoxClick.
    void ClickCheckBox(int row);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
