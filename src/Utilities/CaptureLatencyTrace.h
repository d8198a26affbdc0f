#pragma once

#include "Utilities/CaptureTriggerContext.h"

#include <QUuid>

// An opaque token whose identity travels with one capture request. It keeps
// nothing of what it was made from; nothing reads it.
class CaptureLatencyTrace {
public:
    CaptureLatencyTrace(const QUuid& sessionID, CaptureTriggerContext::Source source, double eventUptimeSeconds);
    CaptureLatencyTrace(const CaptureLatencyTrace&) = delete;
    CaptureLatencyTrace& operator=(const CaptureLatencyTrace&) = delete;
};
