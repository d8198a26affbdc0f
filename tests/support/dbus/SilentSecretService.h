#pragma once

namespace TestSupport {

// Whether this process is the re-run beside a Secret Service that never answers.
bool insideSilentSecretService();
// Runs the current test's suite again on a private session bus where
// org.freedesktop.secrets takes every call and answers none, and expects it
// to pass; skips when no bus can start here.
void rerunWithSilentSecretService();

} // namespace TestSupport
