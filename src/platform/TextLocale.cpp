#include "TextLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

namespace {

bool IsPlainC(const char *name)
{
    return !name || !*name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

} // namespace

bool UseUtf8WhenLocaleIsC()
{
    if (!IsPlainC(std::setlocale(LC_CTYPE, "")))
        return false;
    // LC_ALL outranks LC_CTYPE: set where it is set, the other categories are C already, and C.UTF-8
    // differs from C only in its characters.
    const char *all = std::getenv("LC_ALL");
    const char *variable = all && *all ? "LC_ALL" : "LC_CTYPE";
    for (const char *utf8 : {"C.UTF-8", "C.utf8"}) {
        if (std::setlocale(LC_CTYPE, utf8)) {
            setenv(variable, utf8, 1);
            std::setlocale(LC_ALL, "");
            return true;
        }
    }
    return false;
}

bool NameSystemTimeZoneWhenUnset()
{
    if (std::getenv("TZ"))
        return false;
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
    return true;
}

bool InstallQtTranslation()
{
    // Lives as long as the process: the application keeps only a pointer to it.
    static QTranslator *const Translation = [] {
        auto *translator = new QTranslator;
        if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete translator;
            return static_cast<QTranslator *>(nullptr);
        }
        return translator;
    }();
    return Translation && QCoreApplication::installTranslator(Translation);
}
