#pragma once

#include "Platform/CancellationToken.h"
#include "Utilities/PointImage.h"

#include <QSizeF>

#include <functional>
#include <optional>

// Loads one window's own image: a window identifier and its size in points.
// Blocks its (background) thread, may run concurrently with other loads, and
// throws on failure; the token asks it to stop.
using WindowImageLoader
    = std::function<std::optional<PointImage>(quint32 windowID, const QSizeF& pointSize, const CancellationToken&)>;
