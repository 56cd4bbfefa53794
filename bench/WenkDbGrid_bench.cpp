// A grid over 100,000 rows paints a screenful within 2x of the same grid over 1,000 rows (it reads
// the visible rows only); a search bar's search over 100,000 rows ends within 1 s; footer totals
// over 100,000 rows and 5 numeric columns within 200 ms.
#include "WenkDbGrid.h"
#include "WenkSqlDb.h"
#include "WenkSqlNavigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <cstdio>

// Six columns are filled in one pass; row i takes surname i % surnames.size() and given characters
// (i / 7) and (i / 3) modulo given.size(), so i = 10 uses surname 10 and given characters 1 and 3.
static void Fill(TWenkDataSet &data, int rows)
{
    const QString surnames = QStringLiteral("张王李赵刘陈杨黄周吴徐孙马朱胡郭何林罗高");
    const QString given = QStringLiteral("三四五伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华");
    data.FieldDefs().Add("NAME", ftWideString, 20);
    data.FieldDefs().Add("A", ftInteger);
    data.FieldDefs().Add("B", ftInteger);
    data.FieldDefs().Add("C", ftFloat);
    data.FieldDefs().Add("D", ftFloat);
    data.FieldDefs().Add("E", ftLargeint);
    data.Open();
    data.DisableControls();
    for (int i = 0; i < rows; ++i) {
        const QString name = QString(surnames[i % surnames.size()]) + given[(i / 7) % given.size()]
            + given[(i / 3) % given.size()];
        data.AppendRecord({name, i, 1, i * 0.5, 0.25, qint64(i) * 3});
    }
    data.EnableControls();
    data.First();
}

static qint64 PaintMs(int rows)
{
    TWenkDataSet data;
    Fill(data, rows);
    TWenkDbGrid grid;
    grid.resize(800, 600);
    grid.SetDataSet(&data);
    // The footer is on, so its drawing is part of each timed screen.
    grid.SetShowFooter(true);
    grid.show();
    QImage image(grid.size(), QImage::Format_ARGB32);
    // The render before the timer draws once untimed, so the 20 timed renders measure repeated
    // painting only.
    grid.render(&image);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i)
        grid.render(&image);
    return timer.elapsed();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const qint64 small = PaintMs(1000);
    const qint64 large = PaintMs(100000);
    std::printf("paint 20 screens: 1,000 rows %lld ms, 100,000 rows %lld ms\n", static_cast<long long>(small),
                static_cast<long long>(large));

    TWenkDataSet data;
    Fill(data, 100000);
    TWenkDbGrid grid;
    grid.SetDataSet(&data);
    TWenkSqlDbSearch bar;
    bar.SetDbGrid(&grid);
    bar.SetSearchFieldName("NAME");
    bar.Edit()->setText("ZS");
    QElapsedTimer timer;
    timer.start();
    bar.Search(bar.Edit(), 13);
    const qint64 searchMs = timer.elapsed();
    // The search counts as right only when it leaves the set filtered with some, but not all, of
    // the 100,000 rows.
    const bool searchRight = data.Filtered() && data.RecordCount() > 0 && data.RecordCount() < 100000;
    std::printf("search over 100,000 rows: %lld ms, %d rows\n", static_cast<long long>(searchMs), data.RecordCount());
    // Cleared and searched again before the totals, which are checked against sums over every row.
    bar.Edit()->clear();
    bar.Search(bar.Edit(), 13);

    timer.start();
    grid.CalcFooterTotals();
    const qint64 totalsMs = timer.elapsed();
    // Expected sums: A adds 0 to 99,999, which is 99,999 × 100,000 / 2 = 4,999,950,000; B adds 1
    // per row, 100,000; E adds 3i, 14,999,850,000. The float columns C and D are totalled but not
    // checked.
    const bool totalsRight = grid.FooterText("A") == "4999950000" && grid.FooterText("B") == "100000"
                             && grid.FooterText("E") == "14999850000";
    std::printf("footer totals, 100,000 rows x 5 columns: %lld ms\n", static_cast<long long>(totalsMs));

    // Painting passes when the large grid takes at most twice the small one plus 20 ms; qMax turns
    // a 0 ms small run into 1, a limit of 22 ms.
    const bool ok = large <= 2 * qMax<qint64>(small, 1) + 20 && searchMs <= 1000 && searchRight && totalsMs <= 200
                    && totalsRight;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
