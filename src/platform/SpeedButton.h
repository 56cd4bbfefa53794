#pragma once
#include <QToolButton>

// The flat speed buttons of the forms (the platform's and Cindy's): a flat tool button with a caption.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *owner = nullptr);
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
};

class TcySpeedButton : public TSpeedButton {
    Q_OBJECT
public:
    using TSpeedButton::TSpeedButton;
};
