/*
 * Paints the hint on top of the normal QLineEdit drawing: grey, one size smaller, ending 10 pixels
 * from the right edge and centred vertically.
 */
#include "HintEdit.h"

#include "Colors.h"

#include <QPainter>

void THintEdit::SetHintString(const QString &hint)
{
    FHintString = hint;
    update();
}

void THintEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (!text().isEmpty() || hasFocus() || FHintString.isEmpty())
        return;
    QFont hintFont = font();
    if (hintFont.pointSize() > 1)
        hintFont.setPointSize(hintFont.pointSize() - 1);
    else if (hintFont.pixelSize() > 1)
        hintFont.setPixelSize(hintFont.pixelSize() - 1);
    hintFont.setFamily(QStringLiteral("MS Sans Serif"));
    QPainter painter(this);
    painter.setFont(hintFont);
    painter.setPen(TColorToQColor(clGray));
    const QFontMetrics metrics(hintFont);
    const int x = width() - metrics.horizontalAdvance(FHintString) - 10;
    // Example: a height of 21 with a font height of 13 gives y = 4, so the baseline falls at 4
    // plus the ascent. Very short edits keep y at least 1.
    const int y = qMax(1, (height() - metrics.height()) / 2);
    painter.drawText(x, y + metrics.ascent(), FHintString);
}
