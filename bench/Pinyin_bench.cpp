// PinyinInitials of 1,000,000 Chinese characters (filters and sorts run it per row) within 1 s.
#include "PYCode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Every common character of the unified block in turn, so the whole table is touched.
    QString text;
    text.reserve(1000000);
    for (int i = 0; text.size() < 1000000; ++i)
        text.append(QChar(char16_t(0x4E00 + i % 0x51A6)));
    const QString rows[] = {QStringLiteral("张三"), QStringLiteral("李四")};
    PinyinInitials(rows[0]);   // the code-page tables are built once, before timing

    QElapsedTimer timer;
    timer.start();
    const QString initials = PinyinInitials(text);
    const qint64 oneText = timer.elapsed();

    // The same amount as many short texts, as a filter over rows calls it.
    timer.start();
    qint64 letters = 0;
    for (int i = 0; i < 500000; ++i)
        letters += PinyinInitials(rows[i % 2]).size();
    const qint64 manyTexts = timer.elapsed();

    const bool correct = initials.size() > 990000 && letters == 1000000 && PinyinInitials(rows[0]) == QLatin1String("ZS");
    std::printf("PinyinInitials, one text of 1,000,000 characters   %6lld ms\n", static_cast<long long>(oneText));
    std::printf("PinyinInitials, 500,000 texts of 2 characters        %6lld ms\n", static_cast<long long>(manyTexts));
    const bool fast = oneText <= 1000 && manyTexts <= 1000;
    std::printf("%s%s\n", fast ? "ok" : "TOO SLOW", correct ? "" : "  WRONG RESULT");
    return fast && correct ? 0 : 1;
}
