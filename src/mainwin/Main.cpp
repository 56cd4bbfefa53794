#include "Main.h"

#include "AppGlobals.h"

#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>

TFrmMain::TFrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(ProgramTitle);
    resize(1024, 720);
    auto *splitter = new QSplitter(this);
    QelvDocTreeView = new QTreeWidget(splitter);
    QelvDocTreeView->setObjectName(QStringLiteral("QelvDocTreeView"));
    QelvDocTreeView->setHeaderHidden(true);
    XScrollBox1 = new QScrollArea(splitter);
    XScrollBox1->setObjectName(QStringLiteral("XScrollBox1"));
    setCentralWidget(splitter);
}

TFrmMain::~TFrmMain() = default;
