#include "InterfaceFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

bool WritesChinese(const QFont &font)
{
    return QFontDatabase::writingSystems(QFontInfo(font).family()).contains(QFontDatabase::SimplifiedChinese);
}

// Restores the application's font after each case.
struct TApplicationFont {
    QFont Saved = QApplication::font();
    ~TApplicationFont() { QApplication::setFont(Saved); }
};

} // namespace

// An interface font without Chinese gives way to the machine's Chinese sans-serif font, whatever
// fonts the machine has; one that writes Chinese stays; a machine without a Chinese font keeps its own.
TEST(InterfaceFont, AFontWithoutChineseGivesWayToTheMachinesChineseFont)
{
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    QString latinOnly;
    for (const QString &family : QFontDatabase::families())
        if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese)
            && QFontInfo(QFont(family)).family() == family) {
            latinOnly = family;
            break;
        }
    struct TCase {
        QString Family;
        const char *Why;
    };
    const TCase cases[] = {
        {latinOnly, "a font without Chinese"},
        {chinese.value(0), "a font with Chinese"},
    };
    for (const TCase &row : cases) {
        if (row.Family.isEmpty())
            continue;   // the machine has no font of this kind
        TApplicationFont restore;
        QFont font = QApplication::font();
        font.setFamilies({row.Family});
        font.setPointSize(11);
        QApplication::setFont(font);
        const bool hadChinese = WritesChinese(font);
        UseChineseInterfaceFont();
        const QFont after = QApplication::font();
        EXPECT_EQ(after.pointSize(), 11) << row.Why << ": only the family changes";
        if (hadChinese)
            EXPECT_EQ(QFontInfo(after).family(), QFontInfo(font).family()) << row.Why;
        else if (!chinese.isEmpty())
            EXPECT_TRUE(WritesChinese(after)) << row.Why << ": the interface font is still " << qPrintable(QFontInfo(after).family());
        else
            EXPECT_EQ(after.families(), font.families()) << row.Why << ": no Chinese font on this machine";
    }
}
