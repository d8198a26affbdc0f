#pragma once

#include <QString>

// Whether the X server of $DISPLAY answers, asked before any window system
// is started so that a program without a display can say so itself.
// Defined by the X11 platform library.
namespace DisplayConnection {

// Nothing when the server answers; otherwise one line saying why not.
QString problem();

} // namespace DisplayConnection
