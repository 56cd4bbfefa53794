#pragma once
#include "DataSet.h"
#include "FireBirdDb.h"

#include <QDialog>
#include <QTableView>
#include <memory>

class TDataSetModel;
class TXButton;
class TXEdit;
class TXLabel;

// Off: the dictionary lists show this program's categories and the shared ones (DIRTYPE null);
// on: only this program's. Nothing switches it on; the designer's category list reads it too.
extern bool DictsPerApplication;

// The category list statement: shared categories and this program's, ordered by id.
QString DictDirListSql();
// The entry list statement of one category; bind the category's INNERID as stored.
QString DictDetailListSql();

// Installs a handler on one event of a shared query for the lifetime of the hook and puts back
// what was there before when the hook goes. The installed handler holds only a weak reference,
// so a copy of it that outlives the hook does nothing.
class TDataSetEventHook {
public:
    using TMember = TDataSetNotifyEvent TDataSet::*;
    TDataSetEventHook(TFireBirdQuery *&sharedQuery, TMember event, std::function<void()> handler);
    ~TDataSetEventHook();
    TDataSetEventHook(const TDataSetEventHook &) = delete;
    TDataSetEventHook &operator=(const TDataSetEventHook &) = delete;

private:
    TFireBirdQuery *&FShared;
    TFireBirdQuery *FQuery;
    TMember FEvent;
    TDataSetNotifyEvent FPrevious;
    std::shared_ptr<std::function<void()>> FHandler;
};

// A read-only grid of whole rows over a dataset with fixed columns.
class TDictGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDictGrid(QWidget *owner = nullptr);
    TDataSetModel *Model() const { return FModel; }
    // Shows the dataset (nullptr: nothing) with the columns (field, title) given.
    void ShowDataSet(TDataSet *dataSet, const QList<QPair<QString, QString>> &columns);

private:
    TDataSetModel *FModel;
};

// The statement that "新建" or "修改" prepared, with the key taken at that moment: the category's
// InnerId for a new entry, the entry's InnerId for an edit. The texts are bound when it runs.
struct TDictPendingSql {
    QString Text;
    QString Key;
    bool IsEmpty() const { return Text.isEmpty(); }
};

// The dictionary window: categories on the left, the entries of the current one on the right;
// in pick mode only browsing, and the entry left current in DictDetailQuery is the pick.
class TFrmDicts : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDicts(QWidget *owner = nullptr);
    ~TFrmDicts() override;

    TDictGrid *DBGrid1;             // categories (DictDirQuery)
    TDictGrid *DBGrid2;             // entries (DictDetailQuery)
    TXLabel *XLabel1;
    TXLabel *XLabel2;
    TXLabel *XLabel3;
    TXEdit *XEdit1;                 // title, at most 25 characters
    TXEdit *XEdit2;                 // data, at most 255 characters
    TXButton *Btn1;                 // 新建
    TXButton *Btn2;                 // 修改
    TXButton *Btn3;                 // 取消
    TXButton *Btn4;                 // 删除
    TXButton *Btn5;                 // 保存
    TXButton *XBitBtn1;             // +添加分类
    TXButton *XBitBtn2;             // -删除分类
    TXButton *XBitBtn5;             // 关闭

    TDictPendingSql PendingSql;
    int EditState = 0;              // 0 idle, 1 editing an entry, 2 new entry
    bool PickMode = false;

    void SetPickMode();
    void ResetButtons();
    void CategoryAfterScroll();
    void EntryAfterOpen();
    void EntryAfterScroll();

    void XBitBtn1Click();
    void XBitBtn2Click();
    void Btn1Click();
    void Btn2Click();
    void Btn3Click();
    void Btn4Click();
    void Btn5Click();
    void XEdit1Change();
    void DBGrid2DblClick();
    void XBitBtn5Click();

private:
    void FormCreate();
    void ShowCurrentEntry();
    void SetEditing(bool editing);
    // Reopens the category list; false (logged) on failure.
    bool OpenCategories();
    // Reopens the entries of a category; false (logged) on failure.
    bool OpenEntries(const QString &categoryInnerId);
    QString CurrentCategoryInnerId() const;
    QString CurrentEntryInnerId() const;
    void GoBackTo(const QString &categoryInnerId, const QString &entryInnerId);

    std::vector<std::unique_ptr<TDataSetEventHook>> FHooks;
};

// The modal forms of the records windows open centred on their owner (the main form), or on the
// screen when there is none, in the normal window state.
void CentreOnOwner(QDialog *dialog);
// Logs a swallowed database failure: the statement and what the SQL functions added to
// LastSqlError since errorMark (its length before the call).
void LogSwallowedSqlFailure(const QString &sql, int errorMark);
