#pragma once
#include "DropButton.h"
#include "NotifyEvent.h"
#include "WenkDbGrid.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class TCustomMupoButton;
class TCustomWenkMemoryData;
class TDbSearchFrm;
class TWenkDbMunuItem;

// An edit that shows a green hint text while it is empty and not focused.
class TSearchEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TSearchEdit(QWidget *owner = nullptr);
    QString HintString() const { return FHintString; }
    void SetHintString(const QString &hint);
    // Enter and every other key reach the bar through this handler (key code, the edit as sender).
    std::function<void(QObject *sender, int key)> OnKeyDown;

protected:
    virtual void DrawHint(QPainter &painter);
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString FHintString;
};

// The search edit with a drop button at its right.
class TCustomDropEdit : public TSearchEdit {
    Q_OBJECT
public:
    explicit TCustomDropEdit(QWidget *owner = nullptr);
    TNotifyEvent OnButtonClick;
    TDropButton &DropButton() { return FButton; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TDropButton FButton;
};

// The bar's menu: pops up at a point and returns once it closed.
class TWenkSqlDbSearchPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TWenkSqlDbSearchPopupMenu(QWidget *owner = nullptr) : QMenu(owner) {}
    QPoint PopupPoint;
    void Popup(const QPoint &globalPos);
};

// The search bar above an in-house grid: Enter (or " 搜索 ") filters the grid's memory dataset by
// the search column or by every text column, by text or pinyin initials; the drop button's menu
// chooses the column, switches the filter, opens the advanced filter and exports to Excel.
class TWenkSqlDbSearch : public QWidget {
    Q_OBJECT
public:
    explicit TWenkSqlDbSearch(QWidget *owner = nullptr);
    ~TWenkSqlDbSearch() override;

    TWenkDbGrid *DbGrid() const { return FDbGrid; }
    void SetDbGrid(TWenkDbGrid *grid) { FDbGrid = grid; }
    bool BoExcel = true;
    int Tag = 0;
    TCustomDropEdit *Edit() const { return FEdit; }
    TCustomMupoButton *SearchButton() const { return FButton; }
    TWenkSqlDbSearchPopupMenu *Menu() const { return FMenu; }
    // The grid's dataset when it is a TWenkMemoryDataSet, else nullptr (then nothing is done).
    TCustomWenkMemoryData *DataSet() const;

    QString SearchFieldName() const { return FSearchFieldName; }
    void SetSearchFieldName(const QString &name);
    void ClearSearchText();

    // Enter in the edit (key 13) or the search button; the sender must be the bar's edit.
    void Search(QObject *sender, int key);
    void SearchButtonClick();
    // Rebuilds the menu and pops it up under the edit.
    void ShowMenu();
    void BuildMenu();
    void AdvancedFilter();
    // "导出到Excel": exports the grid to a workbook.
    virtual void ExportToExcel();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ToggleFilter(TWenkDbMunuItem *item);

    TCustomDropEdit *FEdit;
    TCustomMupoButton *FButton;
    TWenkSqlDbSearchPopupMenu *FMenu;
    QPointer<TWenkDbGrid> FDbGrid;
    QString FSearchFieldName;
};
