#pragma once

#include "Platform/InstallSwap.h"

#include <QString>

// What the user is told when an update of the install was cut short and
// could not be finished or undone: the program then does not start, so that
// it never runs partly old and partly new.
namespace InterruptedUpdateNotice {

QString title();
QString body(const QString& prefix, InstallSwap::Recovery outcome);

// Says it on standard error and, when a display answers, in an alert that
// waits for the user. The result is the exit code.
int tell(int argc, char** argv, const QString& prefix, InstallSwap::Recovery outcome);

} // namespace InterruptedUpdateNotice
