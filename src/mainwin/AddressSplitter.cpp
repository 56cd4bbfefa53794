/*
 * Cuts a pasted recipient block into pieces at separator characters and guesses each field from
 * character-set tests and lookups in the vocabulary lists. Pieces keep their closing separator and
 * surrounding blanks, so most finders trim before testing. Several finders build on others:
 * JoinPhones combines FindMobile, FindLandline and AreaCodeOfLandline; FindAddressText uses the
 * company and phone finders to tell where the address stops; FindRecipientName excludes whatever
 * FindAddressText took as the address. No function keeps state between calls.
 */
#include "AddressSplitter.h"

#include "AddressVocabulary.h"
#include "StringList.h"
#include "TextFunctions.h"
#include "WenkSqlCombobox.h"

// Each separator ends the piece it closes and stays in it. Space, CR and LF are separators too, so
// a space on its own becomes a blank piece that SplitAddressPieces drops.
const QString AddressSeparatorChars = QStringLiteral("\uFF0C,;\uFF1B\u3002. \uFF1A:\r\n");
// A landline piece may consist only of these: digits, dash, space, slash and brackets of both
// widths.
const QString PhoneChars = QStringLiteral("0123456789- /()\uFF08\uFF09");

namespace {

// FindAddressText keeps a piece made only of these when it has at most four digits and ends the
// address otherwise. LetterPieceChars likewise accepts pieces of only the letters A to F and
// punctuation.
const QString NumberPieceChars = QStringLiteral("\uFF0C,;\uFF1B\u3002.0123456789");
const QString LetterPieceChars = QStringLiteral("\uFF0C,;\uFF1B\u3002.ABCDEF");
const QString DigitChars = QStringLiteral("0123456789");
const QString PunctuationChars = QStringLiteral("\uFF0C (\uFF08)\uFF09\uFF0D-\uFF1B:\uFF1A");

const char16_t *const PlaceMarks[] = {u"村", u"镇", u"乡", u"沟", u"号", u"市", u"屯"};
const char16_t *const MunicipalityNames[] = {u"北京", u"上海", u"天津", u"重庆", u"香港", u"澳门"};
// Tried in this order: the first marker found in some piece decides.
const char16_t *const CompanyMarkers[] = {
    u"公司", u"店",   u"处",     u"局",   u"所",     u"厅",   u"委",   u"集团", u"办事处", u"工作室", u"商行",
    u"经销", u"工程处", u"校",   u"院",   u"中心",   u"社",   u"有限", u"厂",   u"城",     u"会",     u"幼儿园",
    u"办公室", u"大学", u"小学", u"中学", u"学院",   u"政府", u"服务中心", u"队", u"文化站"};
// FindCity drops these marks before it looks the rest up.
const char16_t *const CityDroppedMarks[] = {u"镇", u"乡", u"区", u"县", u"市", u"吉林省"};
// FindCity skips its recipient test for a piece holding any of these, so a short place name is not
// taken for a person.
const char16_t *const PersonExcludedMarks[] = {u"州", u"县", u"市", u"区", u"乡", u"镇"};
// FindTown tries these in this order, and the first mark present in the prefix decides, not the
// nearest one.
const char16_t *const TownParentMarks[] = {u"区", u"县", u"市", u"州", u"省"};

// Turns a null-terminated UTF-16 literal from the tables into a QString.
QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

template <size_t N>
bool AnyOccursIn(const char16_t *const (&marks)[N], const QString &text)
{
    for (const char16_t *mark : marks)
        if (text.contains(S(mark)))
            return true;
    return false;
}

// Removing an empty text leaves the text as it is.
QString Removed(QString text, const QString &part)
{
    if (!part.isEmpty())
        text.remove(part);
    return text;
}

// Checks both the first character and the first two characters, so one- and two-character surnames
// both count.
bool NameListHoldsStart(const QString &s)
{
    return (!s.isEmpty() && ListHolds(Name_List(), s.left(1))) || (s.size() >= 2 && ListHolds(Name_List(), s.left(2)));
}

} // namespace

