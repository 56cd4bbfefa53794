#pragma once
#include <QMainWindow>

// The main window of the upgrade program Ulmo.
class TFrmUlmoMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmUlmoMain(QWidget *parent = nullptr);
};
