/*
 * Fills the area (sorting-code) edits of the loaded page from an address. RecogniseAreaOfAddress
 * acts only while destination analysis is on; it splits the address once and passes each
 * TQelvAreaEdit to RecogniseAreaField. That function works out province, city, county-level city,
 * district or county, and town. It uses the PROVINCE, CITY and COUNTY tables of the main database
 * and the town table of the local database. MatchAreaRecords then picks the sorting code from the
 * area list for the field's letter kind. TFrmMain::RecogniseArea feeds it the text of an edit.
 */
#include "MainAddress.h"

#include "AddressArea.h"
#include "AddressSplitter.h"
#include "DbError.h"
#include "DesignedControls.h"
#include "FireBirdDb.h"
#include "FirebirdLocalDb.h"
#include "Main.h"
#include "MessageBoxes.h"
#include "PEdit.h"
#include "PrintControls.h"
#include "ProgramOptions.h"

namespace {

QString Like(const QString &text)
{
    return QStringLiteral("%") + text + QStringLiteral("%");
}

bool Occurs(const QString &part, const QString &text)
{
    return !part.isEmpty() && text.contains(part);
}

// 1-based position, 0 when the part does not occur.
qsizetype Position(const QString &part, const QString &text)
{
    return part.isEmpty() ? 0 : text.indexOf(part) + 1;
}

QString Removed(QString text, const QString &part)
{
    if (!part.isEmpty())
        text.remove(part);
    return text;
}

bool Blank(const QString &text)
{
    return TrimText(text).isEmpty();
}

QString Field(TDataSet *query, const QString &name)
{
    TField *field = query->FindField(name);
    return field ? field->AsString() : QString();
}

// Runs a statement on the main database; the rows as field maps, none when it fails.
QList<QHash<QString, QString>> MainRows(const QString &sql, const TSqlParams &params, const QStringList &fields,
                                        bool *failed = nullptr)
{
    // Each requested field becomes a key, and columns the query lacks map to empty strings.
    QList<QHash<QString, QString>> rows;
    TFireBirdQuery *query = NewQuery();
    const bool opened = OpenSql(query, sql, false, params);
    if (failed)
        *failed = !opened;
    if (opened)
        for (query->First(); !query->Eof(); query->Next()) {
            QHash<QString, QString> row;
            for (const QString &name : fields)
                row.insert(name, Field(query, name));
            rows.append(row);
        }
    FreeQuery(query);
    return rows;
}

const QString CountyOfCitySql = QStringLiteral(
    "select a.name as \"N1\", a.nameex as \"N2\", a.code as \"Code\" from COUNTY a right join CITY c on a.Paraid = c.id "
    "right join PROVINCE d on c.Paraid = d.id where (d.NAME like ?) and (c.NAME like ?)");

// The sorting code of the area list for one field's letter kind.
QString MatchAreaRecords(TQELVLETTERID letterId, const QString &province, const QString &city, const QString &area,
                         const QString &cityCode, const QString &townCode)
{
    QString result;
    for (const TAreaRecord &record : AreaList()) {
        // Only records of the field's letter kind are considered.
        if (record.LetterKind != int(letterId))
            continue;
        // A record qualifies in any of five cases: its region text holds the province and its area
        // name holds the area; its code equals cityCode; its region text holds both province and
        // city; its code equals townCode; or its area matches and its code's first two characters
        // equal townCode's.
        const bool townCodeMatches = !Blank(record.Code) && record.Code == townCode;
        const bool matches = (Occurs(province, record.RegionText) && Occurs(area, record.AreaName))
            || (!Blank(record.Code) && record.Code == cityCode)
            || (Occurs(province, record.RegionText) && Occurs(city, record.RegionText)) || townCodeMatches
            || (Occurs(area, record.AreaName) && !townCode.isEmpty() && record.Code.left(2) == townCode.left(2));
        if (!matches)
            continue;
        // The first qualifying record sets the result. A later record replaces it only if it is
        // better: its code equals townCode, or its area matches and its first four code characters
        // equal cityCode's, as with 320508 against 320500. The last better record therefore wins.
        const bool better = (Occurs(area, record.AreaName) && !cityCode.isEmpty() && record.Code.left(4) == cityCode.left(4))
            || townCodeMatches;
        if (Blank(result) || better) {
            // Falls back from the sorting code to the region text and then to the area name, so a
            // record with a blank sorting code still yields text.
            result = record.SortingCode;
            if (Blank(result))
                result = record.RegionText;
            if (Blank(result))
                result = record.AreaName;
        }
    }
    return result;
}

void RecogniseAreaField(TQelvAreaEdit *control, const QString &address, const QStringList &pieces)
{
    // Clears the field first, so it stays blank when nothing is recognised.
    control->setText(QString());
    QString province = FindProvince(address);

    QString prefix = province;
    // The province's SHORTPINYIN, when not blank, replaces the province name as the text prefix
    // for LI_Common fields.
    const auto pinyin = MainRows(QStringLiteral("select SHORTPINYIN from PROVINCE where trim(name) = ?"),
                                 {TrimText(province)}, {QStringLiteral("SHORTPINYIN")});
    if (!pinyin.isEmpty() && !Blank(pinyin.first().value(QStringLiteral("SHORTPINYIN"))))
        prefix = pinyin.first().value(QStringLiteral("SHORTPINYIN"));
    province = Removed(Removed(province, QStringLiteral("省")), QStringLiteral("市"));

    QString city;
    // A municipality has no city level, so city stays empty for it. Otherwise a known province
    // limits FindCity to that province's city names.
    if (!IsMunicipality(province)) {
        if (!Blank(province)) {
            QStringList candidates;
            for (const auto &row : MainRows(QStringLiteral("select c.* from CITY c right join PROVINCE d on c.Paraid = d.id "
                                                           "where d.NAME like ?"),
                                            {Like(province)}, {QStringLiteral("name")}))
                candidates << TrimText(row.value(QStringLiteral("name")));
            city = FindCity(pieces, &candidates);
        } else {
            city = FindCity(pieces);
        }
    }
    // With no province in the text, the province is taken from the first PROVINCE row whose city
    // name contains city.
    if (Blank(province)) {
        const auto rows = MainRows(QStringLiteral("select c.NAME as city, d.NAME as PROVINCE from CITY c right join PROVINCE d "
                                                  "on c.Paraid = d.id where c.NAME like ?"),
                                   {Like(city)}, {QStringLiteral("PROVINCE")});
        province = rows.isEmpty() ? QString() : TrimText(rows.first().value(QStringLiteral("PROVINCE")));
    }

    QString rest = Removed(address, province);
    // A name that is both province and city is kept only as the province, so it is neither removed
    // nor matched twice.
    if (TrimText(province) == TrimText(city))
        city.clear();
    QString cityName, cityCode;
    if (!city.isEmpty()) {
        // When CITY has an exact row, its name replaces the one found and its code becomes
        // cityCode. The name is then removed from rest and prefixed with a dot for the field text.
        const auto rows = MainRows(QStringLiteral("select name, code from CITY where trim(name) = ?"), {TrimText(city)},
                                   {QStringLiteral("name"), QStringLiteral("code")});
        cityName = rows.isEmpty() ? city : rows.first().value(QStringLiteral("name"));
        if (!rows.isEmpty())
            cityCode = rows.first().value(QStringLiteral("code"));
        rest = Removed(rest, cityName);
        if (!Blank(cityName))
            cityName = QStringLiteral(".") + cityName;
    }

    const QStringList countyFields = {QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("Code")};
    QString countyCity, countyCode;
    if (!Blank(province)) {
        bool failed = false;
        // The first row of kind 市 named in the address is taken as a county-level city. A failed
        // query is reported through ShowError with the last SQL error.
        const auto rows = MainRows(CountyOfCitySql, {Like(province), Like(city)}, countyFields, &failed);
        if (failed)
            ShowError(QStringLiteral("数据库错误:") + LastSqlError, true, true);
        for (const auto &row : rows)
            if (TrimText(row.value(QStringLiteral("N2"))) == QStringLiteral("市") && Occurs(row.value(QStringLiteral("N1")), address)) {
                countyCity = row.value(QStringLiteral("N1"));
                countyCode = row.value(QStringLiteral("Code"));
                break;
            }
        rest = Removed(rest, countyCity);
    }

    QString county, countyFull;
    // The district or county search runs only for fields that show the town or have letter kind
    // LI_ZT, and only when no county-level city matched.
    if ((control->ShowTown || control->LetterId == LI_ZT) && Blank(countyCity)) {
        // Districts renamed since the addresses people still write.
        if (province.contains(QStringLiteral("天津")) && rest.contains(QStringLiteral("大港")))
            rest.replace(QStringLiteral("大港"), QStringLiteral("滨海新区"));
        if (city.contains(QStringLiteral("苏州")))
            for (const QString &old : {QStringLiteral("平江"), QStringLiteral("金阊"), QStringLiteral("沧浪")})
                rest.replace(old, QStringLiteral("姑苏"));
        // Among the 区 and 县 rows, the one whose name occurs earliest in rest wins, and ties keep
        // the first in query order. A one-character name gets its kind appended in county, while
        // countyFull always carries the kind.
        qsizetype best = 0;
        for (const auto &row : MainRows(CountyOfCitySql, {Like(province), Like(city)}, countyFields)) {
            const QString kind = TrimText(row.value(QStringLiteral("N2")));
            if (kind != QStringLiteral("区") && kind != QStringLiteral("县"))
                continue;
            const QString name = row.value(QStringLiteral("N1"));
            const qsizetype at = Position(name, rest);
            if (at > 0 && (best == 0 || at < best)) {
                best = at;
                county = name.size() == 1 ? name + kind : name;
                countyFull = name + kind;
                countyCode = row.value(QStringLiteral("Code"));
            }
        }
    }

    // A matched county-level city replaces the dotted city, and a county is appended to it. For
    // example, prefix P, city A and county B give P.A.B.
    if (!Blank(countyCity))
        cityName = QStringLiteral(".") + countyCity;
    if (!Blank(county))
        cityName += QStringLiteral(".") + county;
    if (control->LetterId == LI_Common)
        control->setText(prefix + cityName);

    QString townCode;
    // p is the 1-based position just past the county in the address. Example: countyFull at
    // position 5 with 3 characters gives p = 8, so the tail starts at index 7.
    qsizetype p = 0;
    if (!Blank(countyFull))
        p = Position(countyFull, address) + countyFull.size();
    else if (!Blank(countyCity))
        p = Position(countyCity, address) + countyCity.size();
    if (p > 0) {
        const QString tail = address.mid(p - 1);
        TFireBirdLocalDbQuery *query = NewLocalQuery();
        // The town whose name shares the longest piece with the tail wins, the first of equals;
        // the pieces are looked up in place, as a pasted block may be thousands of characters long.
        qsizetype longest = 0;
        // The county's towns are those whose code starts with countyCode's six characters.
        // townCode keeps the first nine characters of the winning town's code.
        if (LocalOpenSql(query, QStringLiteral("select * from town where trim(substring(code from 1 for 6)) = trim(?)"),
                         {countyCode}))
            for (query->First(); !query->Eof(); query->Next()) {
                const QString name = Field(query, QStringLiteral("name"));
                if (!Occurs(name, tail))
                    continue;
                const qsizetype shared = LongestListedPieceOf(name, tail);
                if (shared > longest) {
                    longest = shared;
                    townCode = Field(query, QStringLiteral("code")).left(9);
                }
            }
        FreeLocalQuery(query);
    }

    // Without a district or county, townCode falls back to cityCode. If that is empty too, the
    // county-level city's code and name stand in. The area name then falls back to city, then
    // province, and a still-blank townCode takes countyCode.
    if (Blank(countyFull))
        townCode = cityCode;
    if (townCode.isEmpty() && countyFull.isEmpty()) {
        townCode = countyCode;
        countyFull = countyCity;
    }
    if (Blank(countyFull))
        countyFull = Blank(city) ? province : city;
    if (Blank(townCode) && !Blank(countyCode))
        townCode = countyCode;

    // Only a non-blank match overwrites the text, so an LI_Common field otherwise keeps its built
    // prefix text.
    const QString result = MatchAreaRecords(control->LetterId, province, city, countyFull, cityCode, townCode);
    if (!Blank(result))
        control->setText(result);
}

} // namespace

void RecogniseAreaOfAddress(const QString &address)
{
    // Does nothing unless destination analysis is on. Each area edit is recognised with the same
    // pieces.
    if (!BoAnalyseDestination)
        return;
    const QStringList pieces = SplitAddressPieces(address);
    for (const QPointer<QWidget> &control : CurrentControlList())
        if (auto *area = qobject_cast<TQelvAreaEdit *>(control.data()))
            RecogniseAreaField(area, address, pieces);
}

void TFrmMain::RecogniseArea(QObject *control)
{
    // Only TPCostomEdit controls are handled; any other control is ignored.
    if (auto *edit = qobject_cast<TPCostomEdit *>(control))
        RecogniseAreaOfAddress(edit->text());
}
