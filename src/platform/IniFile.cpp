#include "IniFile.h"

#include "CodePage.h"
#include "FormatSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::mutex TIniFile::FMutex;

TIniFile::TIniFile(const QString &fileName) : FFileName(fileName) {}

TIniFile::TParsed TIniFile::Load() const
{
    TParsed parsed;
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return parsed;
    const QByteArray bytes = file.readAll();
    const QString text = FromCodePage(bytes);
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        TLine l;
        l.Text = line;
        const QString t = line.trimmed();
        if (t.startsWith('[')) {
            const int close = t.indexOf(']');
            l.LineKind = TLine::SectionHeader;
            l.Section = (close > 0 ? t.mid(1, close - 1) : t.mid(1)).trimmed();
        } else if (!t.isEmpty() && !t.startsWith(';')) {
            const int eq = line.indexOf('=');
            if (eq > 0) {
                l.LineKind = TLine::KeyLine;
                l.Key = line.left(eq).trimmed();
                QString value = line.mid(eq + 1).trimmed();
                if (value.size() >= 2 && ((value.startsWith('"') && value.endsWith('"')) ||
                                          (value.startsWith('\'') && value.endsWith('\''))))
                    value = value.mid(1, value.size() - 2);
                l.Value = value;
            }
        }
        parsed.Lines.push_back(l);
    }
    return parsed;
}

void TIniFile::Save(const TParsed &parsed)
{
    QString text;
    for (const TLine &l : parsed.Lines)
        text += l.Text + QStringLiteral("\r\n");
    const QFileInfo info(FFileName);
    QDir().mkpath(info.absolutePath());
    QFile file(FFileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(ToCodePage(text));
}

void TIniFile::FindSection(const TParsed &p, const QString &section, int &header, int &end)
{
    header = -1;
    end = -1;
    for (int i = 0; i < int(p.Lines.size()); ++i) {
        const TLine &l = p.Lines[size_t(i)];
        if (l.LineKind != TLine::SectionHeader)
            continue;
        if (header >= 0) {
            end = i;
            return;
        }
        if (l.Section.compare(section, Qt::CaseInsensitive) == 0)
            header = i;
    }
    if (header >= 0)
        end = int(p.Lines.size());
}

int TIniFile::FindKey(const TParsed &p, int header, int end, const QString &key)
{
    if (header < 0)
        return -1;
    for (int i = header + 1; i < end; ++i) {
        const TLine &l = p.Lines[size_t(i)];
        if (l.LineKind == TLine::KeyLine && l.Key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    std::lock_guard<std::mutex> lock(FMutex);
    const TParsed p = Load();
    int header, end;
    FindSection(p, section, header, end);
    const int k = FindKey(p, header, end, key);
    return k < 0 ? defaultValue : p.Lines[size_t(k)].Value;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    std::lock_guard<std::mutex> lock(FMutex);
    TParsed p = Load();
    int header, end;
    FindSection(p, section, header, end);
    TLine line;
    line.LineKind = TLine::KeyLine;
    line.Key = key;
    line.Value = value;
    line.Text = key + '=' + value;
    if (header < 0) {
        TLine h;
        h.LineKind = TLine::SectionHeader;
        h.Section = section;
        h.Text = '[' + section + ']';
        p.Lines.push_back(h);
        p.Lines.push_back(line);
    } else {
        const int k = FindKey(p, header, end, key);
        if (k >= 0) {
            line.Key = p.Lines[size_t(k)].Key;   // the stored spelling of the key stays
            line.Text = line.Key + '=' + value;
            p.Lines[size_t(k)] = line;
        } else {
            // After the section's last non-blank line, as the profile functions do.
            int at = end;
            while (at - 1 > header && p.Lines[size_t(at - 1)].Text.trimmed().isEmpty())
                --at;
            p.Lines.insert(p.Lines.begin() + at, line);
        }
    }
    Save(p);
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    return StrToIntDef(text, defaultValue);
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

qint64 TIniFile::ReadInt64(const QString &section, const QString &key, qint64 defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    return StrToInt64Def(text, defaultValue);
}

void TIniFile::WriteInt64(const QString &section, const QString &key, qint64 value)
{
    WriteString(section, key, QString::number(value));
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TIniFile::ReadFloat(const QString &section, const QString &key, double defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    return StrToFloatDef(text, defaultValue);
}

void TIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    WriteString(section, key, FloatToStr(value));
}

bool TIniFile::SectionExists(const QString &section) const
{
    std::lock_guard<std::mutex> lock(FMutex);
    const TParsed p = Load();
    int header, end;
    FindSection(p, section, header, end);
    return header >= 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    std::lock_guard<std::mutex> lock(FMutex);
    const TParsed p = Load();
    int header, end;
    FindSection(p, section, header, end);
    return FindKey(p, header, end, key) >= 0;
}

QStringList TIniFile::ReadSections() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    const TParsed p = Load();
    QStringList out;
    for (const TLine &l : p.Lines)
        if (l.LineKind == TLine::SectionHeader)
            out << l.Section;
    return out;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    std::lock_guard<std::mutex> lock(FMutex);
    const TParsed p = Load();
    int header, end;
    FindSection(p, section, header, end);
    QStringList out;
    for (int i = header + 1; header >= 0 && i < end; ++i)
        if (p.Lines[size_t(i)].LineKind == TLine::KeyLine)
            out << p.Lines[size_t(i)].Key;
    return out;
}

QStringList TIniFile::ReadSectionValues(const QString &section) const
{
    std::lock_guard<std::mutex> lock(FMutex);
    const TParsed p = Load();
    int header, end;
    FindSection(p, section, header, end);
    QStringList out;
    for (int i = header + 1; header >= 0 && i < end; ++i)
        if (p.Lines[size_t(i)].LineKind == TLine::KeyLine)
            out << p.Lines[size_t(i)].Key + '=' + p.Lines[size_t(i)].Value;
    return out;
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    std::lock_guard<std::mutex> lock(FMutex);
    TParsed p = Load();
    int header, end;
    FindSection(p, section, header, end);
    const int k = FindKey(p, header, end, key);
    if (k < 0)
        return;
    p.Lines.erase(p.Lines.begin() + k);
    Save(p);
}

void TIniFile::EraseSection(const QString &section)
{
    std::lock_guard<std::mutex> lock(FMutex);
    TParsed p = Load();
    int header, end;
    FindSection(p, section, header, end);
    if (header < 0)
        return;
    p.Lines.erase(p.Lines.begin() + header, p.Lines.begin() + end);
    Save(p);
}
