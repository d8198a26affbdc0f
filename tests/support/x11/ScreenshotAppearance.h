#pragma once

#include <QPalette>

namespace TestSupport {

// Fusion's own palette, or a dark one over it, for screenshots in both appearances.
QPalette screenshotPalette(bool dark);

} // namespace TestSupport
