#pragma once
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

// The forms' standard controls, one class each so every form uses the same ones.

class TXPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TXPopupMenu(QWidget *owner = nullptr) : QMenu(owner) {}
};

class TXEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TXEdit(QWidget *owner = nullptr) : QLineEdit(owner) {}
};

class TXButton : public QPushButton {
    Q_OBJECT
public:
    explicit TXButton(QWidget *owner = nullptr) : QPushButton(owner) {}
};

class TXRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit TXRadioButton(QWidget *owner = nullptr) : QRadioButton(owner) {}
};

// A list box whose items may carry an integer object, as the program's lists of names and ids do.
class TXListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TXListBox(QWidget *owner = nullptr) : QListWidget(owner) {}
    void AddObject(const QString &text, qint64 object);
    qint64 ObjectAt(int index) const;          // 0 for an index out of range
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index) { setCurrentRow(index); }
};

class TXComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TXComboBox(QWidget *owner = nullptr) : QComboBox(owner) {}
};

class TXGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TXGroupBox(QWidget *owner = nullptr) : QGroupBox(owner) {}
};

// A group of radio buttons, one per item, stacked in the box; ItemIndex is the checked one (-1: none).
class TXRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TXRadioGroup(QWidget *owner = nullptr);
    QStringList Items() const { return FItems; }
    void SetItems(const QStringList &items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton *Button(int index) const;
signals:
    void ItemIndexChanged(int index);
private:
    QStringList FItems;
    QButtonGroup *FGroup;
};

class TXActionList : public QObject {
    Q_OBJECT
public:
    explicit TXActionList(QObject *owner = nullptr) : QObject(owner) {}
    QAction *AddAction(const QString &caption);
    QList<QAction *> Actions() const { return findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly); }
};

// A label never sizes itself to its caption unless asked to. Its caption is shown as written: captions
// carry templates' text, names and messages, never markup of ours.
class TXLabel : public QLabel {
    Q_OBJECT
public:
    explicit TXLabel(QWidget *owner = nullptr) : QLabel(owner) { setTextFormat(Qt::PlainText); }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool autoSize);
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption);
private:
    bool FAutoSize = false;
};

class TXMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TXMemo(QWidget *owner = nullptr) : QPlainTextEdit(owner) {}
};

class TXCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TXCheckBox(QWidget *owner = nullptr) : QCheckBox(owner) {}
};
