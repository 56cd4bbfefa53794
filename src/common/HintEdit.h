#pragma once
#include <QLineEdit>

// An edit that paints its HintString in grey at its right edge while it is empty and unfocused.
class THintEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit THintEdit(QWidget *owner = nullptr) : QLineEdit(owner) {}
    QString HintString() const { return FHintString; }
    void SetHintString(const QString &hint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FHintString;
};
