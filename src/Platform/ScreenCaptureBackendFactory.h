#pragma once

#include <memory>

class ScreenCaptureBackend;

// The capture backend of the X server of $DISPLAY; without an X server, a
// backend whose every call fails through the normal error path. Defined by
// the X11 platform library, which the executables link; the program's
// platform factory (src/App) decides when it runs.
namespace ScreenCaptureBackendFactory {

// A program that grabs again and again keeps shared memory for its grabs; a
// command that grabs once and ends does without: a fresh segment costs the
// X server a page fault for every 4 KiB it fills.
enum class Grabs { repeated, once };

std::shared_ptr<ScreenCaptureBackend> make(Grabs grabs = Grabs::repeated);

} // namespace ScreenCaptureBackendFactory
