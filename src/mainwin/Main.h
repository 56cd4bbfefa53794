#pragma once
#include "EditPanels.h"
#include "MainPrint.h"
#include "MainSettings.h"

#include <QMainWindow>
#include <QString>

class QScrollArea;
class QTreeWidget;

// The main window of QelvLetter. Its members are grouped by the work they do; each group's
// definitions live in a source file of their own.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // --- Start-up, layout, shutdown, timers and desktop integration ---
    TMainSettings Settings;

    // --- Template library, loading and storage ---
    // The loaded template's texts: the template XML and its settings XML (empty before a load).
    QString CurrentTemplateXml;
    QString CurrentSettingsXml;
    // The page list owns the pages; CurrentPage is the page of the loaded template (nullptr before).
    TEditpanelsList PageList;
    TEditPanels *CurrentPage = nullptr;

    // --- Print routine, history and last job ---
    // Prints, previews or records the loaded page; printerChoice 0 lets the user choose the printer,
    // 1 takes the default one. False after a refusal or a failure (the user was told).
    bool PrintTemplate(int printerChoice, TPrintControlDef &control);
    void PNGButton1Click();                         // "打印"
    bool UseTemplatePrinter(PrinterDevice *printer);
    // History writers.
    TStoredValueTexts CollectStoredValues();
    bool SaveExtLetter(const QString &title, const QStringList &columnsA, const QStringList &columnsB,
                       const QVariantList &valuesA, const QVariantList &valuesB, int linkId, int kind,
                       const QByteArray &pageRecord, bool preview);
    bool ExtLetterIsNew(const QString &key, int kind);
    bool PrintDataCached(const QString &md5);
    void SavePrintDataCache(const QString &md5, const QString &pictureText);
    // The last job and the offsets panel.
    void ReprintLastJob(int count);
    void N28Click();                                // repeat the last job
    void N3Click();                                 // print the last job once
    void PNGButton20Click() {}
    void cySpeedButton3Click(QObject *sender);      // save the offsets
    void cySpeedButton6Click(QObject *sender);      // pixels and millimetres
    void cySpeedButton7Click();
    void OffSetPtn_BottomClick();
    void OffSetPtn_TopClick();
    void OffSetPtn_RightClick();
    void OffSetPtn_LeftClick();
    // Page and paper commands.
    void cySpeedButton10Click();                    // paper-feed size
    void cySpeedButton15Click();                    // print range
    void cySpeedButton4Click();                     // tile layout
    void N47Click();                                // printer form of the template's size
    void cySpeedButton13Click();                    // control gauge
    // Tile layout of the loaded template (continuous printing).
    bool BoUserPrintSetting = false;
    int PrintXCount = 0;
    int PrintXWidth = 0;
    int PrintYCount = 0;
    int PrintYWidth = 0;
    // Notes of the print routine go to the memo XMemo1 (and the log).
    void AddPrintNote(const QString &line);

    // --- Widgets shared by the groups above ---
    QTreeWidget *QelvDocTreeView = nullptr;   // the template library in the left column
    QScrollArea *XScrollBox1 = nullptr;       // holds the page of the loaded template
};
