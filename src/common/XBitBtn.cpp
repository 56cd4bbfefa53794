/*
 * Builds the program's default buttons. Each is 90 x 30, has a font of its own and an icon loaded
 * from bitmaps/<glyph number>.png; TXOk and TXExit fix the glyph number and the caption.
 */
#include "XBitBtn.h"

#include "CommonResources.h"

TBitBtnDefault::TBitBtnDefault(QWidget *owner, int glyphNumber) : QPushButton(owner), FGlyphNumber(glyphNumber)
{
    resize(90, 30);
    QFont f = font();
    f.setFamily(QStringLiteral("MS Sans Serif"));
    f.setPointSize(10);
    setFont(f);
    LoadGlyph();
}

void TBitBtnDefault::LoadGlyph()
{
    // A glyph number of zero or below clears the icon; otherwise the icon is shown at the
    // picture's own size.
    if (FGlyphNumber <= 0) {
        setIcon(QIcon());
        return;
    }
    const QPixmap glyph = CommonPicture(QStringLiteral("bitmaps/%1.png").arg(FGlyphNumber));
    setIcon(QIcon(glyph));
    setIconSize(glyph.size());
}

TXOk::TXOk(QWidget *owner) : TBitBtnDefault(owner, 106)
{
    setText(QStringLiteral("确定"));
    setToolTip(QStringLiteral("确定"));
}

TXExit::TXExit(QWidget *owner) : TBitBtnDefault(owner, 103)
{
    setText(QStringLiteral("退出"));
    setToolTip(QStringLiteral("退出"));
}
