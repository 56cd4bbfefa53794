#pragma once
#include "EditPanels.h"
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

    // --- Widgets shared by the groups above ---
    QTreeWidget *QelvDocTreeView = nullptr;   // the template library in the left column
    QScrollArea *XScrollBox1 = nullptr;       // holds the page of the loaded template
};
