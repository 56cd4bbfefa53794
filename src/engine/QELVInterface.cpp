#include "QELVInterface.h"

#include "CodePage.h"

#include <QCryptographicHash>
#include <QUuid>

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
} // namespace

void *QueryInterfaceOf(IInterface *object, const QString &iid)
{
    if (!object)
        return nullptr;
    // Callers pass an interface's own IID text: that exact text needs no parse.
    for (const TInterfaceRow &row : InterfaceTable)
        if (iid == QLatin1StringView(row.Iid))
            return row.Cast(object);
    // Compare as GUIDs, as StringToGUID would: braces and case do not matter.
    const QUuid wanted = QUuid::fromString(iid.trimmed());
    if (wanted.isNull())
        return nullptr;
    static const QList<QUuid> Ids = [] {
        QList<QUuid> ids;
        for (const TInterfaceRow &row : InterfaceTable)
            ids.append(QUuid::fromString(QLatin1StringView(row.Iid)));
        return ids;
    }();
    const qsizetype index = Ids.indexOf(wanted);
    return index < 0 ? nullptr : InterfaceTable[index].Cast(object);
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
