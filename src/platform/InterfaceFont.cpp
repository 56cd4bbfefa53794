#include "InterfaceFont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <fontconfig/fontconfig.h>

namespace {

bool WritesChinese(const QString &family)
{
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese);
}

// The family fontconfig picks for sans-serif text in simplified Chinese, as the fallback for Han
// characters would pick it; empty when there is none.
QString ChineseSansFamily()
{
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("sans-serif:lang=zh-cn"));
    if (!pattern)
        return {};
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    QString family;
    FcChar8 *name = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
        family = QString::fromUtf8(reinterpret_cast<const char *>(name));
    if (match)
        FcPatternDestroy(match);
    return family;
}

} // namespace

void UseChineseInterfaceFont()
{
    QFont font = QApplication::font();
    if (WritesChinese(QFontInfo(font).family()))
        return;
    const QString family = ChineseSansFamily();
    // A machine without a Chinese font keeps its own: the fallback has nothing better either.
    if (family.isEmpty() || !WritesChinese(family))
        return;
    font.setFamilies({family});
    QApplication::setFont(font);
}
