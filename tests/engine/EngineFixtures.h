#pragma once
#include <QByteArray>
#include <initializer_list>
#include <utility>

// A zero-filled block of the given size with hand-written hex fields placed at their offsets:
// fixtures spell the byte layout out independently of the code under test.
inline QByteArray HexFixture(int size, std::initializer_list<std::pair<int, const char *>> fields)
{
    QByteArray bytes(size, '\0');
    for (const auto &[offset, hex] : fields) {
        const QByteArray field = QByteArray::fromHex(hex);
        bytes.replace(offset, field.size(), field);
    }
    return bytes;
}
