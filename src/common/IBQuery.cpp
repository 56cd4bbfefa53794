/*
 * Runs SQL text against a Firebird database through its object interface and loads any results
 * into the dataset's own records. SyncParams turns the stored text into the text Firebird
 * receives, replacing ":Name" and "?" with placeholders and mapping each placeholder to a TParam.
 * Prepare then prepares that text, optionally keeping it across runs, and RunPrepared hands it to
 * OpenPrepared or ExecPrepared. Both of those build an input message from the parameter values
 * with BuildInput, and OpenPrepared decodes each returned row with ReadColumn. A connected
 * database and an assigned transaction are required before any run, and the transaction is started
 * on demand.
 */
#include "IBQuery.h"

#include "CodePage.h"
#include "FbClient.h"

#include <cmath>
#include <cstring>

using namespace Firebird;

TParam *TParams::FindParam(const QString &name) const
{
    // Unnamed "?" parameters are skipped, so an empty name never matches one of them. Of two names
    // that differ only in case, the first in the list wins.
    for (const auto &param : FItems)
        if (!param->Name().isEmpty() && param->Name().compare(name, Qt::CaseInsensitive) == 0)
            return param.get();
    return nullptr;
}

TParam *TParams::ParamByName(const QString &name) const
{
    // Same lookup as FindParam, but a missing name is an error instead of a null result.
    TParam *param = FindParam(name);
    if (!param)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return param;
}

void TParams::SetValues(const QVariantList &values)
{
    // Stops at the shorter of the two lists, so parameters past the end of values keep what they
    // had. Each SetValue also clears the blob mark.
    for (int i = 0; i < values.size() && i < Count(); ++i)
        FItems[size_t(i)]->SetValue(values[i]);
}

