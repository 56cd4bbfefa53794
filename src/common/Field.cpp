/*
 * Holds the field layer of TDataSet. The type-family predicates sort field types into groups, and
 * the private Variant* helpers convert QVariant values between kinds, throwing EConvertError
 * through ConvertFailure when text does not parse. TField reads and writes the data set's active
 * record through ActiveValue and SetActiveValue by its index; its As* getters convert on read, and
 * null gives the type's default. CoerceFieldValue converts a value into the storage form of a
 * field type. Dates and times travel as serial numbers counted from 1899-12-30.
 */
#include "DataSet.h"

#include "CodePage.h"
#include "FormatSettings.h"

#include <cmath>

// EDatabaseError carries its own Message; any other exception's what() is read as UTF-8.
QString ExceptionMessage(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const EDatabaseError *>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

// The memo types are also blob types (see IsBlobFieldType), which is why DisplayWidth excludes
// them from the size-based width.
bool IsTextFieldType(TFieldType type)
{
    switch (type) {
    case ftString: case ftWideString: case ftFixedChar: case ftFixedWideChar: case ftGuid:
    case ftMemo: case ftFmtMemo: case ftWideMemo:
        return true;
    default:
        return false;
    }
}

bool IsBlobFieldType(TFieldType type)
{
    return type == ftBlob || type == ftMemo || type == ftGraphic || type == ftFmtMemo || type == ftWideMemo;
}

bool IsIntegerFieldType(TFieldType type)
{
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
    case ftLongWord: case ftShortint: case ftByte:
        return true;
    default:
        return false;
    }
}

bool IsFloatFieldType(TFieldType type)
{
    return type == ftFloat || type == ftCurrency || type == ftBCD || type == ftFMTBcd || type == ftExtended;
}

namespace {

// These stay qint64 in CoerceFieldValue, while the other integer types are range-checked to int.
bool IsWideIntegerType(TFieldType type)
{
    return type == ftLargeint || type == ftAutoInc || type == ftLongWord;
}

// These types are stored as QByteArray; ftMemo is not among them and is handled as text.
bool IsByteType(TFieldType type)
{
    return type == ftBlob || type == ftGraphic || type == ftBytes || type == ftVarBytes;
}

// The original library's date serial: days since 1899-12-30, the time as the fraction.
const QDate kSerialEpoch(1899, 12, 30);

// Example: a time of 12:00 two days after the epoch gives daysTo 2 plus 43,200,000/86,400,000 =
// 2.5.
double DateTimeToSerial(const QDateTime &value)
{
    return double(kSerialEpoch.daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

// floor keeps the fraction positive for negative serials: -0.25 gives days -1 and a fraction of
// 0.75, so 18:00 on the day before the epoch.
QDateTime SerialToDateTime(double serial)
{
    const double days = std::floor(serial);
    const qint64 ms = qint64(std::llround((serial - days) * 86400000.0));
    return QDateTime(kSerialEpoch.addDays(qint64(days)), QTime(0, 0)).addMSecs(ms);
}

QDateTime ParseDateTimeText(const QString &text)
{
    const QString t = text.trimmed();
    // Tried in order and the first valid parse wins; a text matching none falls back to ISO 8601
    // with milliseconds.
    static const char *const formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                                          "yyyy-MM-dd", "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd", "yyyy-M-d H:m:s",
                                          "yyyy-M-d"};
    for (const char *format : formats) {
        const QDateTime value = QDateTime::fromString(t, QString::fromLatin1(format));
        if (value.isValid())
            return value;
    }
    return QDateTime::fromString(t, Qt::ISODateWithMs);
}

[[noreturn]] void ConvertFailure(const QString &text, const char *kind)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QString::fromLatin1(kind)));
}

// Doubles go through FloatToStr and dates through the program's date formats, booleans become
// "True"/"False", and byte arrays are decoded from the system code page.
QString VariantText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double: case QMetaType::Float:
        return FloatToStr(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return DateToStr(value.toDate());
    case QMetaType::QTime:
        return TimeToStr(value.toTime());
    case QMetaType::QDateTime:
        return DateTimeToStr(value.toDateTime());
    case QMetaType::QByteArray:
        return FromCodePage(value.toByteArray());
    default:
        return value.toString();
    }
}

// llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Any other type goes through
// its text, trimmed, and throws when that is not an integer.
qint64 VariantInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
    case QMetaType::SChar: case QMetaType::Long: case QMetaType::ULong:
        return value.toLongLong();
    case QMetaType::Double: case QMetaType::Float:
        return std::llround(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default: {
        const QString text = VariantText(value);
        qint64 result = 0;
        if (!TryStrToInt64(text.trimmed(), result))
            ConvertFailure(text, "integer value");
        return result;
    }
    }
}

double VariantFloat(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return DateTimeToSerial(value.toDateTime());
    case QMetaType::QDate:
        return double(kSerialEpoch.daysTo(value.toDate()));
    case QMetaType::QString: case QMetaType::QByteArray: {
        const QString text = VariantText(value);
        double result = 0;
        if (!TryStrToFloat(text, result))
            ConvertFailure(text, "floating point value");
        return result;
    }
    default:
        return value.toDouble();
    }
}

// Only strings and byte arrays are parsed, case-insensitively after trimming. TRUE/T/Y/YES give
// true, and FALSE/F/N/NO/empty give false. Otherwise the text is tried as an integer ("2" gives
// true); anything else, such as "maybe", throws.
bool VariantBoolean(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString text = VariantText(value).trimmed();
        const QString upper = text.toUpper();
        if (upper == "TRUE" || upper == "T" || upper == "Y" || upper == "YES")
            return true;
        if (upper == "FALSE" || upper == "F" || upper == "N" || upper == "NO" || upper.isEmpty())
            return false;
        qint64 number = 0;
        if (TryStrToInt64(text, number))
            return number != 0;
        ConvertFailure(text, "boolean value");
    }
    return value.toBool();
}

// A bare time is placed on the epoch day. Numbers are serials, so 2.5 gives noon two days after
// the epoch. Other types are parsed from their text and throw when no format fits.
QDateTime VariantDateTime(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(kSerialEpoch, value.toTime());
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::LongLong:
        return SerialToDateTime(value.toDouble());
    default: {
        const QString text = VariantText(value);
        const QDateTime result = ParseDateTimeText(text);
        if (!result.isValid())
            ConvertFailure(text, "date and time");
        return result;
    }
    }
}

} // namespace

// Null or invalid input becomes an invalid QVariant. The order of the checks matters: the wide
// integer types also satisfy IsIntegerFieldType, so they are tested first and skip the int range
// check. Example: "3000000000" for ftInteger throws, while for ftLargeint it gives 3000000000.
// Types in no family are returned unchanged.
QVariant CoerceFieldValue(TFieldType type, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    if (IsTextFieldType(type))
        return value.typeId() == QMetaType::QString ? value : QVariant(VariantText(value));
    if (IsWideIntegerType(type))
        return QVariant(VariantInteger(value));
    if (IsIntegerFieldType(type)) {
        const qint64 number = VariantInteger(value);
        if (number < INT_MIN || number > INT_MAX)
            ConvertFailure(VariantText(value), "integer value");
        return QVariant(int(number));
    }
    if (IsFloatFieldType(type))
        return QVariant(VariantFloat(value));
    if (IsByteType(type))
        return value.typeId() == QMetaType::QByteArray ? value : QVariant(ToCodePage(VariantText(value)));
    switch (type) {
    case ftBoolean:
        return QVariant(VariantBoolean(value));
    case ftDate:
        return QVariant(VariantDateTime(value).date());
    case ftTime:
        return value.typeId() == QMetaType::QTime ? value : QVariant(VariantDateTime(value).time());
    case ftDateTime: case ftTimeStamp:
        return QVariant(VariantDateTime(value));
    default:
        return value;
    }
}

// index is the field's position among the data set's values, used for every ActiveValue and
// SetActiveValue call.
TField::TField(TDataSet *dataSet, const TFieldDef &def, int index)
    : FDataSet(dataSet), FFieldName(def.Name), FDataType(def.DataType), FSize(def.Size), FIndex(index),
      FRequired(def.Required), FPrecision(def.Precision), FScale(def.Scale)
{
}

