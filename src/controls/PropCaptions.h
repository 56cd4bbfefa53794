#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

// The designer inspector's vocabulary: Chinese captions and help texts of the design objects'
// properties, the properties it never shows and those it hides for one class. Every entry is
// upper-cased (ASCII letters only) when the tables are filled; look-ups ignore case.

// Upper-cases the ASCII letters only; every other character stays.
QString AsciiUpperCase(const QString &text);

// The filled tables, keyed by the upper-cased name (the first row of a name wins); the first look-up
// fills all four.
const QHash<QString, QString> &PropCaptionTable();
const QHash<QString, QString> &PropHelpTable();
const QStringList &HiddenPropList();
const QHash<QString, QString> &ClassHiddenPropTable();

// The caption of the property; the name itself when it has none (or a blank one).
QString GetPropCaption(const QString &name);
// The help text of the property; empty when it has none (or a blank one).
QString GetPropHelp(const QString &name);
bool IsHiddenProp(const QString &name);
// The class's hidden property, trimmed and upper-cased, equals the name trimmed and upper-cased.
bool IsClassHiddenProp(const QString &className, const QString &name);
