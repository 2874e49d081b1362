#pragma once
// The system's default beep, replaceable so that tests can hear it without a speaker.
#include <functional>

// Sounds the beep, or calls the handler installed instead.
void SystemBeep();

// Installs a handler that stands in for the beep; an empty one restores the real beep.
// Returns the previous handler.
std::function<void()> SetBeepHandler(std::function<void()> handler);
