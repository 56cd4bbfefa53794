#pragma once
#include <QDialog>
#include <QStringList>

class TXLabel;
class TXOk;
class TXRadioGroup;

// The choice box: a prompt and one radio button per choice.
class TSelFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSelFrm(QWidget *owner = nullptr);
    TXLabel *XLabel1;
    TXRadioGroup *XRadioGroup1;
    TXOk *XOk1;
};

// The index of the checked choice once the box has closed, however it was closed; -1 when none is.
int SelectFromList(const QString &caption, const QString &prompt, int defaultIndex, const QStringList &choices);
