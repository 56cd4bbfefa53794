#pragma once
#include "QelvControlBase.h"
#include "XStandard.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>

enum TQELVDS { DSCNNum, DSCNChar, DSENNum, DSENChar, DSCNSTDChar };
enum TQELVDELink { DENone, DEOne };

// A date as three drop-down lists (year, month, day) in one of five spellings, printed as three
// items, each at the place of its list.
class TPCustomDateEdit : public TQelvPrintableControl<QWidget> {
    Q_OBJECT
public:
    explicit TPCustomDateEdit(QWidget *owner = nullptr);
    ~TPCustomDateEdit() override;

    void Refresh() override;

    int TextStyle = 0;
    TQELVDS DateStyle() const { return FDateStyle; }
    // Rebuilds the lists in that spelling.
    void SetDateStyle(TQELVDS style);
    // The date of the selected items (days since 1899-12-30); 1900-01-01 when they make none.
    double Date() const;
    QDate SelectedDate() const;
    void SetDate(double date);
    void SetDate(const QDate &date);

    TPCustomDateEdit *Link() const { return FLink; }
    // Also fills the link texts of both controls.
    void SetLink(TPCustomDateEdit *source);
    void ClearLink() { FLink = nullptr; FLinkText.clear(); }
    // The ID of Link when a registered control carries the link text; otherwise the link is dropped.
    QString DateLinkId();

    bool BoNow() const { return FBoNow; }
    void SetBoNow(bool value);
    bool ShowNowBtn() const { return !FTodayButton->isHidden(); }
    void SetShowNowBtn(bool value);
    bool ShowDateTimeLabel() const { return FShowDateTimeLabel; }
    void SetShowDateTimeLabel(bool value);
    int OffSetYear = 0, OffSetMonth = 0, OffSetDay = 0;
    bool BoPrintYear = true, BoPrintMonth = true, BoPrintDay = true;
    QString AppendYear, AppendMonth, AppendDay;
    bool BoShortYear = false;
    QStringList Followers;
    QString LinkedByText;

    TXComboBox *YearList() const { return FLists[0]; }
    TXComboBox *MonthList() const { return FLists[1]; }
    TXComboBox *DayList() const { return FLists[2]; }
    TXComboBox *PartList(int part) const { return FLists[part]; }
    // Lays the lists, labels and today button out (after a style, font, offset or size change);
    // while a template is read, once after its last property.
    void LayOut();
    // The hand-change check: a valid date is pushed, an invalid one is reported.
    void CheckHandChange();
    void PushDateToFollowers();

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;
    void FontChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void LayOutNow();
    void SetListWidths();
    // SetDateStyle with the date already read from the clock.
    void ApplyDateStyle(TQELVDS style, const QDate &today);
    void LayOutHorizontally();
    // The text of a number in this style's spelling for the part (0 year, 1 month, 2 day).
    QString PartText(int part, int number) const;
    void SelectNumber(int part, int number);

    TQELVDS FDateStyle = DSCNNum;
    double FDate = 0;
    QPointer<TPCustomDateEdit> FLink;
    QString FLinkText;
    TXComboBox *FLists[3] = {};
    // A part's unit ("年", "月", "日") right of its list. The control paints it; a label widget is
    // made only once ShowDateTimeLabel shows one, so a page does not carry nine hidden labels.
    struct TUnitCaption {
        QString Text;
        QRect Rect{0, 0, 20, 30};
        QLabel *Label = nullptr;
    };
    TUnitCaption FUnits[3];
    void MoveUnit(int part, const QPoint &place);
    void ShowUnitLabels(bool visible);
    int FPositions[3] = {0, 33, 66};
    QToolButton *FTodayButton = nullptr;
    int FFilledStyle = -1;       // the style and first year the lists were filled for
    int FFilledBaseYear = 0;
    bool FShowDateTimeLabel = false;
    bool FLayoutReady = false;
    bool FBoNow = true;
    bool FTodayButtonFlag = true;
    bool FPushing = false;
};

class TQELVDateEdit : public TPCustomDateEdit {
    Q_OBJECT
public:
    explicit TQELVDateEdit(QWidget *owner = nullptr) : TPCustomDateEdit(owner) {}
};

class TPDateEditDesigned : public TQelvFontDesigned, public IQELVDBStore, public IQELVEvent {
    Q_OBJECT
public:
    explicit TPDateEditDesigned(TPCustomDateEdit *control);
    ~TPDateEditDesigned() override;
    TPCustomDateEdit *Control() const { return FControl; }

    int GetTextStyle() override { return FControl->TextStyle; }
    void GetHelpText(QString &text) override;
    bool IsTextDesign() override { return false; }
    void SetTextStyle(int style) override { FControl->TextStyle = style; }
    void SetFontName(const QString &name) override;
    void SetFontSize(int size) override;
    void SetFontBold(bool value) override;
    void SetFontItalic(bool value) override;
    void SetFontUnderLine(bool value) override;
    void SetFontStrikeOut(bool value) override;
    void SetFontColor(TColor color) override;
    void SetFontExtStyle(int value) override;

    int GetStoreValueType() override { return DbSaveAsDate ? svtDateTime : svtText; }
    void GetStoreValue(TDataStoreValue &value) override;
    int GetDbStoreFlag() override { return StoreFlag; }
    void SetDbStoreFlag(int value) override { StoreFlag = value; }
    bool CanStore() override { return true; }
    void SetStoreValue(const TDataStoreValue &value) override;

    int AddLinkedId(const QString &id) override;
    void RemoveLinkedId(const QString &id) override;

    // Follows the control with that ID (Link only when it is a date control).
    void SetDateLinkId(const QString &id);

    int StoreFlag = -1;
    bool DbSaveAsDate = false;

    static void RegisterPublished();

private:
    void LeaveSource();
    TPCustomDateEdit *FControl;
    QString FDateLinkId;
};

class TPDateEditPrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPDateEditPrintData(TPCustomDateEdit *control) : FControl(control) {}
    int GetPrintItemCount() override { return 3; }
    PrintItem GetPrintItem(int index) override;

private:
    TPCustomDateEdit *FControl;
};
