#pragma once
#include "QelvTypes.h"

#include <QByteArray>
#include <QString>

class TFont;

// Kinds of print items and what their data holds.
enum TPrintItemKind : qint32 {
    pikText = 0,            // UTF-16 text, character count at 121
    pikJpeg = 1,            // base64 "_" text of a JPEG file, as UTF-16
    pikPageBackground = 2,  // length byte and up to 50 characters: the MD5 key of the page picture
    pikBarCode1D = 3,       // the barcode's 8-bit text
    pik2DCode = 4,          // drawn by the renderer's 2-D hook
    pikBitmapOrLine = 5,    // base64 "_" text of a BMP file (QR) or a line sub-record
    pikShape = 6,           // shape sub-record
    pikHook7 = 7,           // drawn by the renderer's kind-7 hook
};

// One drawable thing: a 213-byte little-endian header followed by its data, owned as one byte
// buffer. A default-constructed item is null ("nothing to print"). Accessors never reach outside
// the buffer: reads outside give 0, writes outside are ignored.
class PrintItem {
public:
    static constexpr int HeaderSize = 213;
    static constexpr int FontNameBytes = 64;

    // Header offsets.
    enum TOffset : int {
        oHeaderSize = 0, oDataSize = 4, oFormat1 = 8, oFormat2 = 10, oFontName = 12, oFontSize = 79,
        oBold = 83, oItalic = 84, oUnderline = 85, oStrikeOut = 86, oFontColor = 87, oHasHAlign = 91,
        oHAlign = 92, oRotatable = 96, oRotation = 97, oKind = 101, oLeft = 105, oTop = 109, oRight = 113,
        oBottom = 117, oTextCount = 121, oHasVAlign = 125, oVAlign = 126, oStretch = 134,
        oUnrotatedLeft = 169, oUnrotatedTop = 173, oUnrotatedRight = 177, oUnrotatedBottom = 181,
        oBarCodeType = 185, oBarCodeChecksum = 186, oBarCodeCheckMethod = 187, oBarCodeTextType = 188,
        oLineIndex = 189, oHighlight = 193, oHighlightRef = 194,
    };

    PrintItem() = default;
    // A zero-filled item with room for dataSize data bytes (header fields all zero).
    static PrintItem Allocate(int dataSize = 0);
    // A standalone stored item: refused (null, with the reason) unless the header size is 213 and
    // the data fits the buffer.
    static PrintItem FromBytes(const QByteArray &bytes, QString *error = nullptr);

    bool IsNull() const { return FBytes.isEmpty(); }
    // Header size + data size, the item's length in a package.
    qint64 Length() const { return qint64(HeaderSizeField()) + DataSize(); }
    // True when the header size is 213 and the buffer holds all the data.
    bool IsConsistent() const;
    // The item's bytes: header and data, exactly Length() bytes when consistent.
    QByteArray Bytes() const;
    const QByteArray &Buffer() const { return FBytes; }
    // Sets the data size and resizes the buffer to hold exactly that much data.
    void ResizeData(int dataSize);
    // Replaces the data: data size and buffer follow it.
    void SetData(const QByteArray &data);
    QByteArray Data() const;

    quint32 HeaderSizeField() const { return U32(oHeaderSize); }
    quint32 DataSize() const { return U32(oDataSize); }
    quint16 FormatWord1() const { return U16(oFormat1); }
    quint16 FormatWord2() const { return U16(oFormat2); }
    // Header size 213 and format words 1 and 0; every other header byte untouched.
    void SetHeaderMarks();
    void ClearHeader();

