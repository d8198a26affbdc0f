/*
 * Ends the process on a misuse, after printing what went wrong to stderr; the wrong-thread case
 * only builds the text and passes it on.
 */
#include "Platform/UsageChecks.h"

#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace UsageChecks {

bool enabled()
{
    // Defined for this file only, by CMake.
    return VISTEL_USAGE_CHECKS != 0;
}

void failOffThread(const char* method, const std::string& expected)
{
    // Empty quotes in the message mean that the thread has no object name.
    const std::string thread = QThread::currentThread()->objectName().toStdString();
    fail(std::string(method) + " must run on " + expected + ", not on thread \"" + thread + "\"");
}

void fail(const std::string& message)
{
    std::fprintf(stderr, "usage check: %s\n", message.c_str());
    std::abort();
}

} // namespace UsageChecks
