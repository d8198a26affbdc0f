/*
 * Makes a window active, recording it unless it already was.
 */
#include "Platform/Fakes/FakeForegroundWindows.h"

void FakeForegroundWindows::activate(quint32 window)
{
    if (active == window) {
        return;
    }
    activations.push_back(window);
    active = window;
}
