#pragma once

#include <QStringList>

// Input through XTest, as a user at the desktop gives it: runs xdotool and
// fails the test when it fails.
void xdotool(const QStringList& arguments);

// The ids of the mapped windows whose title matches the regular expression.
QStringList visibleWindowsNamed(const QString& pattern);
