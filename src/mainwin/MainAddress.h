#pragma once
#include <QString>

class QObject;

// Fills the recipient fields of the loaded page from a free-text recipient block. A blank text
// takes memoText (the recognition panel's memo) instead.
void ParseAddressText(const QString &text, const QString &memoText);
// Fills every sorting-code field of the page from the address typed into an address field; only
// while the setting for destination analysis is on.
void RecogniseAreaOfAddress(const QString &address);
// The recognition button: returns the clipboard text (the memo's new text) and, unless it is blank,
// recognises it; a blank clipboard is reported.
QString RecogniseClipboardAddress();
