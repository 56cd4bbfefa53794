#pragma once
#include <QKeySequence>
#include <QString>

// What a menu item, a group, tab or tool box title or a button shows of its text, as Qt draws it: "&&"
// is an "&", and an "&" before another character marks that character as the shortcut, not shown.
inline QString ShownCaption(const QString &caption)
{
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown += caption.at(i);
    }
    return shown;
}

// Whether Qt takes a character of the text for a shortcut mark.
inline bool HasShortcutMark(const QString &caption)
{
    return !QKeySequence::mnemonic(caption).isEmpty();
}
