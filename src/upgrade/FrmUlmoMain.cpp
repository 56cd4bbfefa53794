#include "FrmUlmoMain.h"

TFrmUlmoMain::TFrmUlmoMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmUlmoMain"));
    setWindowTitle(QStringLiteral("Ulmo 数据库升级"));
    resize(640, 480);
}
