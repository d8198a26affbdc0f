#pragma once

#include <QIcon>

// The tray icon: the monochrome "MenuBarIcon" drawing in the text colour of
// the current appearance, 20 x 20 points; a theme camera icon when the
// drawing is missing.
namespace StatusBarIcon {

QIcon make();

} // namespace StatusBarIcon
