#pragma once
#include <QPushButton>

// The program's default buttons: 90 x 30, font size 10 of their own, one glyph given by the class.
class TBitBtnDefault : public QPushButton {
    Q_OBJECT
public:
    explicit TBitBtnDefault(QWidget *owner = nullptr) : TBitBtnDefault(owner, 0) {}
    // The number of the glyph bitmap (106 for OK, 103 for exit; 0 for none).
    int GlyphNumber() const { return FGlyphNumber; }
    // Called by the building code once the properties are set: reloads the glyph.
    void Loaded() { LoadGlyph(); }

protected:
    TBitBtnDefault(QWidget *owner, int glyphNumber);
    void LoadGlyph();

private:
    int FGlyphNumber;
};

class TXOk : public TBitBtnDefault {
    Q_OBJECT
public:
    explicit TXOk(QWidget *owner = nullptr);
};

class TXExit : public TBitBtnDefault {
    Q_OBJECT
public:
    explicit TXExit(QWidget *owner = nullptr);
};
