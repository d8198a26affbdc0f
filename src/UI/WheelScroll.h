#pragma once

class QWheelEvent;

namespace WheelScroll {

// How far a wheel or trackpad event scrolls a strip that moves along one axis
// (points, positive towards its end): a plain vertical wheel scrolls a
// sideways strip too. A notch of a wheel moves the given points.
double stripDelta(const QWheelEvent* event, double pointsPerNotch);

} // namespace WheelScroll
