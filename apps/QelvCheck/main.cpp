// Checks the common library from the command line: the pinyin initials of 张三 and the digest text
// of "abc", one per line.
#include "Md5Digest.h"
#include "PYCode.h"

#include <cstdio>

int main()
{
    const QString initials = PinyinInitials(QStringLiteral("张三"));
    const QString digest = Md5DigestToHex(Md5DigestOfText(QStringLiteral("abc")));
    std::printf("%s\n%s\n", initials.toUtf8().constData(), digest.toUtf8().constData());
    return initials == QLatin1String("ZS") && digest == QLatin1String("70350f6027bce3713f6b76473084309b") ? 0 : 1;
}
