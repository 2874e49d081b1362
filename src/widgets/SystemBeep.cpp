#include "SystemBeep.h"

#include <QApplication>

namespace {
// A function-local static is built on first use, so it is ready even when called during static
// initialisation.
std::function<void()>& BeepHandler()
{
    static std::function<void()> handler;
    return handler;
}
}  // namespace

void SystemBeep()
{
    if (BeepHandler())
        BeepHandler()();
    else
        QApplication::beep();
}

std::function<void()> SetBeepHandler(std::function<void()> handler)
{
    std::function<void()> previous = std::move(BeepHandler());
    BeepHandler() = std::move(handler);
    return previous;
}
