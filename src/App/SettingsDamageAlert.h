#pragma once

#include "Platform/UserDefaults.h"

#include <QString>

// Tells the user, once each time it is found, that the settings file or one
// of its entries cannot be read: where, why, and what the program does about
// it. At most one such alert is on screen; later damage updates it.
namespace SettingsDamageAlert {

QString body(const UserDefaults::Damage& damage);

// Has every damage the database finds shown in an alert on the main thread;
// damage found before is shown at once. The alerts go with `context`.
void watch(UserDefaults& defaults, QObject* context);

} // namespace SettingsDamageAlert
