#pragma once

#include <string>

// Checks of how code is used (methods bound to one thread, services
// installed once): on in test and sanitizer builds (chosen in CMake), off in
// release builds.
namespace UsageChecks {

bool enabled();

// Ends the process: `method` ran off `expected` (a thread or a queue label).
[[noreturn]] void failOffThread(const char* method, const std::string& expected);

// Ends the process with a misuse described in the message.
[[noreturn]] void fail(const std::string& message);

} // namespace UsageChecks
