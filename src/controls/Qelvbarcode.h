#pragma once
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRawFont>
#include <QString>
#include <optional>
#include <stdexcept>

class QPainter;
class QPicture;
class QRect;
class QTransform;

// The 23 linear symbologies, in their stored order.
enum TQelvBarcodeType {
    bcCode_2_5_interleaved, bcCode_2_5_industrial, bcCode_2_5_matrix, bcCode39, bcCode39Extended,
    bcCode128A, bcCode128B, bcCode128C, bcCode93, bcCode93Extended, bcCodeMSI, bcCodePostNet,
    bcCodeCodabar, bcCodeEAN8, bcCodeEAN13, bcCodeUPC_A, bcCodeUPC_E0, bcCodeUPC_E1, bcCodeUPC_Supp2,
    bcCodeUPC_Supp5, bcCodeEAN128A, bcCodeEAN128B, bcCodeEAN128C
};
constexpr int kQelvBarcodeTypeCount = 23;

// Shown name and whether the symbology carries digits only (its text is then trimmed).
struct TBCdata {
    const char *Name;
    bool Num;
};
extern const TBCdata BCdata[kQelvBarcodeTypeCount];

enum TQelvCheckSumMethod { csmNone, csmModulo10 };

// Kind of one pattern element.
enum class TBarLineType { White, Black, BlackHalf };

// Raised by BuildPattern (and so by DataWidth and DrawToRect) for a text the symbology cannot build.
class EQelvBarcodeError : public std::runtime_error {
public:
    explicit EQelvBarcodeError(const QString &message);
    QString Message() const { return FMessage; }

private:
    QString FMessage;
};

// The 1-D barcode engine: turns Text into an element pattern, one character per bar or space:
//   "0".."3" space of width class 0..3, "5".."8" full bar, "A".."D" short bar (two fifths high).
// Drawing the pattern is the separate step DrawToRect (QelvbarcodeDraw.cpp).
class TQelvBarcode {
public:
    TQelvBarcode();
    virtual ~TQelvBarcode();
    TQelvBarcode(const TQelvBarcode &) = delete;
    TQelvBarcode &operator=(const TQelvBarcode &) = delete;

    // Copies the symbol settings; the font, StarStr, EndStr and BoPrintEmpty stay.
    virtual void Assign(const TQelvBarcode &source);
    // Called after every write of the data; the barcode control reacts to it.
    virtual void DataChanged() {}
    // The class name in error messages ("%s:Code93 bad Data <%s>").
    virtual QString ClassName() const { return QStringLiteral("TQelvBarcode"); }

    // Plain fields.
    double Angle = 0;                       // 0, 90, 180 or 270, counter-clockwise as seen
    QColor Color = Qt::white;               // spaces and the box behind the text
    QColor ColorBar = Qt::black;
    bool Checksum = false;
    TQelvCheckSumMethod CheckSumMethod = csmModulo10;
    int DataHeight = 0;                     // height of the full bars, set by every drawing
    int Modul = 1;                          // narrowest element in picture units
    double Ratio = 2.0;                     // wide-to-narrow ratio, held within bounds when a pattern is built
    TQelvBarcodeType CodeType = bcCodeEAN13;
    QFont Font;                             // "Arial", 9 points; its size sets the text size
    bool BoPrintEmpty = false;

    // The data, system code page: StarStr + text + EndStr.
    const QByteArray &Text() const { return FText; }
    void SetText(const QByteArray &value);
    const QByteArray &StarStr() const { return FStarStr; }
    void SetStarStr(const QByteArray &value);
    const QByteArray &EndStr() const { return FEndStr; }
    void SetEndStr(const QByteArray &value);
    // The data without the prefix and the suffix: the (normalised) middle while they still frame
    // the data, else the text last written, which gives the same data again.
    QByteArray BodyText() const;
    // Where the bars start in the picture; working values of the last drawing.
    int LeftOffset() const { return FLeft; }
    int TopOffset() const { return FTop; }

