/*
 * Turns a pasted free-text recipient block into values for the fields of the loaded page.
 * ParseAddressText first normalises the text and splits it into pieces. It then derives the
 * province, city, county and town, taking city and county from the COUNTY, CITY and PROVINCE
 * tables. Next it walks the current control list and writes a value into each field according to
 * that field's database store flag. Pieces that no field took are appended to every street-address
 * field. RecogniseClipboardAddress runs this on the clipboard text behind a wait window, and the
 * TFrmMain members forward to these free functions.
 */
#include "MainAddress.h"
#include "XStandard.h"

#include "AddressArea.h"
#include "AddressSplitter.h"
#include "AddressVocabulary.h"
#include "DesignedControls.h"
#include "FireBirdDb.h"
#include "FirebirdLocalDb.h"
#include "Main.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "PEdit.h"
#include "PZipCodeEdit.h"
#include "PrintControls.h"
#include "ProgramOptions.h"
#include "QELVControlComm.h"
#include "StringList.h"
#include "TextFunctions.h"
#include "TemplateXml.h"
#include "WaitFrmUtils.h"
#include "WenkSqlCombobox.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Lists the counties of every city in the province matched by the one LIKE parameter. N1 is the
// name and N2 is the kind, which is compared with 市, 县 and 区. The right joins keep city and
// province rows that have no county, so N1 and N2 can be null.
const QString CountySql = QStringLiteral(
    "select a.name as \"N1\", a.nameex as \"N2\" from COUNTY a right join CITY c on a.Paraid = c.id "
    "right join PROVINCE d on c.Paraid = d.id where d.NAME like ?");
const QString CountyOfCitySql = QStringLiteral(
    "select a.name as \"N1\", a.nameex as \"N2\", a.code as \"Code\" from COUNTY a right join CITY c on a.Paraid = c.id "
    "right join PROVINCE d on c.Paraid = d.id where (d.NAME like ?) and (c.NAME like ?)");

// Wraps text in % wildcards for a LIKE parameter, so the pattern matches any name containing the
// text. An empty text gives "%%".
QString Like(const QString &text)
{
    return QStringLiteral("%") + text + QStringLiteral("%");
}

// "A occurs in B": an empty A occurs nowhere.
bool Occurs(const QString &part, const QString &text)
{
    return !part.isEmpty() && text.contains(part);
}

// Returns text with every occurrence of part removed. An empty part leaves the text unchanged.
QString Removed(QString text, const QString &part)
{
    if (!part.isEmpty())
        text.remove(part);
    return text;
}

// Reads the named column as a string. A column the query lacks reads as empty, so Code is always
// blank for rows of CountySql.
QString FieldText(TDataSet *query, const QString &name)
{
    TField *field = query->FindField(name);
    return field ? field->AsString() : QString();
}

// One county row: Name comes from N1, Kind is N2 trimmed, and Code comes from the Code column.
struct TCountyRow {
    QString Name, Kind, Code;
};

// Rows of a county query in the order returned; none when it fails.
QList<TCountyRow> CountyRows(const QString &sql, const TSqlParams &params, bool *failed = nullptr)
{
    QList<TCountyRow> rows;
    TFireBirdQuery *query = NewQuery();
    const bool opened = OpenSql(query, sql, false, params);
    if (failed)
        *failed = !opened;
    if (opened)
        for (query->First(); !query->Eof(); query->Next())
            rows.append({FieldText(query, QStringLiteral("N1")), TrimText(FieldText(query, QStringLiteral("N2"))),
                         FieldText(query, QStringLiteral("Code"))});
    // The query is freed whether or not it opened, after the rows have been copied out.
    FreeQuery(query);
    return rows;
}

// The field of the page that stores under this flag, with the value writer of its design object.
struct TStoreField {
    // Flag 0 with a null RunData means the control stores nothing. StoreFieldOf rejects flags 0
    // and -1, so a returned entry with a RunData always carries another flag.
    int Flag = 0;
    IQELVRunData *RunData = nullptr;
};

