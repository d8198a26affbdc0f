/*
 * Builds trigger contexts, each with a newly allocated trace made from a random UUID; makeNow()
 * only adds the clock reading.
 */
#include "Utilities/CaptureTriggerContext.h"

#include "Utilities/CaptureLatencyTrace.h"

#include <ctime>

CaptureTriggerContext CaptureTriggerContext::make(Source source, double eventUptimeSeconds)
{
    return { std::make_shared<const CaptureLatencyTrace>(QUuid::createUuid(), source, eventUptimeSeconds) };
}

CaptureTriggerContext CaptureTriggerContext::makeNow(Source source)
{
    return make(source, currentUptimeSeconds());
}

double CaptureTriggerContext::currentUptimeSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 12 s and 500,000,000 ns give 12.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
