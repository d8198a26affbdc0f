#pragma once

#include <memory>

class CaptureLatencyTrace;

// What a capture trigger hands along into the one capture session it starts.
struct CaptureTriggerContext {
    enum class Source { screenshotHotKey, doubleTapCommand, statusMenu, programmatic };

    std::shared_ptr<const CaptureLatencyTrace> trace;

    // A context with a fresh trace for a trigger that happened at the given
    // system uptime.
    static CaptureTriggerContext make(Source source, double eventUptimeSeconds);
    // The same, timed now.
    static CaptureTriggerContext makeNow(Source source);
    // Seconds since the system started (the clock of input events).
    static double currentUptimeSeconds();
};
