#pragma once
#include "StringList.h"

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
