// Filtering 100,000 rows of Chinese names with one text condition within 1 s, sorting them by that
// column within 2 s.
#include "PYCode.h"
#include "WenkSqlDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString surnames = QStringLiteral("张王李赵刘陈杨黄周吴徐孙马朱胡郭何林罗高");
    const QString given = QStringLiteral("三四五伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华");
    TWenkDataSet data;
    data.FieldDefs().Add("ID", ftInteger);
    data.FieldDefs().Add("NAME", ftWideString, 20);
    data.Open();
    data.DisableControls();
    int expected = 0;
    // Names are built as in the grid bench; expected counts those whose pinyin initials contain
    // "ZS", the number the filter on "zs" must reproduce.
    for (int i = 0; i < 100000; ++i) {
        const QString name = QString(surnames[i % surnames.size()]) + given[(i / 7) % given.size()]
            + given[(i / 3) % given.size()];
        if (PinyinInitials(name).contains(QLatin1String("ZS")))
            ++expected;
        data.AppendRecord({i, name});
    }
    data.EnableControls();

    QElapsedTimer timer;
    timer.start();
    data.AddTextFilter("NAME", "zs", false, "=");
    data.SetFiltered(true);
    const qint64 filterMs = timer.elapsed();
    // Both the record count and the accepted count must equal expected, and expected > 0 keeps an
    // empty result from passing.
    const bool filterRight = data.RecordCount() == expected && data.AcceptedCount() == expected && expected > 0;

    // Filtering is lifted before sorting, so the sort and its check cover all 100,000 rows.
    data.SetFiltered(false);
    timer.start();
    TFieldInfoExt info;
    info.Descending = true;
    data.SetSortInfo("NAME", info);
    data.ApplySort();
    const qint64 sortMs = timer.elapsed();
    bool sortRight = data.RecordCount() == 100000;
    QString previous;
    // Descending order is checked on pinyin initials, not on the names, so equal initials of
    // different names pass; the loop stops at the first pair out of order, and the empty previous
    // marks the first row.
    for (data.First(); !data.Eof() && sortRight; data.Next()) {
        const QString key = PinyinInitials(data.FieldByName("NAME")->AsString());
        sortRight = previous.isEmpty() || previous >= key;
        previous = key;
    }

    std::printf("Filter 100,000 names by pinyin initials   %6lld ms (%d rows)\n", static_cast<long long>(filterMs),
                expected);
    std::printf("Sort 100,000 names by pinyin initials     %6lld ms\n", static_cast<long long>(sortMs));
    const bool fast = filterMs <= 1000 && sortMs <= 2000;
    const bool correct = filterRight && sortRight;
    std::printf("%s%s\n", fast ? "ok" : "TOO SLOW", correct ? "" : "  WRONG RESULT");
    return fast && correct ? 0 : 1;
}
