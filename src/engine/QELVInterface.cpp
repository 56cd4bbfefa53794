#include "QELVInterface.h"

#include "CodePage.h"

#include <QCryptographicHash>
#include <QHash>
#include <QUuid>
#include <functional>
#include <iterator>
#include <typeinfo>

const QStringList &InterfaceIdTexts()
{
    static const QStringList Texts = {
        RootParentId, SID_IQELVDesign, SID_IQELVTextDesign, SID_IQELVElment, SID_IQELVPrintData,
        SID_IQELVFontDesign, SID_IQELVDataBind, SID_Reserved860A505C, SID_Reserved489E9809, SID_IQELVEvent,
        SID_IQELVDBStore, SID_IQELVSerialDesign, SID_IQelvSerialRunSetting, SID_IQelvAutoValue,
        SID_IQelvQueryPrintInfo, SID_IQelv1dBarCodeDesign, SID_IQelvLineDesign, SID_IQelvShapeDesign,
        SID_IQelvImageDesign, SID_IQELVSerialDataBind, SID_IQELVRunData, SID_IQELVExprFloatValue,
        SID_Reserved917D9122, SID_Reserved375D7457, SID_Reserved29CABC68, SID_IQELVBakcGroundColor,
        SID_Reserved0EA38F77, SID_IQELVHotKey,
    };
    return Texts;
}

namespace {
struct TInterfaceRow {
    const char *Iid;
    void *(*Cast)(IInterface *object);
};

template <class I>
void *CastTo(IInterface *object)
{
    I *found = dynamic_cast<I *>(object);
    return found ? static_cast<void *>(found) : nullptr;
}

// The 21 interfaces an object can answer; the reserved texts are deliberately absent.
const TInterfaceRow InterfaceTable[] = {
    {SID_IQELVPrintData, CastTo<IQELVPrintData>},
    {SID_IQELVDesign, CastTo<IQELVDesign>},
    {SID_IQELVTextDesign, CastTo<IQELVTextDesign>},
    {SID_IQELVFontDesign, CastTo<IQELVFontDesign>},
    {SID_IQELVElment, CastTo<IQELVElment>},
    {SID_IQELVDataBind, CastTo<IQELVDataBind>},
    {SID_IQELVDBStore, CastTo<IQELVDBStore>},
    {SID_IQELVRunData, CastTo<IQELVRunData>},
    {SID_IQELVEvent, CastTo<IQELVEvent>},
    {SID_IQELVSerialDesign, CastTo<IQELVSerialDesign>},
    {SID_IQelvSerialRunSetting, CastTo<IQelvSerialRunSetting>},
    {SID_IQelvAutoValue, CastTo<IQelvAutoValue>},
    {SID_IQelvQueryPrintInfo, CastTo<IQelvQueryPrintInfo>},
    {SID_IQelv1dBarCodeDesign, CastTo<IQelv1dBarCodeDesign>},
    {SID_IQelvLineDesign, CastTo<IQelvLineDesign>},
    {SID_IQelvShapeDesign, CastTo<IQelvShapeDesign>},
    {SID_IQelvImageDesign, CastTo<IQelvImageDesign>},
    {SID_IQELVSerialDataBind, CastTo<IQELVSerialDataBind>},
    {SID_IQELVExprFloatValue, CastTo<IQELVExprFloatValue>},
    {SID_IQELVBakcGroundColor, CastTo<IQELVBakcGroundColor>},
    {SID_IQELVHotKey, CastTo<IQELVHotKey>},
};


// The table row an ID text names: the exact text first, then as a GUID (braces and case do not
// matter, as StringToGUID would have it); -1 for none.
int InterfaceRow(const QString &iid)
{
    static const QHash<QString, int> Exact = [] {
        QHash<QString, int> rows;
        for (int row = 0; row < int(std::size(InterfaceTable)); ++row)
            rows.insert(QString::fromLatin1(InterfaceTable[row].Iid), row);
        return rows;
    }();
    const auto exact = Exact.constFind(iid);
    if (exact != Exact.constEnd())
        return exact.value();
    const QUuid wanted = QUuid::fromString(iid.trimmed());
    if (wanted.isNull())
        return -1;
    static const QList<QUuid> Ids = [] {
        QList<QUuid> ids;
        for (const TInterfaceRow &row : InterfaceTable)
            ids.append(QUuid::fromString(QLatin1StringView(row.Iid)));
        return ids;
    }();
    return int(Ids.indexOf(wanted));
}

// Where an interface lies within an object is the same for every object of its class, so the
// cross-cast (a walk of the class graph, asked for every control of every page) is made once per
// class, interface and entry point and then kept as an offset. Each thread keeps its own.
struct TCastEntry {
    const std::type_info *Type = nullptr;
    std::ptrdiff_t Top = 0;         // the entry point's distance from the whole object
    int Row = -1;
    bool Found = false;
    std::ptrdiff_t Offset = 0;      // the interface's distance from the entry point
};

void *CachedCast(IInterface *object, int row)
{
    constexpr size_t Slots = 512;
    thread_local TCastEntry Cache[Slots];
    const std::type_info *type = &typeid(*object);
    char *whole = static_cast<char *>(dynamic_cast<void *>(object));
    char *entry = reinterpret_cast<char *>(object);
    const std::ptrdiff_t top = entry - whole;
    const size_t slot = (std::hash<const void *>()(type) ^ (size_t(top) * 31u) ^ (size_t(row) * 0x9E3779B9u)) % Slots;
    TCastEntry &cached = Cache[slot];
    if (cached.Type != type || cached.Top != top || cached.Row != row) {
        void *found = InterfaceTable[row].Cast(object);
        cached = {type, top, row, found != nullptr, found ? static_cast<char *>(found) - entry : 0};
    }
    return cached.Found ? entry + cached.Offset : nullptr;
}
} // namespace

void *QueryInterfaceOf(IInterface *object, const QString &iid)
{
    if (!object)
        return nullptr;
    const int row = InterfaceRow(iid);
    return row < 0 ? nullptr : CachedCast(object, row);
}

namespace {
QByteArray UpperAscii(QByteArray bytes)
{
    for (char &c : bytes)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return bytes;
}
} // namespace

QString NewUniqueId()
{
    // The registry form is ASCII, its own code-page form: upper-cased in place.
    const QByteArray guid = UpperAscii(QUuid::createUuid().toByteArray(QUuid::WithBraces));
    return QString::fromLatin1(UpperAscii(QCryptographicHash::hash(guid, QCryptographicHash::Md5).toHex()));
}

QString Md5LowerOfText(const QString &text)
{
    // Only as many bytes as the text has UTF-16 units: two-byte characters push the tail out.
    const QByteArray bytes = ToCodePage(text).left(text.size());
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
