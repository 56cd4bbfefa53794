#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TFireBirdQuery;

// The settings centre "设置中心": the program-wide print and data-entry options. Creating it
// loads the options from PP_CONFIG into the controls and the program options.
class TFrmConfig : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConfig(QWidget *owner = nullptr);
    ~TFrmConfig() override;

    QCheckBox *CheckGlobalOffset;       // 1
    QLineEdit *EditOffsetX;             // 2
    QLineEdit *EditOffsetY;             // 3
    QLabel *LabelOffsetUnitNote;
    QRadioButton *RadioPixel;           // 6, hidden
    QRadioButton *RadioMillimetre;      // 6, hidden
    QCheckBox *CheckAutoTimedPrint;     // 4
    QSpinBox *SpinPrintInterval;        // 5
    QCheckBox *CheckAutoPaperFeed;      // 7
    QCheckBox *CheckWidthCompensation;  // 10, inverted
    QCheckBox *CheckLandscapePrint;     // 16, inverted
    QCheckBox *CheckMaskPhoneSymbols;   // 9
    QSpinBox *SpinStatementDecimals;    // 12, hidden
    QCheckBox *CheckAnalyseDestination; // 24
    QCheckBox *CheckNoPrintRecords;     // 25
    QCheckBox *CheckModifiedAddress;    // 33
    QLineEdit *EditSourceAddressField;  // 34
    QLineEdit *EditModifiedAddressField; // 35
    QCheckBox *CheckPreferExcel;        // 36
    QCheckBox *CheckAddMissingGoods;    // hidden, no effect
    QCheckBox *CheckSaveCameraPictures; // hidden, no effect
    QPushButton *BtnResetSerials;       // hidden
    QPushButton *BtnRegisterAddrParser;
    QPushButton *BtnSaveAndClose;
    QPushButton *BtnExit;

    // Fills the controls and the program options from the rows; a failure stops silently.
    void LoadOptions();
    // Writes the rows and the program options; false when a row could not be written.
    bool SaveOptions();
    // Opens "select * from PP_CONFIG where configid = <id>" on the window's query; true with a row.
    bool OpenConfigRow(int configId);
    // Replace the identifier's row on the window's query (the snapshot is not reloaded).
    bool ReplaceConfigInt(int configId, int value);
    bool ReplaceConfigText(int configId, const QString &text);

    void BtnSaveAndCloseClick();
    void BtnExitClick();
    void BtnRegisterAddrParserClick();

private:
    void BuildControls();
    int RowInt() const;
    QString RowText() const;

    TFireBirdQuery *FQuery = nullptr;
};

// Creates the settings centre, shows it modally and frees it.
void ShowFrmConfig();
