#pragma once
#include <QIcon>
#include <QTabWidget>
#include <QWidget>

class QMenu;
class QToolBox;
class QToolButton;

// One group of a ribbon page: buttons stand side by side from NextFreeX.
class TQelvRibbonGroup : public QWidget {
    Q_OBJECT
public:
    explicit TQelvRibbonGroup(QWidget *owner = nullptr) : QWidget(owner) {}
    int NextFreeX = 0;
};

// The ribbon in place of the main menu: one tool page per tab, a help button at the corner whose
// menu carries the about item.
class TQelvRibbon : public QTabWidget {
    Q_OBJECT
public:
    explicit TQelvRibbon(QWidget *owner = nullptr);
    QToolButton *HelpButton = nullptr;
    QMenu *HelpMenu = nullptr;
    QString Title;
};

// The colours of the template library: its page control light blue, and the navigation pane's
// tabs light blue with the open one deep blue (the pane's tabs must all be there).
void ColourLibraryPages(QTabWidget *pages);
void ColourNavigationTabs(QToolBox *pane);

// The picture of the courier list's entry with this image index (4 to 19); a null icon for others.
QIcon CourierIcon(int imageIndex);
