#pragma once

#include "Launcher/PlatformChoice.h"

// Runs the tray program until it quits; returns the process exit code. The
// composition root: builds the platform services once and hands them to the
// areas.
int runApplication(int argc, char** argv, PlatformChoice::Implementations implementations);
