#pragma once
#include <QMainWindow>

// The main window of QelvLetter.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;
};
