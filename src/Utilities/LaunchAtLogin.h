#pragma once

class LoginItem;

// Starts the program when the user logs in, or stops doing so.
namespace LaunchAtLogin {

// Registers or unregisters the program's login item; false when that failed.
bool setEnabled(bool enabled);

// The same over a given login item.
bool setEnabled(bool enabled, LoginItem& item);

} // namespace LaunchAtLogin
