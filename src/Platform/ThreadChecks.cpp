/*
 * Turns a call made on the wrong thread into a message on stderr that names the method, the
 * expected place and the current thread, then aborts the process.
 */
#include "Platform/ThreadChecks.h"

#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace ThreadChecks {

bool enabled()
{
    // Defined for this file only, by CMake.
    return VISTEL_THREAD_CHECKS != 0;
}

void failOffThread(const char* method, const std::string& expected)
{
    const std::string thread = QThread::currentThread()->objectName().toStdString();
    fail(std::string(method) + " must run on " + expected + ", not on thread \"" + thread + "\"");
}

void fail(const std::string& message)
{
    std::fprintf(stderr, "thread check: %s\n", message.c_str());
    std::abort();
}

} // namespace ThreadChecks
