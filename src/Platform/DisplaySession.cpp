/*
 * Classifies the session from environment variables alone, without contacting a server; current()
 * applies the same rule to the process's own environment.
 */
#include "Platform/DisplaySession.h"

namespace DisplaySession {

Kind kind(const QProcessEnvironment& environment)
{
    // A variable that is set but empty counts as unset.
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        || environment.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QLatin1String("wayland"), Qt::CaseInsensitive)
            == 0;
    if (x11) {
        return wayland ? Kind::xwayland : Kind::x11;
    }
    return wayland ? Kind::waylandOnly : Kind::none;
}

Kind current()
{
    return kind(QProcessEnvironment::systemEnvironment());
}

} // namespace DisplaySession
