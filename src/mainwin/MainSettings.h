#pragma once

// The main window's settings load at start-up: program options from PP_CONFIG and the
// in-program schema steps, run once per start. Owned by TFrmMain.
class TMainSettings {
public:
    // Reads the options and, when a marker asks for it, runs the schema steps.
    void LoadSettings();
    // The schema steps; true when every live step succeeded.
    bool UpgradeSchema();
    bool SettingsLoaded = false;
};
