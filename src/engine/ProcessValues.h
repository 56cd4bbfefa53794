#pragma once
#include <QString>
#include <functional>

class QObject;

// Process-wide values that the settings centre and the main window set and the engine and the
// controls read (user-interface thread only).

// Print with the template's paper length fed automatically (Config row 7). False at start.
extern bool AutoPaperFeed;
// The countdown of automatic printing in milliseconds (print setting 5). 0 at start.
extern int AutoPrintWaitMs;
// The names the records subsystem uses for the same two values.
inline bool &BoAutoPaperFeed = AutoPaperFeed;
inline int &AutoPrintInterval = AutoPrintWaitMs;
// True except while the main window walks its bound rows in bulk; the QR and image controls pause
// after each bound-value update while it is True.
extern bool BoundValuePause;
// Where the image control hands its diagnostic texts; does nothing until the main window sets it.
extern std::function<void(const QString &)> ImageMessageSink;
// Calls ImageMessageSink when it is set.
void SendImageMessage(const QString &text);

// The main window's print-offset fields and handlers that the offset dialog copies in and out
// and calls. The main window installs itself; nullptr while there is none.
class IMainWindowOffsets {
public:
    virtual bool OffSetRd1Checked() const = 0;      // offsets in printer pixels
    virtual void SetOffSetRd1Checked(bool value) = 0;
    virtual bool OffSetRd2Checked() const = 0;      // offsets in millimetres
    virtual void SetOffSetRd2Checked(bool value) = 0;
    virtual int XEdit3Value() const = 0;            // horizontal offset
    virtual void SetXEdit3Value(int value) = 0;
    virtual int XEdit4Value() const = 0;            // vertical offset
    virtual void SetXEdit4Value(int value) = 0;
    virtual void cySpeedButton3Click(QObject *sender) = 0;   // "保存设置"
    virtual void cySpeedButton6Click(QObject *sender) = 0;   // "换算"
protected:
    ~IMainWindowOffsets() = default;
};
IMainWindowOffsets *MainWindowOffsets();
void SetMainWindowOffsets(IMainWindowOffsets *offsets);
