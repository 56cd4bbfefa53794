#pragma once
#include <QString>
#include <QStringList>
#include <mutex>

// An INI file with the Windows profile semantics the program was written against: section and key
// names compare case-insensitively, order and comments are kept, every read sees the file as it is
// now (also after another program wrote it) and every write reaches the file at once. GBK, CR LF.
class TIniFile {
public:
    explicit TIniFile(const QString &fileName);
    const QString &FileName() const { return FFileName; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    // Like Delphi's StrToIntDef over the text read.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    void WriteInteger(const QString &section, const QString &key, int value);
    qint64 ReadInt64(const QString &section, const QString &key, qint64 defaultValue) const;
    void WriteInt64(const QString &section, const QString &key, qint64 value);
    // Stored as "0"/"1", read as an integer: any non-zero integer is true.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    void WriteBool(const QString &section, const QString &key, bool value);
    double ReadFloat(const QString &section, const QString &key, double defaultValue) const;
    void WriteFloat(const QString &section, const QString &key, double value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;        // key names
    QStringList ReadSectionValues(const QString &section) const;  // "key=value"
    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);

private:
    struct TLine {
        QString Text;      // the raw line
        QString Section;   // for a section header: its name
        QString Key;       // for a key line: its name (trimmed)
        QString Value;     // for a key line: its value (trimmed, outer quotes removed)
        enum Kind { Other, SectionHeader, KeyLine } LineKind = Other;
    };
    struct TParsed {
        std::vector<TLine> Lines;
    };
    TParsed Load() const;
    void Save(const TParsed &parsed);
    // Index range [begin, end) of the section's lines after its header; begin = -1 when missing.
    static void FindSection(const TParsed &p, const QString &section, int &header, int &end);
    static int FindKey(const TParsed &p, int header, int end, const QString &key);

    QString FFileName;
    static std::mutex FMutex;
};
