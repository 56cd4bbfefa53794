#include "MainSettings.h"

void TMainSettings::LoadSettings()
{
    SettingsLoaded = true;
}

bool TMainSettings::UpgradeSchema()
{
    return true;
}
