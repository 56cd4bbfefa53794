#include "AddressVocabulary.h"

#include "FileLog.h"
#include "StringList.h"
#include "WenkSqlCombobox.h"

#include <QFile>
#include <QHash>
#include <QSet>

static void RegisterAddressDataResources()
{
    Q_INIT_RESOURCE(AddressData);
}

namespace {

// One entry a line, UTF-8; an empty line is an empty entry and stays one.
void AppendResourceList(const QString &name, TStringList &list)
{
    static const bool registered = (RegisterAddressDataResources(), true);
    (void)registered;
    QFile file(QStringLiteral(":/address/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        if (TLog *log = LogWriter())
            log->AddErrorMsg(QStringLiteral("address vocabulary missing: ") + name);
        return;
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QStringList entries = text.split(QLatin1Char('\n'));
    for (const QString &entry : entries)
        list.Add(entry);
}

struct TListIndex {
    int Count = -1;
    QString Last;
    QSet<QString> Keys;
};

} // namespace

void FillRegionTable()
{
    AppendResourceList(QStringLiteral("Province_List.txt"), Province_List());
    AppendResourceList(QStringLiteral("County_List.txt"), County_List());
    AppendResourceList(QStringLiteral("City_List.txt"), City_List());
}

void FillSurnameTable()
{
    AppendResourceList(QStringLiteral("Name_List.txt"), Name_List());
}

bool ListHolds(const TStringList &list, const QString &text)
{
    // Other lists may come and go at one address: they are scanned.
    if (&list != &Province_List() && &list != &City_List() && &list != &County_List() && &list != &Name_List())
        return list.IndexOf(text) >= 0;
    // The four lists only grow by appending; count and last entry tell a changed list.
    static QHash<const TStringList *, TListIndex> indexes;
    TListIndex &index = indexes[&list];
    const QString last = list.IsEmpty() ? QString() : list[list.Count() - 1];
    if (index.Count != list.Count() || index.Last != last) {
        index.Keys.clear();
        for (const QString &entry : list.Items())
            index.Keys.insert(entry.toCaseFolded());
        index.Count = list.Count();
        index.Last = last;
    }
    return index.Keys.contains(text.toCaseFolded());
}
