#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads the streams of a compound document (the container of .xls, .doc and other older Office files)
// held in memory. Every sector number, chain and size is checked against the file: a damaged file
// gives an error, never a read outside it or a chain that runs for ever.
class TCompoundFile {
public:
    // False with the reason in Error when the bytes are not a readable compound document.
    bool Open(const QByteArray &bytes);
    QString Error() const { return FError; }
    // Names of the streams (of every storage, without their path).
    QStringList StreamNames() const;
    // The stream of that name, compared case-insensitively; false when missing or damaged.
    bool ReadStream(const QString &name, QByteArray &out);

private:
    struct TEntry {
        QString Name;
        int Type = 0;          // 1 storage, 2 stream, 5 root
        quint32 Start = 0;
        quint64 Size = 0;
    };
    bool Fail(const QString &reason);
    const uchar *Sector(quint32 index) const;
    bool ReadChain(const std::vector<quint32> &table, quint32 start, QByteArray &out, bool mini,
                   quint64 expected);
    bool LoadFat();

    QByteArray FBytes;
    QString FError;
    int FSectorSize = 512;
    int FMiniSectorSize = 64;
    quint32 FMiniCutoff = 4096;
    quint32 FSectorCount = 0;
    std::vector<quint32> FFat;
    std::vector<quint32> FMiniFat;
    QByteArray FMiniStream;
    std::vector<TEntry> FEntries;
};
