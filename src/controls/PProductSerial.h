#pragma once
#include "PEditDesigned.h"
#include "PSerialPart.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QPushButton>

// The product serial: a read-only text field whose text is put together from parts (dates,
// dictionary entries, typed integers, the shared database counters).
class TCustomProductSerial : public TPCostomEdit {
    Q_OBJECT
public:
    explicit TCustomProductSerial(QWidget *owner = nullptr);
    // The text before the serial text was last rebuilt.
    QString PrevText;
    // The change event: every follower with a published Text takes this text, whatever its kind.
    void PushSerialText();

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
};

// A counter reset button of the run-time panel; a part out of its range makes it flash.
class TSerialResetButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    bool BoFlash() const { return FBoFlash; }
    void SetBoFlash(bool value);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    bool FBoFlash = false;
    bool FLit = false;
    int FTimer = 0;
};

namespace PProductSerial {
class TProductSerialDesigned : public TPEditDesigned,
                               public IQelvQueryPrintInfo,
                               public IQelvAutoValue,
                               public IQelvSerialRunSetting,
                               public IQELVSerialDesign {
    Q_OBJECT
public:
    explicit TProductSerialDesigned(TCustomProductSerial *control);
    TCustomProductSerial *SerialControl() const { return FSerial; }

    QString SerialName;
    // The date of the parts whose date is entered by hand at run time.
    QDateTime RunDate;

    // The "_" base64 text of the whole block; empty without parts.
    QString GetProductSerialSetting() const;
    // Keeps the decoded bytes only when they are 16 plus a positive multiple of 683.
    void SetProductSerialSetting(const QString &text);
    const QByteArray &Block() const { return FBlock; }

    // IQELVSerialDesign
    void SetPartCount(int count) override;
    int GetPartCount() override { return SerialSettingBlock::PartCount(FBlock); }
    void GetPart(int index, QByteArray &part) override;
    void SetPart(const QByteArray &part, int index) override;
    void GetSerialText(QString &text) override;
    // IQelvQueryPrintInfo
    bool CheckPrintCounters(QString &messages) override;
    // IQelvAutoValue
    void NextAutoValue() override;
    void GiveBackAutoValue() override;
    void KeepAutoValue() override { FDrawn.clear(); }
    // IQelvSerialRunSetting
    void BuildRunSettings(QWidget *owner, QString &caption) override;

    TSerialPart Part(int index) const;
    void StorePart(int index, const TSerialPart &part);
    // The change action of the counter part of a counter number (the first kind-8 part using it).
    void PerformCounterAction(int counter);
    // The text of the parts, with the date parts' stored dates brought up to date.
    QString BuildSerialText();
    // Rebuilds the text and shows it.
    void RefreshText();
    // The reset of counter part index: the question, the entry or the range dialog.
    void ShowCounterResetDialog(int index);
    // The dictionary choice and the integer change of the run-time panel.
    void ChooseDictEntry(int index, int entryId);
    void ChangeInteger(int index, int value);
    // The reset buttons of the last BuildRunSettings by part index.
    const QMap<int, QPointer<TSerialResetButton>> &ResetButtons() const { return FResetButtons; }

    static void RegisterPublished();

private:
    TCustomProductSerial *FSerial;
    QByteArray FBlock;
    QMap<int, QPointer<TSerialResetButton>> FResetButtons;
    // Per NextAutoValue not yet given back or kept: the (counter, value) pairs it drew, in order.
    QList<QList<QPair<int, int>>> FDrawn;
    void PerformPartAction(const TSerialPart &part);
};
} // namespace PProductSerial
