#pragma once

#include <QString>

#include <optional>

// Where GNOME, KDE Plasma and Xfce keep the path of the desktop picture.
namespace DesktopEnvironmentPicture {

// The first configured picture that exists as a readable regular file,
// asking GNOME (gsettings), KDE (its applet configuration) and Xfce (xfconf)
// in that order.
std::optional<QString> configuredPath();

// The file of a gsettings string value such as 'file:///usr/share/a.jpg'.
std::optional<QString> pathFromGsettingsValue(const QString& value);
// The Image= of the first wallpaper group in a Plasma applets configuration.
std::optional<QString> pathFromPlasmaConfiguration(const QString& text);

} // namespace DesktopEnvironmentPicture
