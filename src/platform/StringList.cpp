/*
 * Keeps texts and object pointers in two parallel lists that every add, insert, delete and clear
 * changes together, so one index names one item in both; Text and SetText convert to and from one
 * CR LF-joined string.
 */
#include "StringList.h"

int TStringList::AddObject(const QString &text, void *object)
{
    FItems.append(text);
    FObjects.push_back(object);
    return int(FItems.size()) - 1;
}

void TStringList::Insert(int index, const QString &text, void *object)
{
    FItems.insert(index, text);
    FObjects.insert(FObjects.begin() + index, object);
}

void TStringList::Delete(int index)
{
    FItems.removeAt(index);
    FObjects.erase(FObjects.begin() + index);
}

void TStringList::Clear()
{
    FItems.clear();
    FObjects.clear();
}

int TStringList::IndexOf(const QString &text) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TStringList::Text() const
{
    QString out;
    for (const QString &s : FItems)
        out += s + QStringLiteral("\r\n");
    return out;
}

void TStringList::SetText(const QString &text)
{
    Clear();
    int start = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == '\r' || c == '\n') {
            Add(text.mid(start, i - start));
            // CR followed by LF is one break, so "a\r\nb" gives a and b, not an empty item between
            // them.
            if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
    }
    // An unbroken last line is kept ("a\nb" gives a, b), while a trailing break adds no empty
    // item.
    if (start < n)
        Add(text.mid(start));
}