// Returns an empty entry unless three things hold: the control is an element, its design object
// offers both the store and run-data interfaces, and the object reports a usable flag. Callers
// test RunData alone.
TStoreField StoreFieldOf(QWidget *control)
{
    if (!Supports<IQELVElment>(AsInterface(control)))
        return {};
    QObject *design = DesignInstanceOf(control);
    auto *store = Supports<IQELVDBStore>(AsInterface(design));
    auto *runData = Supports<IQELVRunData>(AsInterface(design));
    if (!store || !runData)
        return {};
    const int flag = store->GetDbStoreFlag();
    if (flag == 0 || flag == -1)
        return {};
    return {flag, runData};
}

// Builds the warning text, with the city names joined by commas inside brackets and CRLF line
// breaks.
QString CityNamesWarning(const QStringList &names)
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("地址可能有错误:") + crlf + crlf + QStringLiteral("地址中包含2个以上\"市\" ") + crlf + QStringLiteral("[")
        + names.join(QLatin1Char(',')) + QStringLiteral("]") + crlf + crlf + crlf + QStringLiteral("请您检测地址是否正确...");
}

} // namespace

void ParseAddressText(const QString &text, const QString &memoText)
{
    // Before splitting, the code adds a space after each 号 and maps the full-width digits U+FF10
    // to U+FF19 to ASCII; for example, U+FF13 becomes '3'. It also puts a space before each
    // full-width or ASCII comma.
    QString source = TrimText(text).isEmpty() ? memoText : text;
    source.replace(QStringLiteral("号"), QStringLiteral("号 "), Qt::CaseInsensitive);
    for (char16_t digit = 0; digit < 10; ++digit)
        source.replace(QChar(char16_t(0xFF10 + digit)), QChar(char16_t(u'0' + digit)));
    source.replace(QStringLiteral("\uFF0C"), QStringLiteral(" ,"));
    source.replace(QStringLiteral(","), QStringLiteral(" ,"));

    const QStringList pieces = SplitAddressPieces(source);
    // Strips 省 and 市 from the province found in the whole source, so the short name can serve both
    // as a LIKE pattern and as text to remove.
    const QString province = Removed(Removed(FindProvince(source), QStringLiteral("省")), QStringLiteral("市"));
    const QString town = FindTown(source);

    // One-character entries (封, 化) occur in ordinary street names, so they raise no warning.
    QStringList cities;
    // Collects the distinct city-list entries that occur in any piece. If more than one is found,
    // the user only sees a warning and the parse goes on.
    for (const QString &entry : City_List().Items()) {
        if (entry.size() < 2 || cities.contains(entry))
            continue;
        for (const QString &piece : pieces)
            if (piece.contains(entry)) {
                cities << entry;
                break;
            }
    }
    if (cities.size() > 1)
        MessageSink()->MessageBox(CityNamesWarning(cities), QStringLiteral("提示"), MB_ICONWARNING);

    // Removes the province from the text so that its name cannot match a city or county. In query
    // order, the first row of kind 市 whose name occurs in the rest gives the city, and the first
    // row of kind 县 or 区 gives the county.
    const QString rest = Removed(source, province);
    QString city, county;
    for (const TCountyRow &row : CountyRows(CountySql, {Like(province)})) {
        if (city.isEmpty() && row.Kind == QStringLiteral("市") && Occurs(row.Name, rest))
            city = row.Name;
        if (county.isEmpty() && (row.Kind == QStringLiteral("县") || row.Kind == QStringLiteral("区")) && Occurs(row.Name, rest))
            county = row.Name;
    }
    // Falls back to the vocabulary's city finder over the pieces when no county-level 市 matched.
    if (TrimText(city).isEmpty())
        city = FindCity(pieces);

    // placed gathers every value written to a field, for the leftover check below. recipientName
    // is set by flag 2, so FindAddressText receives it only when the recipient field comes earlier
    // in the control list.
    QStringList placed;
    QString recipientName, address;
    QList<IQELVRunData *> addressFields;
    for (const QPointer<QWidget> &control : CurrentControlList()) {
        if (!control)
            break;
        // A zip edit marked AsAddrPaser takes the zip code found in the pieces, whatever its store
        // flag.
        if (auto *zip = qobject_cast<TQELVZipCodeEdit *>(control.data()); zip && zip->AsAddrPaser) {
            const QString value = TrimText(FindZipCode(pieces));
            zip->SetZipCodeStr(value);
            placed << value;
            continue;
        }
        const TStoreField field = StoreFieldOf(control);
        if (!field.RunData)
            continue;
        QString value;
        // The store flag chooses the finder: 3 and 34 both take the city, 33 the province, 35 the
        // county. Flag 79 writes the trimmed town directly without adding it to placed. Unlisted
        // flags leave the field untouched.
        switch (field.Flag) {
        case 1: value = FindCompany(pieces); break;
        case 2:
            value = FindRecipientName(pieces);
            recipientName = TrimText(value);
            break;
        case 3:
        case 34: value = city; break;
        case 4:
            address = TrimText(FindAddressText(pieces, recipientName));
            value = address;
            // When no street address is found, the field shows the company text instead, and that
            // text still counts as placed.
            if (address.isEmpty()) {
                value = FindCompany(pieces);
                placed << address;
            }
            // Every address field is remembered so that the leftover text can be written into each
            // of them.
            addressFields << field.RunData;
            break;
        case 5: value = AreaCodeOfLandline(pieces); break;
        case 6: value = FindLandline(pieces); break;
        case 7: value = FindMobile(pieces); break;
        case 14: value = JoinPhones(pieces); break;
        case 33: value = province; break;
        case 35: value = county; break;
        case 79: field.RunData->SetRunValue(TrimText(town)); continue;
        default: continue;
        }
        value = TrimText(value);
        placed << value;
        field.RunData->SetRunValue(value);
    }

    // What no field took goes after the street address, so nothing pasted is lost.
    QString leftover;
    // Pieces are compared with punctuation stripped. A piece becomes leftover unless it is all
    // separators, occurs in the stripped address, or occurs in any placed value. Example: if
    // pieces A, B and C remain and only A and B were placed, leftover is "  C".
    const QString strippedAddress = StripPunctuation(address);
    for (const QString &piece : pieces) {
        const QString s = StripPunctuation(piece);
        // A piece of separators only (a lone comma) is no leftover.
        if (s.isEmpty() || AllCharsIn(s, AddressSeparatorChars) || Occurs(s, strippedAddress))
            continue;
        bool taken = false;
        for (const QString &value : placed)
            taken = taken || Occurs(s, value);
        if (!taken)
            leftover += QStringLiteral("  ") + s;
    }
    // Each leftover piece is prefixed with two spaces and appended to the address, and the result
    // overwrites every address field. With no leftover, the fields keep what the switch wrote.
    if (!TrimText(leftover).isEmpty())
        for (IQELVRunData *field : addressFields)
            field->SetRunValue(address + leftover);
}

