#pragma once

#include <QString>

namespace TestSupport {

// The gtest filter that runs the current test's suite again in a child.
QString currentSuiteFilter();

// Whether this process is the re-run inside the private keyring session.
bool insideKeyringSession();
// Runs the current test's suite again inside a private session bus whose
// Secret Service is a gnome-keyring with an unlocked login keyring in a
// temporary home, and expects it to pass; skips when that cannot start here.
void rerunInsideKeyringSession();

} // namespace TestSupport
