// An INI file as the programs find it on disk: every read, then a write of one key, which rewrites the
// file through the replace and must keep what it read.
#include "FuzzSupport.h"

#include "IniFile.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    TIniFile ini(WriteFuzzFile(FuzzBytes(data, size), QStringLiteral(".ini")));
    // Every read parses the whole file again, as the programs' reads do; a few sections and keys
    // cover the parser without making a run quadratic in the input.
    const QStringList sections = ini.ReadSections();
    for (const QString &section : sections.mid(0, 4)) {
        (void)ini.SectionExists(section);
        (void)ini.ReadSectionValues(section);
        for (const QString &key : ini.ReadSection(section).mid(0, 4)) {
            (void)ini.ReadString(section, key, QString());
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadInt64(section, key, 0);
            (void)ini.ReadFloat(section, key, 0);
            (void)ini.ReadBool(section, key, false);
        }
    }
    if (ini.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("值"))) {
        if (ini.ReadString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QString()) != QStringLiteral("值"))
            __builtin_trap();
        if (!sections.isEmpty() && !ini.SectionExists(sections.first()))
            __builtin_trap();
    }
    if (!sections.isEmpty())
        (void)ini.EraseSection(sections.first());
    return 0;
}
