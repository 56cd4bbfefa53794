#include "PrintPackage.h"

#include "FileLog.h"
#include "ProgramClock.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

const char *const ColorTextWarning = "打印数据中有彩色文字，打印机可能不支持此功能而无打印结果";
const char *const StretchedPictureWarning = "打印数据中有缩放格式的图片，打印机可能不支持此功能而无打印结果";

namespace {
quint32 ReadU32(const QByteArray &bytes, qint64 offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

bool Refuse(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// A page's package holds its pictures' texts, often more than the C library hands back to the
// system when such a block is freed; the next page would then fault the same memory in again. The
// buffer of the last package a thread let go is kept for the thread's next package instead: one
// buffer per thread, of at most SpareLimit bytes.
constexpr qsizetype SpareFrom = 64 * 1024;
constexpr qsizetype SpareLimit = 16 * 1024 * 1024;

// Packages that outlive the thread's own objects (statics at exit) find no spare to fill.
thread_local bool SpareGone = false;
struct TSpare {
    QByteArray Bytes;
    ~TSpare() { SpareGone = true; }
};

QByteArray *SpareBuffer()
{
    if (SpareGone)
        return nullptr;
    thread_local TSpare spare;
    return &spare.Bytes;
}

// Room for size bytes, the spare buffer's when it fits without wasting more than half of it.
QByteArray PackageBuffer(qsizetype size)
{
    QByteArray *spare = size >= SpareFrom ? SpareBuffer() : nullptr;
    if (spare && spare->capacity() >= size && spare->capacity() <= 2 * size) {
        QByteArray bytes = std::move(*spare);
        *spare = QByteArray();
        bytes.resize(size);
        return bytes;
    }
    return QByteArray(size, Qt::Uninitialized);
}
} // namespace

PrintPackage::~PrintPackage()
{
    // Only a buffer no other package or copy shares: nothing anyone reads is ever written over.
    if (FBytes.isDetached() && FBytes.capacity() >= SpareFrom && FBytes.capacity() <= SpareLimit) {
        if (QByteArray *spare = SpareBuffer())
            *spare = std::move(FBytes);
    }
}

bool WalkPrintPackage(const QByteArray &bytes, QList<TPackageEntry> &entries, QString *error)
{
    entries.clear();
    if (bytes.size() < PrintPackage::HeaderSize)
        return Refuse(error, QStringLiteral("print package of %1 bytes is shorter than its 36-byte header")
                                 .arg(bytes.size()));
    const qint64 total = ReadU32(bytes, PrintPackage::oTotalSize);
    if (total > bytes.size())
        return Refuse(error, QStringLiteral("print package states %1 bytes but only %2 are there")
                                 .arg(total).arg(bytes.size()));
    const qint64 count = ReadU32(bytes, PrintPackage::oCount);
    qint64 position = PrintPackage::HeaderSize + PrintPackage::EntrySize * count;
    if (position > total)
        return Refuse(error, QStringLiteral("print package count %1 does not fit its %2 bytes").arg(count).arg(total));
    QList<TPackageEntry> found;
    found.reserve(int(count));
    for (qint64 i = 0; i < count; ++i) {
        if (position + PrintItem::HeaderSize > total)
            return Refuse(error, QStringLiteral("print item %1 at offset %2 runs past the package end %3")
                                     .arg(i).arg(position).arg(total));
        const quint32 headerSize = ReadU32(bytes, position);
        if (headerSize != PrintItem::HeaderSize)
            return Refuse(error, QStringLiteral("print item %1 at offset %2 has header size %3, expected 213")
                                     .arg(i).arg(position).arg(headerSize));
        const qint64 length = qint64(headerSize) + ReadU32(bytes, position + 4);
        if (position + length > total)
            return Refuse(error, QStringLiteral("print item %1 at offset %2 (%3 bytes) runs past the package end %4")
                                     .arg(i).arg(position).arg(length).arg(total));
        found.append(TPackageEntry{int(position), int(length)});
        position += length;
    }
    entries = std::move(found);
    return true;
}

PrintPackage PrintPackage::FromBytes(const QByteArray &bytes, QString *error)
{
    PrintPackage package;
    QString reason;
    if (!WalkPrintPackage(bytes, package.FEntries, &reason)) {
        // No bytes at all are no package rather than a damaged one: the caller says what it missed.
        if (!bytes.isEmpty())
            LogError(QStringLiteral("Corrupt print package refused: ") + reason);
        if (error)
            *error = reason;
        return PrintPackage();
    }
    package.FBytes = bytes.left(int(ReadU32(bytes, oTotalSize)));
    return package;
}

quint32 PrintPackage::TotalSize() const
{
    return FBytes.size() >= HeaderSize ? ReadU32(FBytes, oTotalSize) : 0;
}

double PrintPackage::CreationTime() const
{
    if (FBytes.size() < HeaderSize)
        return 0;
    const quint64 bits = qFromLittleEndian<quint64>(FBytes.constData() + oCreationTime);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

PrintItem PrintPackage::Item(int index) const
{
    if (index < 0 || index >= FEntries.size())
        return PrintItem();
    const TPackageEntry &entry = FEntries.at(index);
    return PrintItem::FromBytes(FBytes.mid(entry.Offset, entry.Length));
}

PrintItem PrintPackage::ItemInPlace(int index) const
{
    if (index < 0 || index >= FEntries.size())
        return PrintItem();
    const TPackageEntry &entry = FEntries.at(index);
    return PrintItem::FromBytes(QByteArray::fromRawData(FBytes.constData() + entry.Offset, entry.Length));
}

PrintItem PrintPackage::ItemHeader(int index) const
{
    if (index < 0 || index >= FEntries.size())
        return PrintItem();
    return PrintItem(FBytes.mid(FEntries.at(index).Offset, PrintItem::HeaderSize));
}

void PrintPackage::SetItemHeader(int index, const PrintItem &header)
{
    if (index < 0 || index >= FEntries.size() || header.Buffer().size() < PrintItem::HeaderSize)
        return;
    // The stored data size stays: only the drawing fields of the header change in place.
    const int offset = FEntries.at(index).Offset;
    const QByteArray dataSize = FBytes.mid(offset + PrintItem::oDataSize, 4);
    std::memcpy(FBytes.data() + offset, header.Buffer().constData(), PrintItem::HeaderSize);
    std::memcpy(FBytes.data() + offset + PrintItem::oDataSize, dataSize.constData(), 4);
}

PrintPackage BuildPrintPackage(const QList<PrintItem> &items)
{
    // An item whose header does not describe its bytes would make the whole package unreadable:
    // it is left out, and said so.
    QList<QByteArray> parts;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).IsConsistent())
            parts.append(items.at(i).Bytes());
        else
            LogError(QStringLiteral("BuildPrintPackage: item %1 left out, its header size or data size is wrong").arg(i));
    }
    if (parts.isEmpty())
        return PrintPackage();
    qint64 total = PrintPackage::HeaderSize + qint64(PrintPackage::EntrySize) * parts.size();
    for (const QByteArray &part : parts)
        total += part.size();
    PrintPackage package;
    QByteArray &bytes = package.FBytes;
    // Only the header and the entry table need zeros first: the items' bytes are copied over the rest.
    bytes = PackageBuffer(qsizetype(total));
    char *data = bytes.data();
    std::memset(data, 0, size_t(PrintPackage::HeaderSize + PrintPackage::EntrySize * parts.size()));
    qToLittleEndian<quint32>(quint32(total), data + PrintPackage::oTotalSize);
    const double now = ToTDateTime(ProgramNow());
    quint64 bits;
    std::memcpy(&bits, &now, sizeof bits);
    qToLittleEndian<quint64>(bits, data + PrintPackage::oCreationTime);
    qToLittleEndian<quint16>(1, data + PrintPackage::oFormat1);
    qToLittleEndian<quint32>(quint32(parts.size()), data + PrintPackage::oCount);
    int position = PrintPackage::HeaderSize + PrintPackage::EntrySize * int(parts.size());
    for (int i = 0; i < parts.size(); ++i) {
        const QByteArray &part = parts.at(i);
        qToLittleEndian<quint32>(quint32(part.size()), data + PrintPackage::HeaderSize + PrintPackage::EntrySize * i);
        std::memcpy(data + position, part.constData(), size_t(part.size()));
        package.FEntries.append(TPackageEntry{position, int(part.size())});
        position += int(part.size());
    }
    return package;
}

