#pragma once
#include <QDialog>
#include <QList>
#include <QString>

class TDataSet;
class TXButton;
class TXCheckBox;
class TXComboBox;
class TXEdit;

// "合并收件人相同的数据": per template, which fields make two rows one order and how the rows'
// texts are joined. The opener gives the rows and the settings XML, shows the dialog and reads back
// the changed XML, the saved flag and the merge flag.
class TFrmCombineDB : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCombineDB(QWidget *owner = nullptr);

    // Fills the field boxes from the rows and selects the stored choices.
    void LoadSettings(TDataSet *rows, const QString &settingsXml);
    // Writes the choices into SettingsXml; false when a write failed.
    bool SaveSettings();

    QString SettingsXml;
    bool Saved = false;
    bool MergeRequested = false;

    TXComboBox *CB_1, *CB_2;                       // the key fields
    TXComboBox *CA_1, *CA_2, *CA_3, *CA_4, *CA_5;  // the target field and the appended fields
    TXEdit *sEdit_1, *sEdit_2, *sEdit_3;           // the separators
    TXCheckBox *CB_Use2, *CB_Use3;
    TXButton *BtnSave, *BtnSaveAndMerge, *BtnClose, *BtnClear;

    void BtnSaveClick();
    void BtnSaveAndMergeClick();
    void BtnClearClick();

private:
    QList<TXComboBox *> FieldBoxes() const;
};
