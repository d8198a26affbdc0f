#pragma once

#include <QString>

// Whether the X server of $DISPLAY answers, asked before any window system
// is started so that a program without a display can say so itself.
// Defined by the X11 platform library.
namespace DisplayConnection {

// Nothing when the server answers; otherwise one line saying why not.
QString problem();

// For a program that shows windows: when the server answers, makes Qt use it
// (an inherited QT_QPA_PLATFORM=offscreen would run the program invisibly)
// and returns nothing; otherwise returns the line saying why not.
QString useForWindows();

} // namespace DisplayConnection
