#pragma once
#include "PEditDesigned.h"
#include "XStandard.h"

// The operator number: a read-only text field showing the operator prefix and the dictionary data
// of the entry the operator picks on the run-time settings panel.
class TCustomOpSerial : public TPCostomEdit {
    Q_OBJECT
public:
    explicit TCustomOpSerial(QWidget *owner = nullptr);

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
};

// A radio group whose list holds, index for index, the dictionary data of its items.
class TOpRadioGroup : public TXRadioGroup {
    Q_OBJECT
public:
    using TXRadioGroup::TXRadioGroup;
    QStringList DataList;
};

// The program-wide operator text; nothing in the program fills it.
extern QString OperatorText;

namespace POpSerial {
class TProductSerialDesigned : public TPEditDesigned, public IQelvSerialRunSetting {
    Q_OBJECT
public:
    explicit TProductSerialDesigned(TCustomOpSerial *control) : TPEditDesigned(control), FOpSerial(control) {}

    int MaxOpidLen = 3;
    QString SerialName;

    // The operator text padded with "0" to MaxOpidLen (unpadded below 1).
    QString OperatorPrefix() const;
    void BuildRunSettings(QWidget *owner, QString &caption) override;
    // The choice of item index in the group: the prefix and that entry's dictionary data.
    void Choose(TOpRadioGroup *group, int index);

    static void RegisterPublished();

private:
    TCustomOpSerial *FOpSerial;
};
} // namespace POpSerial
