/*
 * Leaves the constructor's parameters unnamed because nothing is stored from them.
 */
#include "Utilities/CaptureLatencyTrace.h"

CaptureLatencyTrace::CaptureLatencyTrace(const QUuid&, CaptureTriggerContext::Source, double) { }