// An explicit width wins. Text fields that are not blobs use their size, or 20 when it is 0, so a
// string field of 512 reports 512.
int TField::DisplayWidth() const
{
    if (FDisplayWidth > 0)
        return FDisplayWidth;
    if (IsTextFieldType(FDataType) && !IsBlobFieldType(FDataType))
        return FSize > 0 ? FSize : 20;
    switch (FDataType) {
    case ftBoolean: return 5;
    case ftDateTime: case ftTimeStamp: return 18;
    default: return 10;
    }
}

bool TField::IsNull() const
{
    const QVariant value = FDataSet->ActiveValue(FIndex);
    return !value.isValid() || value.isNull();
}

QVariant TField::Value() const
{
    return FDataSet->ActiveValue(FIndex);
}

QString TField::AsString() const
{
    return ValueText(Value());
}

// Strings come back unchanged, and a QDate in an ftDate field uses DateToStr; everything else goes
// through VariantText.
QString TField::ValueText(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (FDataType == ftDate && value.typeId() == QMetaType::QDate)
        return DateToStr(value.toDate());
    return VariantText(value);
}

// Null gives 0, and an Int is returned directly. Any other value is converted and throws when it
// falls outside the int range.
int TField::AsInteger() const
{
    const QVariant value = Value();
    if (value.isNull())
        return 0;
    if (value.typeId() == QMetaType::Int)
        return value.toInt();
    const qint64 number = VariantInteger(value);
    if (number < INT_MIN || number > INT_MAX)
        ConvertFailure(VariantText(value), "integer value");
    return int(number);
}

qint64 TField::AsLargeInt() const
{
    const QVariant value = Value();
    return value.isNull() ? 0 : VariantInteger(value);
}

double TField::AsFloat() const
{
    const QVariant value = Value();
    return value.isNull() ? 0.0 : VariantFloat(value);
}

bool TField::AsBoolean() const
{
    const QVariant value = Value();
    return value.isNull() ? false : VariantBoolean(value);
}

QDateTime TField::AsDateTime() const
{
    const QVariant value = Value();
    return value.isNull() ? QDateTime() : VariantDateTime(value);
}

// Values that are not already byte arrays are encoded from their text into the system code page.
QByteArray TField::AsBytes() const
{
    const QVariant value = Value();
    if (value.isNull())
        return QByteArray();
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return ToCodePage(VariantText(value));
}

QString TField::DisplayText() const
{
    return DisplayTextOf(Value());
}

// Blob and graphic fields always show "(BLOB)", even when null.
QString TField::DisplayTextOf(const QVariant &value) const
{
    if (FDataType == ftBlob || FDataType == ftGraphic)
        return QStringLiteral("(BLOB)");
    return ValueText(value);
}

void TField::SetValue(const QVariant &value)
{
    FDataSet->SetActiveValue(FIndex, value);
}

// Text and byte fields store the empty string itself rather than null.
void TField::SetAsString(const QString &value)
{
    // An empty text clears a non-text field, as the original does.
    if (value.isEmpty() && !IsTextFieldType(FDataType) && !IsByteType(FDataType))
        SetValue(QVariant());
    else
        SetValue(QVariant(value));
}

void TField::SetAsInteger(int value) { SetValue(QVariant(value)); }
void TField::SetAsLargeInt(qint64 value) { SetValue(QVariant(value)); }
void TField::SetAsFloat(double value) { SetValue(QVariant(value)); }
void TField::SetAsBoolean(bool value) { SetValue(QVariant(value)); }
// An invalid QDateTime is stored as null.
void TField::SetAsDateTime(const QDateTime &value) { SetValue(value.isValid() ? QVariant(value) : QVariant()); }
void TField::SetAsBytes(const QByteArray &value) { SetValue(QVariant(value)); }
void TField::Clear() { SetValue(QVariant()); }

// Duplicate names are not checked; IndexOf finds the first one.
TFieldDef &TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required)
{
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    FItems.push_back(def);
    return FItems.back();
}

// Matches ignoring case and returns -1 when there is no field of that name.
int TFieldDefs::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}
