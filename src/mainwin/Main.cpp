#include "Main.h"

TFrmMain::TFrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("QelvLetter 快递单打印 5.03"));
    resize(1024, 720);
}

TFrmMain::~TFrmMain() = default;
