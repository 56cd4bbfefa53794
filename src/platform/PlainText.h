#pragma once
#include <QString>

class QLabel;
class QWidget;

// What comes from outside the program (a printer the print service lists and its messages, a template's
// or a spreadsheet's text, a file name, what the user typed) is shown as written. Qt's automatic format
// would take "<img src=…>" or "<a href=…>" in it for markup: load the file it names, or make a live link.

// A label that shows its text as written; its format is set before the text reaches it.
QLabel *NewPlainLabel(const QString &text, QWidget *parent);
// Makes a label show its text as written from now on.
void MakePlain(QLabel *label);
// Tool tips have no format of their own: a tip Qt would take for markup is handed over escaped.
QString PlainToolTip(const QString &text);
// Menu items, group, tab and tool box titles and buttons take '&' for a shortcut mark ("R&D" shows
// "RD"): outside text handed to them has each '&' doubled, so it shows as written.
QString PlainCaption(const QString &text);
