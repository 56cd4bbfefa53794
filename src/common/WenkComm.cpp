/*
 * Makes a fresh GUID and turns its upper-case braced text into an MD5 hex id, with an empty result
 * when no GUID could be made.
 */
#include "WenkComm.h"

#include "Md5Digest.h"

void NewGuid(QUuid &guid)
{
    guid = QUuid();
    guid = QUuid::createUuid();
}

QString GuidToText(const QUuid &guid)
{
    return guid.toString(QUuid::WithBraces).toUpper();
}

QString NewUniqueIdText()
{
    QUuid guid;
    NewGuid(guid);
    if (guid.isNull())
        return QString();
    const QString text = GuidToText(guid);
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    // Each character is written low byte first, then high byte. The 38 characters give 76 bytes.
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return Md5DigestToHex(Md5DigestOfBytes(bytes));
}