namespace {

bool IsNameStart(QChar c) { return c.isLetter() || c == '_'; }
// Unlike a name start, "$" and digits may follow the first character, so ":a$1" is a single
// parameter name.
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

// Firebird keeps dates as days since 17 November 1858 and times in units of 100 microseconds.
constexpr qint64 kIscDateJulianDay = 2400001;

ISC_DATE ToIscDate(const QDate &date) { return ISC_DATE(date.toJulianDay() - kIscDateJulianDay); }
// Milliseconds times 10 gives the 100-microsecond units. For example, 12:00:00 is 43,200,000 ms
// and becomes 432,000,000. The reverse conversion divides by 10 and drops anything below a
// millisecond.
ISC_TIME ToIscTime(const QTime &time) { return ISC_TIME(time.msecsSinceStartOfDay()) * 10; }
// Adds the offset back. A stored value of 10 becomes Julian day 2400011.
QDate FromIscDate(ISC_DATE date) { return QDate::fromJulianDay(qint64(date) + kIscDateJulianDay); }
QTime FromIscTime(ISC_TIME time) { return QTime::fromMSecsSinceStartOfDay(int(time / 10)); }

// Used only to turn a text column's byte length into a character count. A 40-byte UTF8 VARCHAR,
// for example, gives a field size of 10.
int BytesPerCharacter(unsigned charSet)
{
    switch (charSet) {
    case 0: case 1: case 2: return 1;       // NONE, OCTETS, ASCII
    case 3: return 3;                       // UNICODE_FSS
    case 4: return 4;                       // UTF8
    default: return 2;
    }
}

// Where one output column lives in the fetched row buffer and how to decode it. The offsets come
// from the output metadata in OpenPrepared.
struct TColumn {
    unsigned Type = 0;
    int SubType = 0;
    unsigned Length = 0;
    int Scale = 0;
    unsigned CharSet = 0;
    unsigned Offset = 0;
    unsigned NullOffset = 0;
    TFieldType FieldType = ftUnknown;
};

TFieldType FieldTypeOf(const TColumn &c)
{
    switch (c.Type) {
    case SQL_TEXT: case SQL_VARYING: case SQL_NULL:
        return ftWideString;
    case SQL_SHORT: case SQL_LONG: case SQL_INT64:
        if (c.Scale == 0)
            return c.Type == SQL_SHORT ? ftSmallint : (c.Type == SQL_LONG ? ftInteger : ftLargeint);
        // Scaled integers become decimal field types. NUMERIC(18,2), stored as INT64 with scale
        // -2, is ftBCD, while a scale of -6 is below -4 and gives ftFMTBcd.
        return c.Scale >= -4 ? ftBCD : ftFMTBcd;
    case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT:
        return ftFloat;
    case SQL_TIMESTAMP: return ftDateTime;
    case SQL_TYPE_DATE: return ftDate;
    case SQL_TYPE_TIME: return ftTime;
    case SQL_BOOLEAN: return ftBoolean;
    case SQL_BLOB: return c.SubType == 1 ? ftMemo : ftBlob;
    default: return ftUnknown;
    }
}

double Scaled(qint64 value, int scale)
{
    // Scale is zero or negative here. For example, 12345 with scale -2 is divided by 100 and gives
    // 123.45, held as a double.
    return double(value) / std::pow(10.0, -scale);
}

QByteArray ReadBlob(IAttachment *attachment, ITransaction *transaction, ISC_QUAD id)
{
    TFbStatus st;
    // Opens an existing blob by its id within the given transaction. A failed open throws before
    // any segment is read.
    IBlob *blob = attachment->openBlob(st.W(), transaction, &id, 0, nullptr);
    st.Check();
    QByteArray data;
    char chunk[32768];
    for (;;) {
        unsigned got = 0;
        // Reads up to 32768 bytes at a time. RESULT_SEGMENT means the buffer was filled before the
        // segment ended, so the rest comes in the next call. Any other result, such as end of data
        // or an error, ends the loop.
        const int result = blob->getSegment(st.W(), sizeof chunk, chunk, &got);
        if (result == IStatus::RESULT_OK || result == IStatus::RESULT_SEGMENT) {
            data.append(chunk, int(got));
            continue;
        }
        break;
    }
    // An error while reading releases the interface and then throws from Check.
    if (st.Failed()) {
        blob->release();
        st.Check();
    }
    // A successful close ends the blob interface, so release is called only when close failed,
    // just before Check throws.
    blob->close(st.W());
    if (st.Failed())
        blob->release();
    st.Check();
    return data;
}

ISC_QUAD WriteBlob(IAttachment *attachment, ITransaction *transaction, const QByteArray &data)
{
    TFbStatus st;
    ISC_QUAD id{};
    // The engine fills id here. That id is what the caller stores in the parameter's slot.
    IBlob *blob = attachment->createBlob(st.W(), transaction, &id, 0, nullptr);
    st.Check();
    // Writes 32768-byte segments: 70000 bytes go as 32768, 32768 and 4464. Empty data writes no
    // segment but still closes, which gives an empty blob's id.
    for (int at = 0; at < data.size() && !st.Failed(); at += 32768)
        blob->putSegment(st.W(), unsigned(qMin(32768, int(data.size() - at))), data.constData() + at);
    // Close is skipped after a failed write. Either failure then releases the interface and
    // throws.
    if (!st.Failed())
        blob->close(st.W());
    if (st.Failed()) {
        blob->release();
        st.Check();
    }
    return id;
}

QVariant ReadColumn(const TColumn &c, const unsigned char *row, IAttachment *attachment, ITransaction *transaction)
{
    // The null indicator is the short at NullOffset, and any nonzero value means SQL NULL, which
    // yields an invalid QVariant.
    if (*reinterpret_cast<const short *>(row + c.NullOffset))
        return QVariant();
    const unsigned char *data = row + c.Offset;
    switch (c.Type) {
    case SQL_VARYING: {
        quint16 length;
        // A VARCHAR begins with a 2-byte byte count, and the text follows it.
        std::memcpy(&length, data, sizeof length);
        const char *text = reinterpret_cast<const char *>(data + 2);
        // Character set 1 is decoded as Latin-1, so each byte becomes one character. Every other
        // character set is decoded as UTF-8.
        return c.CharSet == 1 ? QString::fromLatin1(text, length) : QString::fromUtf8(text, length);
    }
    case SQL_TEXT: {
        // CHAR values come padded with blanks to their byte length: the blanks are not data.
        int length = int(c.Length);
        const char *text = reinterpret_cast<const char *>(data);
        while (length > 0 && text[length - 1] == ' ')
            --length;
        return c.CharSet == 1 ? QString::fromLatin1(text, length) : QString::fromUtf8(text, length);
    }
    case SQL_SHORT: {
        qint16 v;
        std::memcpy(&v, data, sizeof v);
        // An integer column with a scale becomes a double through Scaled, and one without a scale
        // stays an int.
        return c.Scale == 0 ? QVariant(int(v)) : QVariant(Scaled(v, c.Scale));
    }
    case SQL_LONG: {
        qint32 v;
        std::memcpy(&v, data, sizeof v);
        return c.Scale == 0 ? QVariant(int(v)) : QVariant(Scaled(v, c.Scale));
    }
    case SQL_INT64: {
        qint64 v;
        std::memcpy(&v, data, sizeof v);
        return c.Scale == 0 ? QVariant(v) : QVariant(Scaled(v, c.Scale));
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, data, sizeof v);
        return QVariant(double(v));
    }
    case SQL_DOUBLE: case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, data, sizeof v);
        return QVariant(v);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP v;
        std::memcpy(&v, data, sizeof v);
        return QVariant(QDateTime(FromIscDate(v.timestamp_date), FromIscTime(v.timestamp_time)));
    }
    case SQL_TYPE_DATE: {
        ISC_DATE v;
        std::memcpy(&v, data, sizeof v);
        return QVariant(FromIscDate(v));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME v;
        std::memcpy(&v, data, sizeof v);
        return QVariant(FromIscTime(v));
    }
    case SQL_BOOLEAN:
        return QVariant(*data != 0);
    case SQL_BLOB: {
        ISC_QUAD id;
        // The row holds only the blob id. Its contents are read now, within the same transaction,
        // so every blob of a fetched row costs one more round of reads.
        std::memcpy(&id, data, sizeof id);
        const QByteArray bytes = ReadBlob(attachment, transaction, id);
        // Subtype 1 is text and is decoded as UTF-8. Every other subtype is returned as raw bytes.
        return c.SubType == 1 ? QVariant(QString::fromUtf8(bytes)) : QVariant(bytes);
    }
    default:
        return QVariant();
    }
}