    QString FontName() const;
    // Stored in the system code page, cut to 64 bytes on a character boundary.
    void SetFontName(const QString &name);
    qint32 FontSize() const { return I32(oFontSize); }
    void SetFontSize(qint32 size) { SetI32(oFontSize, size); }
    bool Bold() const { return U8(oBold) != 0; }
    void SetBold(bool value) { SetU8(oBold, value ? 1 : 0); }
    bool Italic() const { return U8(oItalic) != 0; }
    void SetItalic(bool value) { SetU8(oItalic, value ? 1 : 0); }
    bool Underline() const { return U8(oUnderline) != 0; }
    void SetUnderline(bool value) { SetU8(oUnderline, value ? 1 : 0); }
    bool StrikeOut() const { return U8(oStrikeOut) != 0; }
    void SetStrikeOut(bool value) { SetU8(oStrikeOut, value ? 1 : 0); }
    TColor FontColor() const { return I32(oFontColor); }
    void SetFontColor(TColor color) { SetI32(oFontColor, color); }
    bool HasHAlign() const { return U8(oHasHAlign) != 0; }
    qint32 HAlign() const { return I32(oHAlign); }
    // Sets the alignment and marks it present.
    void SetHAlign(qint32 align);
    bool Rotatable() const { return U8(oRotatable) != 0; }
    void SetRotatable(bool value) { SetU8(oRotatable, value ? 1 : 0); }
    qint32 Rotation() const { return I32(oRotation); }
    void SetRotation(qint32 tenths) { SetI32(oRotation, tenths); }
    qint32 Kind() const { return I32(oKind); }
    void SetKind(qint32 kind) { SetI32(oKind, kind); }
    TRect Rect() const { return RectAt(oLeft); }
    void SetRect(const TRect &rect) { SetRectAt(oLeft, rect); }
    qint32 TextCount() const { return I32(oTextCount); }
    void SetTextCount(qint32 count) { SetI32(oTextCount, count); }
    bool HasVAlign() const { return U8(oHasVAlign) != 0; }
    qint32 VAlign() const { return I32(oVAlign); }
    void SetVAlign(qint32 align);
    bool Stretch() const { return U8(oStretch) != 0; }
    void SetStretch(bool value) { SetU8(oStretch, value ? 1 : 0); }
    TRect UnrotatedRect() const { return RectAt(oUnrotatedLeft); }
    void SetUnrotatedRect(const TRect &rect) { SetRectAt(oUnrotatedLeft, rect); }
    quint8 BarCodeType() const { return U8(oBarCodeType); }
    void SetBarCodeType(quint8 value) { SetU8(oBarCodeType, value); }
    quint8 BarCodeChecksum() const { return U8(oBarCodeChecksum); }
    void SetBarCodeChecksum(quint8 value) { SetU8(oBarCodeChecksum, value); }
    quint8 BarCodeCheckMethod() const { return U8(oBarCodeCheckMethod); }
    void SetBarCodeCheckMethod(quint8 value) { SetU8(oBarCodeCheckMethod, value); }
    quint8 BarCodeTextType() const { return U8(oBarCodeTextType); }
    void SetBarCodeTextType(quint8 value) { SetU8(oBarCodeTextType, value); }
    quint8 LineIndex() const { return U8(oLineIndex); }
    // Capped at 255.
    void SetLineIndex(int index) { SetU8(oLineIndex, quint8(qBound(0, index, 255))); }
    // Set in memory only, by the history search; the text it refers to stays beside the package
    // (a pointer does not fit the 4 bytes at 194, which stay 0).
    bool Highlight() const { return U8(oHighlight) != 0; }
    void SetHighlight(bool value) { SetU8(oHighlight, value ? 1 : 0); }

    // Raw little-endian access inside the buffer.
    quint8 U8(int offset) const;
    quint16 U16(int offset) const;
    quint32 U32(int offset) const;
    qint32 I32(int offset) const { return qint32(U32(offset)); }
    void SetU8(int offset, quint8 value);
    void SetU16(int offset, quint16 value);
    void SetU32(int offset, quint32 value);
    void SetI32(int offset, qint32 value) { SetU32(offset, quint32(value)); }

private:
    friend class PrintPackage;
    explicit PrintItem(QByteArray bytes) : FBytes(std::move(bytes)) {}
    TRect RectAt(int offset) const;
    void SetRectAt(int offset, const TRect &rect);
    QByteArray FBytes;
};

// The line/shape sub-record at 213: 25 bytes for a line, 26 for a shape.
struct TLineShapeRecord {
    static constexpr int LineSize = 25;
    static constexpr int ShapeSize = 26;
    quint16 RecordKind = 1;     // 1 line, 2 shape
    qint32 PenStyle = 0;        // pen style code
    qint32 Type = 0;            // line type (line) or shape code (shape)
    bool AntiAliasing = false;  // carried, never changes the drawing
    qint32 PenWidth = 0;
    TColor Color = 0;           // pen colour, also the fill colour
    bool Filled = false;        // shape only

    static TLineShapeRecord Line(qint32 penStyle, qint32 lineType, bool antiAliasing, qint32 penWidth, TColor color);
    static TLineShapeRecord Shape(qint32 penStyle, qint32 shapeCode, bool antiAliasing, qint32 penWidth,
                                  TColor color, bool filled);
    int Size() const { return RecordKind == 2 ? ShapeSize : LineSize; }
};
// Writes the sub-record as the item's data (data size 25 or 26).
void SetLineShapeRecord(PrintItem &item, const TLineShapeRecord &record);
// False when the item's data is too short for the sub-record it announces.
bool ReadLineShapeRecord(const PrintItem &item, TLineShapeRecord &record);

// The item builders.
void FontToPrintItem(PrintItem &item, const TFont &font);
void SetPrintItemText(PrintItem &item, const QString &text);
// The same with the text already as its UTF-16 little-endian bytes (a text kept for many prints).
void SetPrintItemUtf16(PrintItem &item, const QByteArray &utf16Bytes);
QByteArray Utf16BytesOfText(const QString &text);
void SetPrintItemAnsiText(PrintItem &item, const QByteArray &text);
QString PrintItemText(const PrintItem &item);
// The bytes of that text in the item itself (UTF-16, little-endian), for readers that need no copy:
// valid while the item is unchanged.
QByteArrayView PrintItemTextBytes(const PrintItem &item);
// The text of UTF-16 little-endian bytes.
QString TextOfUtf16Bytes(QByteArrayView bytes);
qint64 PrintTextByteSize(const QString &text);
qint32 RawTextLength(const QByteArray &text);
TPenStyle PenStyleOfCode(qint32 code);
TShapeType ShapeTypeOfCode(qint32 code);
QString PadLeftText(const QString &text, int width, const QString &pad);

// The system-code-page bytes of a text cut to at most maxBytes without splitting a character.
QByteArray CodePageBytesCut(const QString &text, int maxBytes);
