#pragma once

#include "Settings/SettingsServices.h"

class LoginItem;

// The settings window's services in the running program: the desktop's
// probes, sound inputs, file manager, hot keys and history.
namespace AppSettingsServices {

SettingsServices make(LoginItem* loginItem);

} // namespace AppSettingsServices
