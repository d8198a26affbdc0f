#pragma once

#include <QPoint>

#include <memory>

// Input made up by the program itself: the automatic scroller's wheel clicks.
// Safe to call from any thread.
class SyntheticInput {
public:
    virtual ~SyntheticInput() = default;

    // Moves the pointer to a point of the root window (pixels) and turns the
    // vertical wheel by whole clicks there: positive towards the end of the
    // content. False when the input could not be sent.
    virtual bool scrollWheel(QPoint rootPixel, int clicks) = 0;
};

// Wheel clicks through the X server of $DISPLAY; without one, input that
// always fails. Defined by the X11 platform library.
namespace SyntheticInputFactory {
std::unique_ptr<SyntheticInput> make();
} // namespace SyntheticInputFactory
