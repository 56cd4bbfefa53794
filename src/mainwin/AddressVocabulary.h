#pragma once
#include <QString>

class TStringList;

// The built-in vocabulary of address recognition: province, city and county names and surnames,
// each list in its fixed order with its repeats. Both append, so a second call appends again.
void FillRegionTable();   // Province_List, then County_List, then City_List
void FillSurnameTable();  // Name_List

// Whole-string lookup ignoring letter case, through a hash index rebuilt when the list changes.
bool ListHolds(const TStringList &list, const QString &text);
