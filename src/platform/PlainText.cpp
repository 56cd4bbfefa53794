#include "PlainText.h"

#include <QLabel>
#include <QTextDocument>

QLabel *NewPlainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void MakePlain(QLabel *label)
{
    if (label)
        label->setTextFormat(Qt::PlainText);
}

QString PlainToolTip(const QString &text)
{
    // Qt shows a tip as rich text exactly when it might be rich text; other tips stay as they are.
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), Qt::WhiteSpacePre);
}

QString PlainCaption(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