// Holds a reference-counted Firebird interface until the scope ends.
template <class T>
struct TReleaser {
    // Clearing Item before the scope ends hands the interface off without releasing it.
    T *Item = nullptr;
    ~TReleaser()
    {
        if (Item)
            Item->release();
    }
};

} // namespace

// Whether the statement begins, after white space, with the words "execute block" (any case).
// Read by hand: a regular expression here would have every program's first statement compile it.
static bool StartsExecuteBlock(const QString &sql)
{
    qsizetype at = 0;
    // Skips white space and reports whether any was skipped, so the words "execute" and "block"
    // must be separated.
    const auto space = [&] {
        const qsizetype from = at;
        while (at < sql.size() && sql[at].isSpace())
            ++at;
        return at > from;
    };
    const auto word = [&](QLatin1StringView expected) {
        if (QStringView(sql).mid(at, expected.size()).compare(expected, Qt::CaseInsensitive) != 0)
            return false;
        at += expected.size();
        return true;
    };
    space();
    // The character after "block" must not continue a name. "EXECUTE  BLOCK (x INT = ?)" matches,
    // while "execute blocks" and "executeblock" do not.
    return word(QLatin1StringView("execute")) && space() && word(QLatin1StringView("block"))
           && (at == sql.size() || !(sql[at].isLetterOrNumber() || sql[at] == QLatin1Char('_')));
}

