#pragma once
#include <QString>
#include <QStringList>

// Pure text functions that cut a pasted recipient block into pieces and pick out name, phones,
// province, city, town, street address, company and zip code. They read the four vocabulary lists
// (Province_List, City_List, County_List, Name_List) and keep no state.

// Removes leading and trailing characters up to U+0020 only (U+3000 stays).
QString TrimText(const QString &text);

QStringList SplitAddressPieces(const QString &text);
QStringList AllSubstrings(const QString &text);
// The length of the longest piece of name that AllSubstrings(text) holds, 0 for none; it costs
// about the text's length for each piece of the (short) name.
qsizetype LongestListedPieceOf(const QString &name, const QString &text);
QString FindPieceContaining(const QStringList &pieces, const QString &marker, bool stopAtFirst);
QString FindCompany(const QStringList &pieces);
QString FindMobile(const QStringList &pieces);
QString FindLandline(const QStringList &pieces);
QString AreaCodeOfLandline(const QStringList &pieces);
QString JoinPhones(const QStringList &pieces);
QString FindZipCode(const QStringList &pieces);
QString FindProvince(const QString &text);
// With no candidates the city names of City_List are the candidates.
QString FindCity(const QStringList &pieces, const QStringList *candidates = nullptr);
QString FindTown(const QString &text);
QString FindAddressText(const QStringList &pieces, const QString &name);
QString FindRecipientName(const QStringList &pieces);
bool ContainsProvince(const QString &text);
bool IsCityName(const QString &text);
bool HasPlaceMark(const QString &text);
bool IsMunicipality(const QString &text);
QString KeepCharsIn(const QString &text, const QString &set);
int CountDigits(const QString &text);
QString StripPunctuation(const QString &text);

// Character sets of the splitter.
extern const QString AddressSeparatorChars;
extern const QString PhoneChars;
