#pragma once

#include <QString>

// An input device: its identifier in the audio system now, the stable unique
// name that settings store, and the name shown to the user.
struct AudioInputDevice {
    quint32 id = 0;
    QString uid;
    QString name;
};