QString PrepareParameterText(const QString &sql, QStringList &names)
{
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    // In an EXECUTE BLOCK only the header takes parameters; its body names its own variables as ":x".
    const bool isBlock = StartsExecuteBlock(sql);
    // Once set, this stays set, so everything after the block's first standalone AS is copied
    // unchanged.
    bool inBody = false;
    int i = 0;
    while (i < n) {
        // Matches "as" in any case only as a whole word: the character before and the character
        // after must not be name characters, so "alias" or "class" never starts the body.
        if (isBlock && !inBody && (sql[i] == 'a' || sql[i] == 'A') && i + 1 < n
            && (sql[i + 1] == 's' || sql[i + 1] == 'S') && (i == 0 || !IsNameChar(sql[i - 1]))
            && (i + 2 >= n || !IsNameChar(sql[i + 2]))) {
            inBody = true;
        }
        if (inBody) {
            out += sql[i];
            ++i;
            continue;
        }
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        // Copies a quoted string or quoted name whole, so ":" and "?" inside it are not
        // parameters. A doubled quote continues the string, so 'it''s' is one token. An
        // unterminated quote runs to the end of the text.
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == '-' && next == '-') {
            // Copies a line comment up to the newline but not including it. The newline is then
            // copied as an ordinary character.
            int j = sql.indexOf('\n', i);
            j = j < 0 ? n : j;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == '/' && next == '*') {
            // An unclosed block comment swallows the rest of the text.
            int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == '?') {
            // Each "?" is its own unnamed parameter, recorded with an empty name.
            names << QString();
            out += '?';
            ++i;
        } else if (c == ':' && IsNameStart(next)) {
            int j = i + 1;
            while (j < n && IsNameChar(sql[j]))
                ++j;
            names << sql.mid(i + 1, j - i - 1);
            out += '?';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    // The statements of the system end with ";", which Firebird's parser does not take.
    while (!out.isEmpty() && (out.back().isSpace() || out.back() == ';'))
        out.chop(1);
    return out;
}

// Owns one prepared statement and its input and output descriptions. The destructor releases each
// interface it holds.
struct TIBQuery::TPrepared {
    IStatement *Statement = nullptr;
    IMessageMetadata *Input = nullptr;
    IMessageMetadata *Output = nullptr;
    // The statement kind reported by Firebird, which picks between running through a cursor and
    // running through execute.
    unsigned Type = 0;
    // A kept statement holds its connection, so a later connection is never taken for it.
    IAttachment *Attachment = nullptr;
    QString Text;
    ~TPrepared()
    {
        if (Input)
            Input->release();
        if (Output)
            Output->release();
        if (Statement)
            Statement->release();
        if (Attachment)
            Attachment->release();
    }
};

TIBQuery::TIBQuery() = default;
TIBQuery::~TIBQuery()
{
    try {
        // Errors from Close are swallowed because a destructor must not throw.
        Close();
    } catch (...) {
    }
}

QString TIBQuery::SQLText() const
{
    QString text = FSQL.Text();
    // Removes only one trailing CR LF. A text that ends in a bare LF keeps it.
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text;
}

void TIBQuery::SetSQLText(const QString &text)
{
    FSQL.SetText(text);
}

TParams &TIBQuery::Params()
{
    // Re-parses first, so the list matches the current text even right after SetSQLText.
    SyncParams();
    return FParams;
}

void TIBQuery::SyncParams()
{
    const QString text = SQLText();
    // Parses again only when the text changed, or when the last parse produced an empty statement.
    if (text == FParsedText && !FFirebirdText.isEmpty())
        return;
    QStringList names;
    // With ParamCheck off, names stays empty, so the statement has no parameters and ":" and "?"
    // go to Firebird as written.
    if (ParamCheck) {
        FFirebirdText = PrepareParameterText(text, names);
    } else {
        QStringList ignored;
        FFirebirdText = text.trimmed();
        while (FFirebirdText.endsWith(';'))
            FFirebirdText = FFirebirdText.chopped(1).trimmed();
    }
    // Values set for a name before the text changed stay with that name.
    std::vector<std::unique_ptr<TParam>> old = std::move(FParams.FItems);
    FParams.FItems.clear();
    FPositions.clear();
    for (const QString &name : names) {
        int index = -1;
        if (!name.isEmpty()) {
            // A name seen before, in any case, reuses its parameter. Names "A", "", "a" give two
            // parameters and positions 0, 1, 0. An unnamed "?" always gets a new one.
            for (size_t k = 0; k < FParams.FItems.size(); ++k)
                if (FParams.FItems[k]->Name().compare(name, Qt::CaseInsensitive) == 0)
                    index = int(k);
        }
        if (index < 0) {
            std::unique_ptr<TParam> param;
            // An unnamed "?" never takes over an old parameter, so its value is lost whenever the
            // text changes.
            for (auto &candidate : old)
                if (candidate && !name.isEmpty() && candidate->Name().compare(name, Qt::CaseInsensitive) == 0)
                    param = std::move(candidate);
            if (!param)
                param = std::make_unique<TParam>(name);
            FParams.FItems.push_back(std::move(param));
            index = int(FParams.FItems.size()) - 1;
        }
        // One entry per placeholder, in text order. BuildInput is handed the values in this order.
        FPositions.push_back(index);
    }
    FParsedText = text;
}

TIBQuery::TPrepared *TIBQuery::Prepare(std::unique_ptr<TPrepared> &made)
{
    if (!Database || !Database->Connected())
        throw EDatabaseError(QStringLiteral("Database not open"));
    if (!Transaction)
        throw EDatabaseError(QStringLiteral("Transaction not assigned"));
    SyncParams();
    if (FFirebirdText.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Empty query"));
    // Started before preparing, because prepare takes the transaction handle.
    Transaction->EnsureStarted();
    // Reuse needs both the same attachment and the same converted text. Otherwise any kept
    // statement is dropped first.
    if (FKept && FKept->Attachment == Database->Attachment() && FKept->Text == FFirebirdText)
        return FKept.get();
    FKept.reset();
    auto prepared = std::make_unique<TPrepared>();
    const QByteArray sql = FFirebirdText.toUtf8();
    TFbStatus st;
    // Prepared in SQL dialect 3. The statement type and both metadata descriptions are fetched
    // along with the prepare.
    prepared->Statement = Database->Attachment()->prepare(st.W(), Transaction->Handle(), unsigned(sql.size()),
                                                          sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    st.Check();
    prepared->Type = prepared->Statement->getType(st.W());
    prepared->Input = prepared->Statement->getInputMetadata(st.W());
    prepared->Output = prepared->Statement->getOutputMetadata(st.W());
    st.Check();
    if (KeepPrepared) {
        prepared->Attachment = Database->Attachment();
        prepared->Attachment->addRef();
        prepared->Text = FFirebirdText;
        FKept = std::move(prepared);
        return FKept.get();
    }
    // Not kept: the caller's made owns the statement and frees it when the caller returns.
    made = std::move(prepared);
    return made.get();
}

namespace {

// Builds the input message: every value goes to Firebird in a type of its own (text as UTF-8
// VARCHAR, integers as BIGINT...) and the engine converts it to the parameter's type.
struct TInputMessage {
    IMessageMetadata *Metadata = nullptr;
    std::vector<unsigned char> Buffer;
    ~TInputMessage()
    {
        if (Metadata)
            Metadata->release();
    }
};

// Works in two passes. The first changes each non-null, non-blob parameter's type to one matching
// its value. The second fills a buffer laid out by the resulting metadata. values is indexed by
// placeholder, and missing entries count as null.
void BuildInput(IMessageMetadata *described, const std::vector<const TParam *> &values, IAttachment *attachment,
                ITransaction *transaction, TInputMessage &message)
{
    TFbStatus st;
    const unsigned count = described->getCount(st.W());
    st.Check();
    IMetadataBuilder *builder = described->getBuilder(st.W());
    st.Check();
    TReleaser<IMetadataBuilder> builderGuard{builder};
    std::vector<QByteArray> texts(count);
    for (unsigned i = 0; i < count; ++i) {
        const TParam *param = i < values.size() ? values[i] : nullptr;
        // Null parameters keep the type the statement described. Only their null flag is written
        // later.
        if (!param || param->IsNull())
            continue;
        const unsigned type = described->getType(st.W(), i);
        st.Check();
        // Blob parameters keep their described type, and their data is written as a new blob in
        // the second pass.
        if (type == SQL_BLOB)
            continue;
        const QVariant &v = param->Value();
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::Short:
        case QMetaType::UShort: case QMetaType::Long:
            builder->setType(st.W(), i, SQL_INT64);
            builder->setLength(st.W(), i, 8);
            builder->setScale(st.W(), i, 0);
            break;
        case QMetaType::Double: case QMetaType::Float:
            builder->setType(st.W(), i, SQL_DOUBLE);
            builder->setLength(st.W(), i, 8);
            builder->setScale(st.W(), i, 0);
            break;
        case QMetaType::Bool:
            // A bool goes as BOOLEAN only when the parameter is BOOLEAN. Anything else gets 1 or 0
            // as BIGINT.
            builder->setType(st.W(), i, type == SQL_BOOLEAN ? SQL_BOOLEAN : SQL_INT64);
            builder->setLength(st.W(), i, type == SQL_BOOLEAN ? 1 : 8);
            builder->setScale(st.W(), i, 0);
            break;
        case QMetaType::QDateTime:
            builder->setType(st.W(), i, SQL_TIMESTAMP);
            builder->setLength(st.W(), i, sizeof(ISC_TIMESTAMP));
            builder->setScale(st.W(), i, 0);
            break;
        case QMetaType::QDate:
            builder->setType(st.W(), i, SQL_TYPE_DATE);
            builder->setLength(st.W(), i, sizeof(ISC_DATE));
            builder->setScale(st.W(), i, 0);
            break;
        case QMetaType::QTime:
            builder->setType(st.W(), i, SQL_TYPE_TIME);
            builder->setLength(st.W(), i, sizeof(ISC_TIME));
            builder->setScale(st.W(), i, 0);
            break;
        default: {
            const bool octets = param->IsBlob() || v.typeId() == QMetaType::QByteArray;
            // The encoded bytes are kept in texts, so the second pass copies exactly the bytes
            // whose length was declared here.
            texts[i] = octets ? v.toByteArray() : v.toString().toUtf8();
            builder->setType(st.W(), i, SQL_VARYING);
            // The declared length is never below 1, yet an empty value still stores a length
            // prefix of 0.
            builder->setLength(st.W(), i, unsigned(qMax(1, int(texts[i].size()))));
            // Bytes go as character set 1 and text as 4, which matches the encodings chosen just
            // above.
            builder->setCharSet(st.W(), i, octets ? 1 : 4);
            builder->setSubType(st.W(), i, 0);
            builder->setScale(st.W(), i, 0);
            break;
        }
        }
        st.Check();
    }
    // The message owns the built metadata, which openCursor or execute later uses to read the
    // buffer.
    message.Metadata = builder->getMetadata(st.W());
    st.Check();
    IMessageMetadata *meta = message.Metadata;
    message.Buffer.assign(meta->getMessageLength(st.W()), 0);
    st.Check();
    unsigned char *buffer = message.Buffer.data();
    for (unsigned i = 0; i < count; ++i) {
        const TParam *param = i < values.size() ? values[i] : nullptr;
        const unsigned offset = meta->getOffset(st.W(), i);
        const unsigned nullOffset = meta->getNullOffset(st.W(), i);
        const unsigned type = meta->getType(st.W(), i);
        const int subType = meta->getSubType(st.W(), i);
        st.Check();
        // A null flag of -1 marks NULL, and the data area is then left zeroed.
        short nullFlag = (!param || param->IsNull()) ? -1 : 0;
        std::memcpy(buffer + nullOffset, &nullFlag, sizeof nullFlag);
        if (nullFlag)
            continue;
        const QVariant &v = param->Value();
        unsigned char *data = buffer + offset;
        switch (type) {
        case SQL_INT64: {
            // Bool values are written as 1 or 0. Everything else goes through toLongLong.
            const qint64 n = v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toLongLong();
            std::memcpy(data, &n, sizeof n);
            break;
        }
        case SQL_DOUBLE: {
            const double d = v.toDouble();
            std::memcpy(data, &d, sizeof d);
            break;
        }
        case SQL_BOOLEAN:
            *data = v.toBool() ? 1 : 0;
            break;
        case SQL_TIMESTAMP: {
            const QDateTime dt = v.toDateTime();
            ISC_TIMESTAMP ts{ToIscDate(dt.date()), ToIscTime(dt.time())};
            std::memcpy(data, &ts, sizeof ts);
            break;
        }
        case SQL_TYPE_DATE: {
            const ISC_DATE d = ToIscDate(v.toDate());
            std::memcpy(data, &d, sizeof d);
            break;
        }
        case SQL_TYPE_TIME: {
            const ISC_TIME t = ToIscTime(v.toTime());
            std::memcpy(data, &t, sizeof t);
            break;
        }
        case SQL_VARYING: {
            const QByteArray &text = texts[i];
            const quint16 length = quint16(text.size());
            std::memcpy(data, &length, sizeof length);
            std::memcpy(data + 2, text.constData(), size_t(text.size()));
            break;
        }
        // Picks the blob bytes four ways. Bytes into a text blob pass through FromCodePage and
        // UTF-8. Bytes into any other blob go as they are. A string goes as UTF-8 into a text blob
        // and through ToCodePage into any other blob.
        case SQL_BLOB: {
            QByteArray bytes;
            // A text blob holds UTF-8: bytes in the system code page go in as the text they spell.
            if ((param->IsBlob() || v.typeId() == QMetaType::QByteArray) && subType == 1)
                bytes = FromCodePage(v.toByteArray()).toUtf8();
            else if (param->IsBlob() || v.typeId() == QMetaType::QByteArray)
                bytes = v.toByteArray();
            else
                bytes = subType == 1 ? v.toString().toUtf8() : ToCodePage(v.toString());
            // The blob is created in the same transaction as the statement that will reference its
            // id.
            const ISC_QUAD id = WriteBlob(attachment, transaction, bytes);
            std::memcpy(data, &id, sizeof id);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

void TIBQuery::RunPrepared(void (TIBQuery::*run)(TPrepared *))
{
    // Keeps a statement that is not kept alive for the call, then frees it on return.
    std::unique_ptr<TPrepared> made;
    TPrepared *prepared = Prepare(made);
    try {
        (this->*run)(prepared);
    } catch (...) {
        FKept.reset();   // the next run prepares afresh
        throw;
    }
}

void TIBQuery::InternalOpen()
{
    RunPrepared(&TIBQuery::OpenPrepared);
}

void TIBQuery::OpenPrepared(TPrepared *prepared)
{
    IAttachment *attachment = Database->Attachment();
    ITransaction *transaction = Transaction->Handle();
    std::vector<const TParam *> values;
    // Repeated names share one TParam, so each repeat of a name sends that same value.
    for (int index : FPositions)
        values.push_back(FParams.Items(index));
    TInputMessage input;
    BuildInput(prepared->Input, values, attachment, transaction, input);

    TFbStatus st;
    IMessageMetadata *out = prepared->Output;
    const unsigned count = out->getCount(st.W());
    st.Check();
    std::vector<TColumn> columns(count);
    // The field definitions are rebuilt from the output description on every open.
    FieldDefs().Clear();
    for (unsigned i = 0; i < count; ++i) {
        TColumn &c = columns[i];
        c.Type = out->getType(st.W(), i);
        c.SubType = out->getSubType(st.W(), i);
        c.Length = out->getLength(st.W(), i);
        c.Scale = out->getScale(st.W(), i);
        c.CharSet = out->getCharSet(st.W(), i);
        c.Offset = out->getOffset(st.W(), i);
        c.NullOffset = out->getNullOffset(st.W(), i);
        QString name = QString::fromUtf8(out->getAlias(st.W(), i));
        st.Check();
        c.FieldType = FieldTypeOf(c);
        // An empty alias takes a name from its 1-based position, so the third column becomes
        // "F_3".
        if (name.isEmpty())
            name = QStringLiteral("F_%1").arg(i + 1);
        const QString base = name;
        // Repeated names get numbered suffixes: a second "ID" becomes "ID_1", and a third becomes
        // "ID_2".
        for (int k = 1; FieldDefs().IndexOf(name) >= 0; ++k)
            name = base + QStringLiteral("_%1").arg(k);
        int size = 0;
        if (c.Type == SQL_TEXT || c.Type == SQL_VARYING)
            size = int(c.Length) / BytesPerCharacter(c.CharSet);
        TFieldDef &def = FieldDefs().Add(name, c.FieldType, size, !out->isNullable(st.W(), i));
        if (c.FieldType == ftBCD || c.FieldType == ftFMTBcd) {
            // Precision follows the storage type: 4 for SMALLINT, 9 for INTEGER, 18 for BIGINT.
            // The field's scale is the positive count of decimal digits.
            def.Precision = c.Type == SQL_SHORT ? 4 : (c.Type == SQL_LONG ? 9 : 18);
            def.Scale = -c.Scale;
        }
    }
    // One buffer is reused for each fetched row, and ReadColumn decodes it before the next fetch
    // overwrites it.
    std::vector<unsigned char> row(out->getMessageLength(st.W()), 0);
    st.Check();

    const unsigned type = prepared->Type;
    if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
        IResultSet *cursor = prepared->Statement->openCursor(st.W(), transaction, input.Metadata, input.Buffer.data(),
                                                            out, 0);
        st.Check();
        TReleaser<IResultSet> cursorGuard{cursor};
        // One row's cells, read afresh for every row and handed on without their nulls.
        std::vector<QVariant> values(count);
        // Every row is fetched before the method returns, so the records stay valid after the
        // transaction ends.
        while (cursor->fetchNext(st.W(), row.data()) == IStatus::RESULT_OK) {
            for (unsigned i = 0; i < count; ++i)
                values[i] = ReadColumn(columns[i], row.data(), attachment, transaction);
            AddLoadedRecord(TRowValues::TakeFrom(values));
        }
        // The loop also ends on an error, which Check reports here before the cursor is closed.
        st.Check();
        cursor->close(st.W());
        st.Check();
        cursorGuard.Item = nullptr;     // a closed cursor is released by close
    } else {
        // Procedures and RETURNING give one row; other statements run and give none.
        prepared->Statement->execute(st.W(), transaction, input.Metadata, input.Buffer.data(),
                                     count ? out : nullptr, count ? row.data() : nullptr);
        st.Check();
        if (count) {
            std::vector<QVariant> values(count);
            for (unsigned i = 0; i < count; ++i)
                values[i] = ReadColumn(columns[i], row.data(), attachment, transaction);
            AddLoadedRecord(std::move(values));
        }
    }
}

void TIBQuery::ExecSQL()
{
    RunPrepared(&TIBQuery::ExecPrepared);
}

void TIBQuery::ExecPrepared(TPrepared *prepared)
{
    const unsigned type = prepared->Type;
    // Recorded before the run, so it is set even when the statement fails.
    FStatementType = type;
    // COMMIT and ROLLBACK statements are run through the transaction object instead of the
    // statement, and no parameters are bound for them.
    if (type == isc_info_sql_stmt_commit) {
        Transaction->Commit();
        return;
    }
    if (type == isc_info_sql_stmt_rollback) {
        Transaction->Rollback();
        return;
    }
    IAttachment *attachment = Database->Attachment();
    ITransaction *transaction = Transaction->Handle();
    std::vector<const TParam *> values;
    for (int index : FPositions)
        values.push_back(FParams.Items(index));
    TInputMessage input;
    BuildInput(prepared->Input, values, attachment, transaction, input);
    TFbStatus st;
    // A select is opened and closed without fetching any rows, so it runs but returns nothing, and
    // RowsAffected is 0.
    if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
        IResultSet *cursor = prepared->Statement->openCursor(st.W(), transaction, input.Metadata, input.Buffer.data(),
                                                            prepared->Output, 0);
        st.Check();
        cursor->close(st.W());
        if (st.Failed())
            cursor->release();
        st.Check();
        FRowsAffected = 0;
        return;
    }
    const unsigned outCount = prepared->Output->getCount(st.W());
    // The output buffer is allocated only when the statement returns values, such as a procedure's
    // outputs or RETURNING. Those values are then dropped.
    std::vector<unsigned char> out(outCount ? prepared->Output->getMessageLength(st.W()) : 0, 0);
    st.Check();
    prepared->Statement->execute(st.W(), transaction, input.Metadata, input.Buffer.data(),
                                 outCount ? prepared->Output : nullptr, outCount ? out.data() : nullptr);
    st.Check();
    const quint64 affected = prepared->Statement->getAffectedRecords(st.W());
    // If the count cannot be read, RowsAffected becomes 0 instead of raising an error.
    FRowsAffected = st.Failed() ? 0 : int(affected);
}