    // Ordinal 0 to 22; any other number is ignored.
    void SetCodeTypeByNumber(int number);
    // The pattern of the current text; writes the symbology's normalisations back to Text.
    QByteArray BuildPattern();
    // Builds the pattern and sums its element widths.
    int DataWidth();
    // The width class and kind of one pattern character.
    void ElementWidth(char element, int &width, TBarLineType &lineType) const
    {
        if (element >= '0' && element <= '3') {
            width = FModules[element - '0'];
            lineType = TBarLineType::White;
        } else if (element >= '5' && element <= '8') {
            width = FModules[element - '5'];
            lineType = TBarLineType::Black;
        } else if (element >= 'A' && element <= 'D') {
            width = FModules[element - 'A'];
            lineType = TBarLineType::BlackHalf;
        } else {
            width = 0;
            lineType = TBarLineType::White;
        }
    }
    int ModuleWidth(int widthClass) const { return FModules[widthClass]; }

    // The human-readable text under the bars for Code 128 / EAN-128 (markers removed, the
    // EAN-128 check digit added) and the stored text for the others. Valid after BuildPattern.
    QByteArray HumanReadableText() const;

    // Whether the symbol would show the text as it stands: empty when it does, otherwise the
    // reason (an error BuildPattern raises, characters dropped or replaced, digits beyond the
    // symbology's length, a wrong EAN/UPC check digit). Text and Ratio are left as they were.
    QString CheckText();

    // Draws the symbol stretched into rect of canvas at Angle; with copyToPicture and a picture,
    // the picture (in picture units) is also handed to it. Raises as BuildPattern does.
    void DrawToRect(QPainter *canvas, const QRect &rect, QPicture *picture, bool copyToPicture,
                    bool textBackground, bool showText);

private:
    void ComputeWidthClasses();
    QByteArray PatternInterleaved25();
    QByteArray PatternIndustrial25();
    QByteArray PatternMatrix25();
    QByteArray PatternCode39(const QByteArray &text);
    QByteArray PatternCode93(const QByteArray &text);
    QByteArray PatternCode128(bool ean128);
    QByteArray PatternMSI();
    QByteArray PatternPostNet();
    QByteArray PatternCodabar();
    QByteArray PatternEAN8();
    QByteArray PatternEAN13();
    QByteArray PatternUPC_A();
    QByteArray PatternUPC_E(bool numberSystem1);
    QByteArray PatternSupp2();
    QByteArray PatternSupp5();

    void RequireDigits(const QByteArray &text) const;
    QString LossReason() const;
    void PaintElementsOnPixels(QPainter &painter, const QTransform &toDevice, const QByteArray &pattern);
    bool WriteElementsIntoImage(QPainter &painter, const QTransform &toDevice, const QByteArray &pattern);
    [[noreturn]] void RaiseBadData(const char *symbology, const QByteArray &text) const;

    QByteArray FText;
    // The text last written, without prefix and suffix. A symbology's normalisation may reach into
    // them (blanks trimmed, zeros put in front, digits cut), so they cannot always be taken off again.
    QByteArray FBody;
    QByteArray FStarStr;
    QByteArray FEndStr;
    int FLeft = 0;
    int FTop = 0;
    int FModules[4] = {1, 2, 3, 4};
    QByteArray FEan128Check;        // check digit shown after an EAN-128 text, set by BuildPattern
    // The text font of the last drawing and its metrics, kept so that drawing many symbols of one
    // size resolves the font once.
    int FTextFontPixels = -1;
    QFont FTextFont;
    std::optional<QFontMetrics> FTextMetrics;
    QRawFont FTextRawFont;
};

// Modulo-10 check digit: weights 3, 1, 3, ... from the rightmost digit. Raises on a non-digit.
int QelvBarcodeModulo10(const QByteArray &digits);
