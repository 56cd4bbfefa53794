#pragma once
#include "QELVXMLDocument.h"

#include <QString>

class QObject;

// The settings XML: under the root of the start document one element per key, named by the key,
// its value in VALUE. Keys compare ignoring case; keys added here are upper case. Every operation
// does nothing (answers its input, or the empty text) when the owner is none; parse failures make
// the readers answer the empty text and the writers their input unchanged.

// The document parsed by the last XmlGetValue call, or nullptr. This module owns it, so it cannot
// outlive a window that passed itself as owner and was destroyed.
const TQELVXMLDocument *KeptSettingsDocument();
// Frees the kept document (what a window did when it was destroyed).
void ClearKeptSettingsDocument();

// The VALUE of the first root child named key (case ignored); the empty text when none.
QString XmlGetValue(const QString &xml, const QString &key, QObject *owner);
// Sets VALUE of the first child named key (upper-cased value with upperValue); appends the key
// through XmlAddValue when there is none.
QString XmlSetValue(const QString &xml, const QString &key, const QString &value, QObject *owner,
                    bool upperValue = false);
// Appends a child named key in upper case, even when one exists already.
QString XmlAddValue(const QString &xml, const QString &key, const QString &value, QObject *owner,
                    bool upperValue = false);
// In the template XML: under the first root child named elementName, sets VALUE and TYPE (upper
// case) of the first child named propertyName, or appends one named propertyName in upper case.
// The text unchanged when no element is named elementName.
QString XmlSetElementProp(const QString &xml, const QString &elementName, const QString &propertyName,
                          const QString &typeText, const QString &value, QObject *owner);
// Builds the value index of the text: each root child's upper-cased name with its position, and the
// VALUE texts by position. A text that does not parse leaves an empty index.
void XmlIndexValues(const QString &xml, QObject *owner);
// Answers from the value index for the text it was built from (the first child of a name wins;
// position 0 and any other text go through XmlGetValue; a name that text lacks reads empty at once).
QString XmlGetValueIndexed(const QString &xml, const QString &key, QObject *owner);
