#pragma once
#include "Colors.h"
#include "SpeedButton.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <functional>

class QPainter;

class TXBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TXBitBtn(QWidget *owner = nullptr) : QPushButton(owner) {}
};

class TXSpeedButton : public TSpeedButton {
    Q_OBJECT
public:
    explicit TXSpeedButton(QWidget *owner = nullptr) : TSpeedButton(owner) {}
};

class TXStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TXStringGrid(QWidget *owner = nullptr) : QTableWidget(owner) {}
};

// An image control: shows its picture at its own size, or stretched to the control with Stretch.
class TXImage : public QLabel {
    Q_OBJECT
public:
    explicit TXImage(QWidget *owner = nullptr) : QLabel(owner) {}
    QPixmap Picture() const { return pixmap(); }
    void SetPicture(const QPixmap &picture) { setPixmap(picture); }
    bool Stretch() const { return hasScaledContents(); }
    void SetStretch(bool stretch) { setScaledContents(stretch); }

protected:
    // A stretched picture is drawn by the painter, only where the widget is painted: QLabel would
    // first scale a copy to the widget's whole size, gigabytes for a stored size of millions.
    void paintEvent(QPaintEvent *event) override;
};

class TXShape : public QFrame {
    Q_OBJECT
public:
    explicit TXShape(QWidget *owner = nullptr) : QFrame(owner) {}
};

class TXBevel : public QFrame {
    Q_OBJECT
public:
    explicit TXBevel(QWidget *owner = nullptr) : QFrame(owner) { setFrameStyle(QFrame::Box | QFrame::Sunken); }
};

class TXScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TXScrollBox(QWidget *owner = nullptr) : QScrollArea(owner) {}
};

class TXSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit TXSplitter(QWidget *owner = nullptr) : QSplitter(owner) {}
};

class TXStaticText : public QLabel {
    Q_OBJECT
public:
    explicit TXStaticText(QWidget *owner = nullptr) : QLabel(owner) { setTextFormat(Qt::PlainText); }
};

// An edit with its own caption label, kept 3 pixels above the edit's left edge.
class TXLabeledEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TXLabeledEdit(QWidget *owner = nullptr);
    QLabel *EditLabel() const { return FEditLabel; }
protected:
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
private:
    void PlaceLabel();
    QLabel *FEditLabel;
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A panel: a colour, an inner and an outer bevel, and an OnPaint handler run after its own painting.
class TXPanel : public QFrame {
    Q_OBJECT
public:
    using TPaintEvent = std::function<void(TXPanel *sender, QPainter &canvas)>;

    explicit TXPanel(QWidget *owner = nullptr);

    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut cut);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut cut);

    // Setting it disables (true) or re-enables (false) the direct children that take input.
    bool DisableAll() const { return FDisableAll; }
    void SetDisableAll(bool disable);
    bool ReadOnlayAll() const { return FReadOnlayAll; }
    void SetReadOnlayAll(bool readOnly) { FReadOnlayAll = readOnly; }

    TPaintEvent OnPaint;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TColor FColor = clBtnFace;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    bool FDisableAll = false;
    bool FReadOnlayAll = false;
};
