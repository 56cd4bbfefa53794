#pragma once
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

// The print dialogs are built in code; each child carries its form name so tests and callers find it.
template <class T>
T *NewNamedChild(QWidget *owner, const QString &name, const QRect &geometry)
{
    auto *child = new T(owner);
    child->setObjectName(name);
    child->setGeometry(geometry);
    return child;
}

// A child with a caption (labels, radio buttons, check boxes, buttons).
template <class T>
T *NewCaptionedChild(QWidget *owner, const QString &name, const QString &caption, const QRect &geometry)
{
    T *child = NewNamedChild<T>(owner, name, geometry);
    child->setText(caption);
    return child;
}

// Shown as written: the dialogs' labels carry printer names and the print service's words.
inline QLabel *NewLabel(QWidget *owner, const QString &name, const QString &caption, const QRect &geometry)
{
    auto *label = NewNamedChild<QLabel>(owner, name, geometry);
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    return label;
}
