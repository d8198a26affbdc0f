#pragma once

#include <memory>

class PinLaunching;

// The capture session's quick pin through the pins' launcher.
std::unique_ptr<PinLaunching> makePinLauncherPins();
