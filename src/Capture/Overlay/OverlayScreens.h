#pragma once

#include "Capture/Screen/ScreenSnapshotTarget.h"

#include <QRectF>

#include <functional>
#include <optional>
#include <vector>

class QScreen;

// The screens a capture works over, in Qt's order (the first is the primary).
namespace OverlayScreens {

using DisplayIDOf = std::function<std::optional<quint32>(const QScreen*)>;

// A screen's bounds in global display coordinates (points, origin at the
// primary display's top left).
QRectF displayBounds(const QScreen* screen);
std::optional<QRectF> displayBounds(quint32 displayID, const DisplayIDOf& displayIDOf);
// One target per screen with a display identifier.
std::vector<ScreenSnapshotTarget> snapshotTargets(const DisplayIDOf& displayIDOf);
// The first screen whose frame holds the pointer, edges included when asked.
enum class Edges { halfOpen, inclusive };
QScreen* screenUnderPointer(Edges edges = Edges::halfOpen);

} // namespace OverlayScreens
