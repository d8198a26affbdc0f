#pragma once

#include <QColor>

#include <functional>
#include <optional>

// One sampling of a pixel colour anywhere on the screens: a colour, or
// nothing when the user gives up (Escape, a right click).
class ColorSampling {
public:
    using Completion = std::function<void(std::optional<QColor>)>;

    virtual ~ColorSampling() = default;
    // Shows the sampler; the completion is called once, on the main thread.
    virtual void show(Completion completion) = 0;
    // Closes the sampler at once, without a key press; the completion is not
    // called any more.
    virtual void close() = 0;
};
