#pragma once
#include <functional>

// The warning beep of refused keys. One hook for the whole program, so tests can count beeps.
void WarningBeep();
// nullptr restores the default (QApplication::beep()).
void SetBeepHook(std::function<void()> hook);
