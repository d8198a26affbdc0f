#pragma once

#include <QFile>
#include <QString>

namespace TestSupport {

// A local X display name (":N") that no server listens on: a connection to it
// fails at once. Empty when every candidate is taken.
inline QString unusedLocalDisplay()
{
    for (int display = 4900; display < 5000; ++display) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))) {
            return QStringLiteral(":%1").arg(display);
        }
    }
    return {};
}

} // namespace TestSupport
