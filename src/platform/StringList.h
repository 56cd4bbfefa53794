#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// The string list of the original class library: texts with an object pointer per item, and a
// Text of the items joined by CR LF.
class TStringList {
public:
    int Count() const { return int(FItems.size()); }
    const QString &operator[](int index) const { return FItems.at(index); }
    QString &operator[](int index) { return FItems[index]; }
    const QString &Strings(int index) const { return FItems.at(index); }
    void *Objects(int index) const { return FObjects.at(size_t(index)); }
    void SetObject(int index, void *object) { FObjects.at(size_t(index)) = object; }

    int Add(const QString &text) { return AddObject(text, nullptr); }
    int AddObject(const QString &text, void *object);
    void Insert(int index, const QString &text, void *object = nullptr);
    void Delete(int index);
    void Clear();
    int IndexOf(const QString &text) const;   // case-insensitive, as the original
    bool IsEmpty() const { return FItems.isEmpty(); }

    // Items joined with CR LF after every item; setting splits at CR LF, LF or CR.
    QString Text() const;
    void SetText(const QString &text);
    const QStringList &Items() const { return FItems; }

private:
    QStringList FItems;
    std::vector<void *> FObjects;
};