QString RecogniseClipboardAddress()
{
    // The wait window covers the whole parse. A blank clipboard hides it before the warning box,
    // returns the text, and skips the parse.
    ShowWaitWindow(QStringLiteral("正在解析地址"));
    const QString text = QGuiApplication::clipboard()->text();
    if (TrimText(text).isEmpty()) {
        HideWaitWindow();
        MessageSink()->MessageBox(QStringLiteral("请将地址拷贝到粘贴板！"), QStringLiteral("提示"), MB_ICONWARNING);
        return text;
    }
    try {
        // Passing an empty text with the clipboard as memoText makes ParseAddressText take the
        // memo branch.
        ParseAddressText(QString(), text);
    } catch (...) {
    }
    HideWaitWindow();
    return text;
}

// The main window's address members: the vocabulary, the area file and recognition. The
// vocabulary's lists are filled where recognition first asks for them, not while the window starts.
void TFrmMain::FillRegionTable()
{
    // The :: picks the free function. Unqualified, the name would resolve to this member, which
    // the capture-less lambda cannot call.
    FillAddressListsOnFirstUse([] { ::FillRegionTable(); });
}

void TFrmMain::FillSurnameTable()
{
    FillAddressListsOnFirstUse([] { ::FillSurnameTable(); });
}

void TFrmMain::LoadAreaFile(const QString &fileName)
{
    ::LoadAreaFile(fileName);
}

// A missing AddMemo gives an empty fallback text.
void TFrmMain::ParseAddressText(const QString &text)
{
    ::ParseAddressText(text, AddMemo ? AddMemo->toPlainText() : QString());
}
