#pragma once

#include "Utilities/PointImage.h"

#include <optional>

// The grabs of one scrolling capture's area.
class ScrollGrabSource {
public:
    virtual ~ScrollGrabSource() = default;
    // One grab within the limit; none on failure, on time-out and after end().
    virtual std::optional<PointImage> grab(double timeoutSeconds) = 0;
    // Every later grab fails.
    virtual void end() = 0;
};
