/*
 * Parses a compound document held in memory. Open checks the header, loads the sector allocation
 * table through LoadFat, follows the directory chain into entries, and then reads the root entry's
 * mini stream and the mini allocation table. ReadStream finds a stream's entry by name and hands
 * its chain to ReadChain: through the mini table for sizes below the cutoff, through the main
 * table otherwise. Every failure goes through Fail, which keeps the reason for Error(); Open must
 * succeed before ReadStream is of use.
 */
#include "CompoundFile.h"

#include <QtEndian>

namespace {

// Table value that marks a chain's last sector.
constexpr quint32 EndOfChain = 0xFFFFFFFEu;
// Values above this are markers, not sector numbers, and ReadChain rejects them.
constexpr quint32 MaxRegularSector = 0xFFFFFFFAu;

quint16 U16(const uchar *at) { return qFromLittleEndian<quint16>(at); }
quint32 U32(const uchar *at) { return qFromLittleEndian<quint32>(at); }
quint64 U64(const uchar *at) { return qFromLittleEndian<quint64>(at); }

} // namespace

bool TCompoundFile::Fail(const QString &reason)
{
    FError = reason;
    return false;
}

// The header fills the first sector's space, so sector i starts at byte (i+1)*FSectorSize; with
// 512-byte sectors, sector 2 starts at byte 1536.
const uchar *TCompoundFile::Sector(quint32 index) const
{
    if (index >= FSectorCount)
        return nullptr;
    return reinterpret_cast<const uchar *>(FBytes.constData()) + (qint64(index) + 1) * FSectorSize;
}

// With mini set, sector numbers index 64-byte pieces of FMiniStream instead of file sectors. Whole
// units are appended and the result is cut to expected: a 100-byte stream in mini sectors reads
// two units (128 bytes) and keeps 100.
bool TCompoundFile::ReadChain(const std::vector<quint32> &table, quint32 start, QByteArray &out, bool mini,
                              quint64 expected)
{
    out.clear();
    const int unit = mini ? FMiniSectorSize : FSectorSize;
    const quint64 limit = mini ? quint64(FMiniStream.size()) : quint64(FBytes.size());
    // Checked before reserve, so a damaged size cannot ask for more memory than the data holds.
    if (expected > limit)
        return Fail(QStringLiteral("流的长度超出文件"));
    out.reserve(qsizetype(expected));
    quint32 sector = start;
    // A chain can hold every sector at most once: more steps than the table has entries is a loop.
    size_t steps = 0;
    // The loop stops once expected bytes are in, even before the chain's end marker; an expected
    // of 0 reads nothing and succeeds.
    while (sector != EndOfChain && quint64(out.size()) < expected) {
        // The check against table.size() also keeps the lookup table[sector] below in range.
        if (sector > MaxRegularSector || sector >= table.size() || ++steps > table.size())
            return Fail(QStringLiteral("扇区链已损坏"));
        if (mini) {
            const qint64 at = qint64(sector) * unit;
            if (at + unit > FMiniStream.size())
                return Fail(QStringLiteral("小扇区超出范围"));
            out.append(FMiniStream.constData() + at, unit);
        } else {
            const uchar *data = Sector(sector);
            if (!data)
                return Fail(QStringLiteral("扇区超出文件"));
            out.append(reinterpret_cast<const char *>(data), unit);
        }
        sector = table[sector];
    }
    if (quint64(out.size()) < expected)
        return Fail(QStringLiteral("流比记录的长度短"));
    out.truncate(qsizetype(expected));
    return true;
}

// The header lists up to 109 allocation-table sector numbers starting at 0x4C. Beyond those, DIFAT
// sectors chain on: each holds perSector-1 numbers and, in its last slot, the next DIFAT sector.
// With 512-byte sectors that is 127 numbers per DIFAT sector.
bool TCompoundFile::LoadFat()
{
    const auto *head = reinterpret_cast<const uchar *>(FBytes.constData());
    const quint32 fatSectors = U32(head + 0x2C);
    const quint32 perSector = quint32(FSectorSize / 4);
    // A count above the file's sector count cannot be real and would drive oversized reserves and
    // loops.
    if (fatSectors > FSectorCount)
        return Fail(QStringLiteral("分配表的扇区数不对"));
    std::vector<quint32> fatList;
    for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i)
        fatList.push_back(U32(head + 0x4C + 4 * i));
    quint32 difat = U32(head + 0x44);
    size_t difatSteps = 0;
    while (fatList.size() < fatSectors) {
        const uchar *data = Sector(difat);
        // Counting steps against FSectorCount stops a DIFAT chain that loops.
        if (!data || ++difatSteps > FSectorCount)
            return Fail(QStringLiteral("分配表索引已损坏"));
        for (quint32 i = 0; i + 1 < perSector && fatList.size() < fatSectors; ++i)
            fatList.push_back(U32(data + 4 * i));
        difat = U32(data + 4 * (perSector - 1));
    }
    FFat.clear();
    // Each table sector holds perSector entries, which is 128 with 512-byte sectors.
    FFat.reserve(size_t(fatSectors) * perSector);
    for (quint32 index : fatList) {
        const uchar *data = Sector(index);
        if (!data)
            return Fail(QStringLiteral("分配表扇区超出文件"));
        for (quint32 i = 0; i < perSector; ++i)
            FFat.push_back(U32(data + 4 * i));
    }
    return true;
}

