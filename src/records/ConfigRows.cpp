#include "ConfigRows.h"

#include "FireBirdDb.h"

// Filled in with the settings rows; until then every lookup gives its default.
TFireBirdQuery *ConfigQuery() { return nullptr; }
void ReloadConfig() {}
QString ReadConfigText(TFireBirdQuery *, int, const QString &defaultText) { return defaultText; }
int ReadConfigInt(TFireBirdQuery *, int, int defaultValue) { return defaultValue; }
bool WriteConfigInt(int, int) { return false; }
bool WriteConfigText(int, const QString &) { return false; }
void FreeConfigQuery() {}