void RepeatPrintItems(const QList<PrintItem> &source, QList<PrintItem> &target, int copies, int step)
{
    for (int k = 1; k <= copies; ++k) {
        for (const PrintItem &item : source) {
            PrintItem copy = item;
            TRect rect = copy.Rect();
            const qint64 shift = qint64(k) * step;
            rect.Top = HeldStoredNumber(rect.Top + shift);
            rect.Bottom = HeldStoredNumber(rect.Bottom + shift);
            copy.SetRect(rect);
            target.append(copy);
        }
    }
}

QByteArray CopySizedBlock(const QByteArray &block)
{
    if (block.size() < 4)
        return QByteArray();
    const quint32 size = ReadU32(block, 0);
    if (size < 4 || size > quint32(block.size())) {
        LogError(QStringLiteral("Sized block refused: it states %1 bytes, %2 are there").arg(size).arg(block.size()));
        return QByteArray();
    }
    return QByteArray(block.constData(), int(size));
}

void ScalePrintPackage(PrintPackage &package, double xFactor, double yFactor)
{
    if (xFactor == 0 || yFactor == 0 || package.IsNull())
        return;
    // nearbyint rounds ties to even under the default rounding mode. A value outside 32 bits is a
    // failure: the items before it stay scaled, the rest as they were.
    bool ok = true;
    auto round = [&ok](double value) {
        const double rounded = std::nearbyint(value);
        if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
            ok = false;
            return 0;
        }
        return int(rounded);
    };
    for (int i = 0; i < package.Count(); ++i) {
        PrintItem item = package.ItemHeader(i);
        const TRect rect = item.Rect();
        TRect scaled;
        scaled.Left = round(xFactor * rect.Left);
        scaled.Right = round(xFactor * (double(rect.Right) - rect.Left) + scaled.Left);
        scaled.Top = round(yFactor * rect.Top);
        scaled.Bottom = round(yFactor * (double(rect.Bottom) - rect.Top) + scaled.Top);
        if (!ok) {
            LogError(QStringLiteral("Print package scaling stopped at item %1: the scaled rectangle leaves 32 bits").arg(i));
            return;
        }
        item.SetRect(scaled);
        package.SetItemHeader(i, item);
    }
}

bool PackageHasItemsOfKind(const PrintPackage &package, int question)
{
    for (int i = 0; i < package.Count(); ++i) {
        const PrintItem item = package.ItemHeader(i);
        switch (question) {
        case 0:
            if (item.Kind() == pikText && item.FontColor() != 0)
                return true;
            break;
        case 1:
            if (item.Kind() == pikText && item.Rotatable() && item.Rotation() != 0)
                return true;
            break;
        case 2:
            if (item.Kind() == pikJpeg && item.Stretch())
                return true;
            break;
        default:
            return false;
        }
    }
    return false;
}

void PrintNoOp()
{
}
