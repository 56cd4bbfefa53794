/*
 * Holds the process-wide settings values and the installed main-window offsets pointer.
 * SendImageMessage forwards text to the sink only once one is installed.
 */
#include "ProcessValues.h"

bool AutoPaperFeed = false;
int AutoPrintWaitMs = 0;
bool BoundValuePause = true;
std::function<void(const QString &)> ImageMessageSink;

void SendImageMessage(const QString &text)
{
    if (ImageMessageSink)
        ImageMessageSink(text);
}

namespace {
IMainWindowOffsets *TheMainWindowOffsets = nullptr;
}

IMainWindowOffsets *MainWindowOffsets()
{
    return TheMainWindowOffsets;
}

void SetMainWindowOffsets(IMainWindowOffsets *offsets)
{
    TheMainWindowOffsets = offsets;
}