bool TCompoundFile::Open(const QByteArray &bytes)
{
    FBytes = bytes;
    FError.clear();
    FEntries.clear();
    static const QByteArray magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // 512 bytes is the size of the header.
    if (FBytes.size() < 512 || !FBytes.startsWith(magic))
        return Fail(QStringLiteral("不是复合文档"));
    const auto *head = reinterpret_cast<const uchar *>(FBytes.constData());
    const int shift = U16(head + 0x1E);
    const int miniShift = U16(head + 0x20);
    // Only shifts 9 and 12 (512- or 4096-byte sectors) with mini shift 6 (64-byte mini sectors)
    // are accepted.
    if ((shift != 9 && shift != 12) || miniShift != 6)
        return Fail(QStringLiteral("扇区大小不对"));
    FSectorSize = 1 << shift;
    FMiniSectorSize = 1 << miniShift;
    FMiniCutoff = U32(head + 0x38);
    // The file must hold the header and at least one sector.
    if (FBytes.size() < 2 * FSectorSize)
        return Fail(QStringLiteral("文件太短"));
    // Only whole sectors after the header count: a 1,300-byte file with 512-byte sectors has
    // (1300-512)/512 = 1 sector.
    FSectorCount = quint32((FBytes.size() - FSectorSize) / FSectorSize);
    if (!LoadFat())
        return false;

    // The directory: 128-byte entries in the chain from the header's first directory sector.
    QByteArray directory;
    const quint64 directoryLimit = quint64(FSectorCount) * FSectorSize;
    {
        // Its length is not recorded (version 3): follow the chain to its end.
        quint32 sector = U32(head + 0x30);
        size_t steps = 0;
        while (sector != EndOfChain) {
            const uchar *data = Sector(sector);
            // Both the step count and the directory's total length are bounded, so a looping or
            // overlong chain fails instead of growing without end.
            if (!data || sector >= FFat.size() || ++steps > FFat.size() || quint64(directory.size()) >= directoryLimit)
                return Fail(QStringLiteral("目录已损坏"));
            directory.append(reinterpret_cast<const char *>(data), FSectorSize);
            sector = FFat[sector];
        }
    }
    // 4096-byte sectors mark version 4, whose entries record a 64-bit size; version 3 reads only
    // 32 bits.
    const bool version4 = shift == 12;
    for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
        const auto *entry = reinterpret_cast<const uchar *>(directory.constData() + at);
        TEntry e;
        e.Type = entry[0x42];
        // The length counts the closing zero and is capped at the 64-byte field: a length of 10
        // gives 4 characters, and 0 or 1 gives an empty name.
        const int nameBytes = qMin<int>(U16(entry + 0x40), 64);
        e.Name = QString::fromUtf16(reinterpret_cast<const char16_t *>(entry), qMax(nameBytes / 2 - 1, 0));
        e.Start = U32(entry + 0x74);
        e.Size = version4 ? U64(entry + 0x78) : U32(entry + 0x78);
        FEntries.push_back(e);
    }
    // The first entry must be the root (type 5), since it locates the mini stream.
    if (FEntries.empty() || FEntries.front().Type != 5)
        return Fail(QStringLiteral("缺少根目录"));

    // The mini stream lives in the root entry's chain; its allocation table in its own chain.
    const TEntry &root = FEntries.front();
    // The mini stream is read through the regular table, as one ordinary chain.
    if (root.Size > 0 && !ReadChain(FFat, root.Start, FMiniStream, false, root.Size))
        return false;
    const quint32 miniFatSectors = U32(head + 0x40);
    if (miniFatSectors > 0) {
        QByteArray table;
        // A mini-table sector count above the file's sectors is rejected before it can size a
        // read.
        if (miniFatSectors > FSectorCount ||
            !ReadChain(FFat, U32(head + 0x3C), table, false, quint64(miniFatSectors) * FSectorSize))
            return Fail(QStringLiteral("小扇区分配表已损坏"));
        const auto *data = reinterpret_cast<const uchar *>(table.constData());
        // Every 4 bytes of the chain is one entry.
        FMiniFat.resize(size_t(table.size() / 4));
        for (size_t i = 0; i < FMiniFat.size(); ++i)
            FMiniFat[i] = U32(data + 4 * i);
    }
    return true;
}

// Only stream entries (type 2) are listed. Names from different storages can repeat here, since
// the path is dropped.
QStringList TCompoundFile::StreamNames() const
{
    QStringList names;
    for (const TEntry &e : FEntries)
        if (e.Type == 2)
            names << e.Name;
    return names;
}

// The first matching stream entry wins. A size below FMiniCutoff, which Open takes from the
// header, means the stream lives in the mini stream.
bool TCompoundFile::ReadStream(const QString &name, QByteArray &out)
{
    for (const TEntry &e : FEntries) {
        if (e.Type != 2 || e.Name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (e.Size < FMiniCutoff)
            return ReadChain(FMiniFat, e.Start, out, true, e.Size);
        return ReadChain(FFat, e.Start, out, false, e.Size);
    }
    return Fail(QStringLiteral("缺少流: %1").arg(name));
}
