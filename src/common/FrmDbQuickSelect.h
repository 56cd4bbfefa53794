#pragma once
#include "StringList.h"

#include <QVariantList>

#include <QDialog>

class TXButton;
class TXCheckBox;
class TXComboBox;
class TXImageList;

// The quick pick: one check box and a list of names whose picked entry carries a tick.
class TDbQuickSelectFrm : public QDialog {
    Q_OBJECT
public:
    explicit TDbQuickSelectFrm(QWidget *owner = nullptr);
    ~TDbQuickSelectFrm() override;

    TXCheckBox *XCheckBox1;
    TXComboBox *DbUiList;
    TXImageList *DbUiImages;
    TXButton *XButton1;
    // Names with their ids (64-bit integers stored in the object pointers).
    TStringList *List = nullptr;

    // Copies List into DbUiList in order.
    void FillDbUiList();
    // Selects and ticks the entry of that id; false when no entry has it.
    bool SelectId(qint64 id);
    qint64 IdAt(int index) const;

private:
    void FormCreate();
    void FormDestroy();
    void DbUiListChange();
};

struct TDbQuickSelectResult {
    bool Checked = false;
    qint64 Id = 0;
};

// The quick pick over the rows of an SQL list (main database): the check box with its caption and
// state, the names in the statement's order, the entry of preselectedId selected and ticked.
// True with the check state and the selected entry's id once the box has closed; false, with the
// result untouched, when no entry is selected. params bind the statement's "?" / ":Name" parameters.
bool ShowDbQuickSelect(const QString &checkCaption, bool checked, const QString &nameField,
                       TDbQuickSelectResult &result, const QString &sql, const QString &idField,
                       qint64 preselectedId, const QVariantList &params = {});
