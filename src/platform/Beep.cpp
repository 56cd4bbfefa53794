/*
 * Routes the warning beep through one replaceable hook, and falls back to the application beep
 * when none is set.
 */
#include "Beep.h"

#include <QApplication>

namespace {
std::function<void()> &BeepHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void WarningBeep()
{
    if (BeepHook())
        BeepHook()();
    else
        QApplication::beep();
}

void SetBeepHook(std::function<void()> hook)
{
    BeepHook() = std::move(hook);
}
