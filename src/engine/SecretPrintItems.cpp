/*
 * Marks print items as secret through one header byte. Before a package is stored, it is copied
 * with each marked item's data overwritten by spaces and the mark cleared.
 */
#include "SecretPrintItems.h"

#include <QtEndian>

void MarkSecretPrintItem(PrintItem &item)
{
    item.SetU8(SecretMarkOffset, 1);
}

bool IsSecretPrintItem(const PrintItem &item)
{
    return item.U8(SecretMarkOffset) != 0;
}

PrintPackage MaskSecretPrintItems(const PrintPackage &package)
{
    if (package.IsNull())
        return package;
    QByteArray bytes = package.Bytes();
    bool changed = false;
    for (int i = 0; i < package.Count(); ++i) {
        const TPackageEntry &entry = package.Entries().at(i);
        // An item shorter than a header has no mark byte; an item with a zero mark is left as it
        // is.
        if (entry.Length < PrintItem::HeaderSize || quint8(bytes.at(entry.Offset + SecretMarkOffset)) == 0)
            continue;
        bytes[entry.Offset + SecretMarkOffset] = 0;
        // The walker has checked that the item lies inside the package.
        const int dataStart = entry.Offset + PrintItem::HeaderSize;
        // Each 16-bit little-endian unit becomes 0x20, a space; an odd trailing byte stays as it
        // was.
        for (int at = dataStart; at + 1 < entry.Offset + entry.Length; at += 2)
            qToLittleEndian<quint16>(0x20, bytes.data() + at);
        changed = true;
    }
    // When no item was marked, the package is returned as given, with no rebuild.
    return changed ? PrintPackage::FromBytes(bytes) : package;
}