QString TrimText(const QString &text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

QString KeepCharsIn(const QString &text, const QString &set)
{
    QString result;
    for (QChar ch : text)
        if (set.contains(ch))
            result += ch;
    return result;
}

int CountDigits(const QString &text)
{
    return int(KeepCharsIn(text, DigitChars).size());
}

QString StripPunctuation(const QString &text)
{
    QString result;
    for (QChar ch : text)
        if (!PunctuationChars.contains(ch))
            result += ch;
    return TrimText(result);
}

QStringList SplitAddressPieces(const QString &text)
{
    QStringList pieces;
    QString current;
    for (QChar ch : text) {
        current += ch;
        if (AddressSeparatorChars.contains(ch)) {
            pieces << current;
            current.clear();
        }
    }
    // A remainder after the last separator is kept only if it is not blank.
    if (!TrimText(current).isEmpty())
        pieces << current;
    // The loop runs backwards so removals do not shift the indexes still to be visited. Example:
    // "张三, 138" gives "张三,", then " ", then "138"; the blank middle piece is dropped and the
    // others keep all their characters.
    for (qsizetype i = pieces.size() - 1; i >= 0; --i)
        if (TrimText(pieces.at(i)).isEmpty())
            pieces.removeAt(i);
    return pieces;
}

QStringList AllSubstrings(const QString &text)
{
    QStringList result;
    const qsizetype length = text.size();
    // Starts and counts both run from 1 to length - 2, and mid clips at the end, so a piece may
    // repeat. For "abcd" the result is "a", "ab", "b", "bc"; texts under three characters give
    // none.
    for (qsizetype start = 1; start <= length - 2; ++start)
        for (qsizetype count = 1; count <= length - 2; ++count)
            result << text.mid(start - 1, count);
    return result;
}

qsizetype LongestListedPieceOf(const QString &name, const QString &text)
{
    // AllSubstrings(text) holds the pieces of at most length - 2 characters that start before the
    // last two; the first occurrence of a piece has the smallest start, so one search per piece
    // of the name decides, and the text's pieces are never made.
    const qsizetype length = text.size();
    // Longest first, so the first hit is the answer. For text "abcd" and name "bcd", count starts
    // at 2, "bc" is found at 1, which is at most 1, so 2 is returned.
    for (qsizetype count = qMin(name.size(), length - 2); count >= 1; --count)
        for (qsizetype start = 0; start + count <= name.size(); ++start) {
            const qsizetype at = text.indexOf(QStringView(name).mid(start, count));
            if (at >= 0 && at <= length - 3)
                return count;
        }
    return 0;
}

QString FindPieceContaining(const QStringList &pieces, const QString &marker, bool stopAtFirst)
{
    QString result;
    // An empty marker is contained in every piece, so it yields an empty result instead.
    if (marker.isEmpty())
        return result;
    // Without stopAtFirst, the last matching piece wins.
    for (const QString &piece : pieces)
        if (piece.contains(marker)) {
            result = piece;
            if (stopAtFirst)
                break;
        }
    return result;
}

QString FindCompany(const QStringList &pieces)
{
    QString result;
    for (const char16_t *marker : CompanyMarkers) {
        // The loop stops at the first marker that found a non-blank piece; later markers are not
        // tried, even if they match an earlier piece.
        if (!TrimText(result).isEmpty())
            break;
        result = FindPieceContaining(pieces, S(marker), true);
    }
    // A long piece is an address rather than a company name, unless a piece names a 公司.
    if (result.size() >= 16)
        result = FindPieceContaining(pieces, QStringLiteral("公司"), false);
    return result;
}

QString FindMobile(const QStringList &pieces)
{
    QString result;
    for (const QString &piece : pieces) {
        // Non-digits are dropped first, so "138-0000-0000" yields 13800000000. The last qualifying
        // piece wins.
        const QString digits = KeepCharsIn(TrimText(piece), DigitChars);
        // A Chinese mobile number begins with 1; "010-12345678" is a landline.
        if (digits.size() == 11 && digits.startsWith(QLatin1Char('1')))
            result = digits;
    }
    return result;
}

QString FindLandline(const QStringList &pieces)
{
    QString result;
    for (const QString &piece : pieces) {
        const QString s = TrimText(piece);
        // The longest qualifying piece wins. On equal length the earlier piece stays, since the
        // test is strict.
        if (s.size() >= 7 && !s.startsWith(QLatin1Char('1')) && AllCharsIn(s, PhoneChars) && s.size() > result.size())
            result = s;
    }
    return result;
}

QString AreaCodeOfLandline(const QStringList &pieces)
{
    QString landline = FindLandline(pieces);
    // The full-width dash becomes '-', opening brackets are removed and closing brackets become
    // '-'. So "(010)12345678" turns into "010-12345678" and yields "010", while a number with no
    // dash or bracket yields empty.
    landline.replace(QStringLiteral("\uFF0D"), QStringLiteral("-"));
    landline.remove(QLatin1Char('(')).remove(QChar(0xFF08));
    landline.replace(QLatin1Char(')'), QLatin1Char('-')).replace(QChar(0xFF09), QLatin1Char('-'));
    const qsizetype dash = landline.indexOf(QLatin1Char('-'));
    return dash >= 0 ? landline.left(dash) : QString();
}

QString JoinPhones(const QStringList &pieces)
{
    const QString mobile = FindMobile(pieces);
    QString landline = FindLandline(pieces);
    // The area code goes only where it starts the number (inside a leading bracket too), so its
    // digits elsewhere in the number stay.
    const QString areaCode = AreaCodeOfLandline(pieces);
    // Example with landline "(010)12345678" and mobile "13800000000": the area code 010 is cut
    // after the bracket, the brackets go, and the result is "12345678/13800000000". For
    // "010-12345678" the cut leaves "-12345678", and its dash becomes a space.
    if (!areaCode.isEmpty()) {
        const bool bracketed = landline.startsWith(QLatin1Char('(')) || landline.startsWith(QChar(0xFF08));
        const qsizetype at = bracketed ? 1 : 0;
        if (landline.mid(at, areaCode.size()) == areaCode)
            landline.remove(at, areaCode.size());
    }
    landline.remove(QLatin1Char('(')).remove(QChar(0xFF08)).remove(QLatin1Char(')')).remove(QChar(0xFF09));
    if (landline.startsWith(QLatin1Char('-')) || landline.startsWith(QChar(0xFF0D)))
        landline[0] = QLatin1Char(' ');
    // FindMobile returns digits only, so only a '/' inside the landline suppresses the separator.
    const QString separator =
        mobile.contains(QLatin1Char('/')) || landline.contains(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    // With no landline the mobile alone is returned, or empty if there is none.
    return landline.isEmpty() ? mobile : landline + separator + mobile;
}

QString FindZipCode(const QStringList &pieces)
{
    QString result;
    for (const QString &piece : pieces) {
        // The last piece with exactly six digits, after other characters are dropped, wins;
        // separators inside it do not matter.
        const QString digits = KeepCharsIn(TrimText(piece), DigitChars);
        if (digits.size() == 6)
            result = digits;
    }
    return result;
}

QString FindProvince(const QString &text)
{
    const TStringList &provinces = Province_List();
    for (const QString &piece : SplitAddressPieces(text)) {
        QString result;
        qsizetype best = -1;
        // Backwards, so a short name ahead of its full name in the list wins a tie.
        for (int i = provinces.Count() - 1; i >= 0; --i) {
            const QString &entry = provinces[i];
            // An empty entry would match at 0 in every piece, so it is skipped.
            if (entry.isEmpty())
                continue;
            const qsizetype at = piece.indexOf(entry);
            // The earliest position wins. On a tie the entry met first stays, and going backwards
            // that is the one later in the list: with "北京" at index 0 and "北京市" at index 5 both at
            // position 0, "北京市" is kept.
            if (at >= 0 && (best < 0 || at < best)) {
                best = at;
                result = entry;
            }
        }
        // Pieces are tried in order, and the first piece holding any entry decides.
        if (!result.isEmpty())
            return result;
    }
    return QString();
}

bool ContainsProvince(const QString &text)
{
    // The whole-string match ignores case through ListHolds. The substring test below is
    // case-sensitive and skips empty entries, which every text would contain.
    if (ListHolds(Province_List(), text))
        return true;
    for (const QString &entry : Province_List().Items())
        if (!entry.isEmpty() && text.contains(entry))
            return true;
    return false;
}

bool IsCityName(const QString &text)
{
    // Every 市 is removed, not just a trailing one.
    return ListHolds(City_List(), Removed(text, QStringLiteral("市")));
}

bool HasPlaceMark(const QString &text)
{
    return AnyOccursIn(PlaceMarks, text);
}

bool IsMunicipality(const QString &text)
{
    return AnyOccursIn(MunicipalityNames, text);
}

QString FindCity(const QStringList &pieces, const QStringList *candidates)
{
    // Without candidates, lookups use the hashed City_List; with them, a linear case-insensitive
    // scan.
    const QStringList &names = candidates ? *candidates : City_List().Items();
    const auto candidatesHold = [&](const QString &s) {
        if (!candidates)
            return ListHolds(City_List(), s);
        for (const QString &name : names)
            if (name.compare(s, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (const QString &piece : pieces) {
        const QString trimmed = TrimText(piece);
        QString s = trimmed;
        // Each mark is removed everywhere in the piece, one mark after another.
        for (const char16_t *mark : CityDroppedMarks)
            s.remove(S(mark));
        // If only one character survives, as when a two-character piece ends in a dropped mark,
        // the trimmed piece is used whole.
        if (s.size() == 1)
            s = trimmed;
        if (TrimText(s).isEmpty())
            continue;
        // A whole match returns the stripped form: a piece "AB县" that County_List holds as "AB"
        // returns "AB".
        if (ListHolds(County_List(), s) || candidatesHold(s))
            return s;
        // A short piece starting with a surname and naming no place is the recipient.
        if (s.size() <= 4 && s.size() >= 2 && !AnyOccursIn(PersonExcludedMarks, piece) && NameListHoldsStart(s))
            continue;
        QString result;
        qsizetype best = -1;
        // Otherwise the candidate of two or more characters that occurs earliest in the stripped
        // piece wins; on a tie, the first in list order stays.
        for (const QString &name : names) {
            if (name.size() < 2)
                continue;
            const qsizetype at = s.indexOf(name);
            if (at >= 0 && (best < 0 || at < best)) {
                best = at;
                result = name;
            }
        }
        if (!result.isEmpty())
            return result;
        // A municipality piece falls back to the first county, in list order, of two or more
        // characters that it contains.
        if (IsMunicipality(s))
            for (const QString &county : County_List().Items())
                if (county.size() >= 2 && s.contains(county))
                    return county;
    }
    return QString();
}

QString FindTown(const QString &text)
{
    // Only the first 镇 is used, and 乡 only when there is no 镇.
    qsizetype a = text.indexOf(QStringLiteral("镇"));
    if (a < 0)
        a = text.indexOf(QStringLiteral("乡"));
    // Zero means the mark starts the text, so no name comes before it.
    if (a <= 0)
        return QString();
    const QString prefix = text.left(a);
    // Example: in "A县BC镇" the prefix is "A县BC", 区 is absent and 县 is at 1, so "BC" is returned
    // without the town mark.
    for (const char16_t *mark : TownParentMarks) {
        const qsizetype b = prefix.indexOf(S(mark));
        if (b >= 0)
            return prefix.mid(b + 1);
    }
    return QString();
}

QString FindAddressText(const QStringList &pieces, const QString &name)
{
    const QString company = TrimText(FindCompany(pieces));
    const QString mobile = TrimText(FindMobile(pieces));
    const QString landline = TrimText(FindLandline(pieces));
    QString result;
    bool started = false;
    for (const QString &piece : pieces) {
        const QString s = TrimText(piece);
        if (!started) {
            // Nothing is taken until a piece names a province and is not the company's piece. That
            // piece is taken whole, including any text before the province.
            if (ContainsProvince(s) && s != company) {
                result += s;
                started = true;
            }
            continue;
        }
        if (AllCharsIn(s, NumberPieceChars)) {
            // A house number stays; a zip code or phone number ends the address.
            if (CountDigits(s) > 4)
                break;
            result += s;
            continue;
        }
        // Only pieces with other characters reach this test, since a digits-only phone piece has
        // already ended the loop above.
        if (s == mobile || s == landline)
            break;
        // City names, letter-only pieces and anything longer than four characters are kept as
        // address.
        if (IsCityName(s) || AllCharsIn(s, LetterPieceChars) || s.size() > 4) {
            result += s;
            continue;
        }
        // A short piece that starts with a surname, names no place and appears in the given name
        // is left out, but it does not end the address. With an empty name, nothing is left out
        // here.
        if (NameListHoldsStart(s) && !HasPlaceMark(s) && !name.isEmpty() && name.contains(s))
            continue;
        result += s;
    }
    // Only ASCII spaces and full-width commas are removed; other separators kept in pieces stay.
    result.remove(QLatin1Char(' ')).remove(QChar(0xFF0C));
    return result;
}

QString FindRecipientName(const QStringList &pieces)
{
    // With an empty name, FindAddressText leaves no name-like piece out of the address it returns.
    const QString address = FindAddressText(pieces, QString());
    QString result;
    for (const QString &piece : pieces) {
        const QString s = TrimText(piece);
        // The length counts the piece's own separator, so "王五，" has three characters and passes.
        if (s.size() > 4 || s.size() < 2)
            continue;
        const TStringList &counties = County_List();
        if (ListHolds(counties, s) || ListHolds(counties, Removed(s, QStringLiteral("镇")))
            || ListHolds(counties, Removed(s, QStringLiteral("乡"))) || ListHolds(counties, Removed(s, QStringLiteral("区"))))
            continue;
        const TStringList &cities = City_List();
        if (ListHolds(cities, s) || ListHolds(cities, Removed(s, QStringLiteral("市")))
            || ListHolds(cities, Removed(s, QStringLiteral("州"))))
            continue;
        if (ListHolds(Province_List(), s) || (!address.isEmpty() && address.contains(s)))
            continue;
        // The first piece that passes all the tests wins.
        if (!HasPlaceMark(s) && NameListHoldsStart(s)) {
            result = s;
            break;
        }
    }
    // Strips the full-width comma that a piece kept as its separator; other separators stay.
    result.remove(QChar(0xFF0C));
    return result;
}
