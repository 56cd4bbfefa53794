#pragma once
#include "FireBirdDb.h"
#include "FrmViewPage.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <memory>

class QLabel;
class QScrollArea;
class QSplitter;
class QStatusBar;
class TIntEdit;
class TWenkDataSet;
class TWenkDbGrid;
class TXButton;
class TXCheckBox;
class TXDateTimePicker;
class TXEdit;
class TXGroupBox;
class TXSpeedButton;

// The print-history browser: every stored page as a row, the current row's page as a picture,
// filters by title, date and number, deletes, and reprints of the ticked rows.
class TFrmView : public QDialog {
    Q_OBJECT
public:
    explicit TFrmView(QWidget *owner = nullptr);
    ~TFrmView() override;

    TWenkDbGrid *DBGrid1;
    QSplitter *Splitter1;
    QScrollArea *ScrollBox1;        // the picture area
    TPagePicture *Image1;           // the page picture, at 5, 5
    QWidget *SearchPanel;           // the picture search, hidden
    TXGroupBox *GroupBox1;          // "查询项"
    TXCheckBox *CheckBox1;          // "标题"
    TXCheckBox *CheckBox2;          // "日期"
    TXCheckBox *CheckBox3;          // "编号"
    TXEdit *Edit1;                  // the title text
    TXDateTimePicker *DateTimePicker1;
    TXDateTimePicker *DateTimePicker2;
    TIntEdit *IntEdit1;
    TIntEdit *IntEdit2;
    TXButton *BtnQuery;             // "① 查询"
    TXButton *BtnDelete;            // "删除"
    TXButton *BtnBatchDelete;       // "批量删除"
    TXButton *BtnSelectAll;         // "全部选择打印"
    TXButton *BtnSelectNone;        // "全部取消打印"
    TXButton *BtnReprint;           // "重新打印"
    TXSpeedButton *BtnPrior;        // "前一条记录"
    TXSpeedButton *BtnNext;         // "后一条记录"
    QStatusBar *StatusBar1;

    // Rows the list reads from the database at a time: the newest ones at opening, the next ones
    // when the grid or a command reaches the last row read.
    static constexpr int ListPageRows = 200;
    // The statement the list opens with: its columns, the newest ListPageRows rows.
    static QString OpeningListSql();
    // The grid's copy of the rows read so far (replaced at every opening of the list).
    TWenkDataSet *ListData() const { return FListData.get(); }
    // Whether every row of the list has been read.
    bool AllRowsFetched() const { return FAllFetched; }
    // Ids of the ticked rows, in the order of ticking.
    const QList<qint64> &TickedIds() const { return FTicked; }
    bool IsTicked(qint64 id) const { return FTicked.contains(id); }
    void SetTicked(qint64 id, bool ticked);
    // The decoded record of the current row, decoded again for the caller from its stored text
    // (empty when none is loaded): the window keeps the stored text and the page read from it.
    QByteArray CurrentRecord() const;
    // The page picture as the window shows it, drawn for the caller (null when none).
    QImage PageImage() const;
    QString StatusPanelText(int panel) const;

    void BtnQueryClick();
    void BtnDeleteClick();
    void BtnBatchDeleteClick();
    void BtnSelectAllClick();
    void BtnSelectNoneClick();
    void BtnReprintClick();
    void BtnPriorClick();
    void BtnNextClick();
    // Unticking "标题" or "日期" with neither of them left ticked lists every row again.
    void CriterionUnticked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct TWhere {
        QString Sql;
        TSqlParams Params;
    };
    // The conditions of the ticked criteria, or nothing when none is ticked (after the error box).
    bool BuildWhere(TWhere &where, QString *description = nullptr);
    // Opens the list of the select's columns and the conditions (" where ..." or empty), newest first, and copies
    // its newest page for the grid; false leaves the grid as it was.
    bool OpenList(const QString &select, const QString &where, const TSqlParams &params);
    // Reads up to count more rows of the list into the grid's copy (all the rest for -1).
    void FetchMoreRows(int count);
    void ReopenAllRows();
    // Loads the current row's page: true when the row's stored text came back.
    bool LoadCurrentRecord();
    void ClearPage();
    void ShowPicture();
    void GridClicked(int row, int column);

    TFireBirdQuery *FListQuery = nullptr;
    TFireBirdQuery *FRowQuery = nullptr;
    std::unique_ptr<TWenkDataSet> FListData;
    QString FListColumns;
    QString FListWhere;
    TSqlParams FListParams;
    int FFetchedRows = 0;
    bool FAllFetched = true;
    QList<qint64> FTicked;
    QString FRecordText;            // the stored text of the current row
    bool FRecordZipped = false;
    THistoryPage FPage;
    bool FPageLoaded = false;
    bool FPageShown = false;        // FPage is on Image1, on the picture area's colour
    QLabel *FStatusPanels[3] = {};
};
