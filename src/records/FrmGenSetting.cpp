/*
 * Lets an operator view one of ten serial counters kept by SerialStore and restart it at a typed
 * value. Choosing a counter reads its value into the integer edit and remembers it in FShownValue.
 * Saving restarts the selected counter, then writes an application log row that pairs the
 * remembered old value with the new one, and the new value becomes the remembered one. Store
 * failures are shown to the user and write no log row.
 */
#include "FrmGenSetting.h"

#include "AppGlobals.h"
#include "DbError.h"
#include "FireBirdDb.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "NumEdit.h"
#include "PSerialStore.h"
#include "XStandard.h"

#include <QLabel>

namespace {

// Log group under which counter restarts are written.
constexpr int kLogGroupCounters = 10;
constexpr int kCounterCount = 10;

QLabel *NewLabel(QWidget *owner, const QString &caption, int x, int y)
{
    auto *label = new QLabel(caption, owner);
    label->setGeometry(x, y, 120, 24);
    return label;
}

TXButton *NewButton(QWidget *owner, const char *name, const QString &caption, int x, int y)
{
    auto *button = new TXButton(owner);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setGeometry(x, y, 90, 28);
    return button;
}

// Entry i stands for counter i; entries 1 to 9 end with a blank, as they always have.
QString CounterCaption(int index)
{
    // For index 3 the caption ends in "3个流水号计数器 " with a trailing blank; index 0 has none.
    QString caption = QStringLiteral("第%1个流水号计数器").arg(index);
    if (index > 0)
        caption += QLatin1Char(' ');
    return caption;
}

} // namespace

TFrmGenSetting::TFrmGenSetting(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("流水号设置"));
    setFixedSize(340, 150);
    NewLabel(this, QStringLiteral("选择流水号计数器"), 20, 20);
    ComboCounter = new TXComboBox(this);
    ComboCounter->setObjectName(QStringLiteral("ComboCounter"));
    ComboCounter->setGeometry(150, 20, 170, 24);
    for (int i = 0; i < kCounterCount; ++i)
        ComboCounter->addItem(CounterCaption(i));
    // No counter starts selected, so the edit stays disabled until one is chosen, and saving does
    // nothing while the index is -1.
    ComboCounter->setCurrentIndex(-1);
    NewLabel(this, QStringLiteral("计数器的值"), 20, 56);
    EditValue = new TIntEdit(this);
    EditValue->setObjectName(QStringLiteral("EditValue"));
    EditValue->setGeometry(150, 56, 170, 24);
    EditValue->setEnabled(false);
    BtnSave = NewButton(this, "BtnSave", QStringLiteral("保存设置"), 130, 104);
    BtnClose = NewButton(this, "BtnClose", QStringLiteral("关闭"), 230, 104);

    connect(ComboCounter, &QComboBox::currentIndexChanged, this, &TFrmGenSetting::ComboCounterChange);
    connect(BtnSave, &QPushButton::clicked, this, &TFrmGenSetting::BtnSaveClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TFrmGenSetting::ComboCounterChange()
{
    const int index = ComboCounter->currentIndex();
    if (index < 0) {
        EditValue->setEnabled(false);
        return;
    }
    EditValue->setEnabled(true);
    try {
        FShownValue = SerialStore::ReadCounter(index);
        EditValue->SetValue(FShownValue);
    } catch (const std::exception &error) {
        // After a failed read the edit is empty and FShownValue is 0, so a save would log 0 as the
        // old value.
        EditValue->clear();
        FShownValue = 0;
        ShowError(ExceptionMessage(error));
    }
}

void TFrmGenSetting::BtnSaveClick()
{
    const int index = ComboCounter->currentIndex();
    if (index < 0)
        return;
    const qint64 value = EditValue->Value();
    try {
        SerialStore::RestartCounter(index, int(value));
    } catch (const std::exception &error) {
        ShowError(ExceptionMessage(error));
        return;
    }
    // Runs only after the restart succeeded; FShownValue still holds the value read earlier, e.g.
    // 120 read and 1 saved gives "原值= 120, 新值=1".
    WriteAppLog(AppId, kLogGroupCounters, CurrentOperatorName,
                QStringLiteral("重置流水号:  第%1个流水号， 原值= %2, 新值=%3").arg(index + 1).arg(FShownValue).arg(value));
    FShownValue = value;
}

void ShowFrmGenSetting()
{
    // The form lives on the stack, so it is freed when the function returns after the modal run.
    TFrmGenSetting form;
    MessageSink()->ExecDialog(&form);
}
