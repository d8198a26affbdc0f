/*
 * Opens a trial connection to the X server, drops it at once and returns a message for the user if
 * that failed; an empty string means success. The second function runs this test before it touches
 * Qt's platform variable, which Qt reads when the application object is created.
 */
#include "Platform/DisplayConnection.h"

#include <xcb/xcb.h>

#include <memory>

namespace DisplayConnection {

QString problem()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        return QStringLiteral("no X display: DISPLAY is not set (vistel needs an X11 or XWayland session)");
    }
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display.constData(), nullptr), &xcb_disconnect);
    // xcb_connect reports failure through a connection object in an error state, so a null check
    // alone would not notice it.
    if (!connection || xcb_connection_has_error(connection.get())) {
        return QStringLiteral("cannot open the X display %1").arg(QString::fromLocal8Bit(display));
    }
    return {};
}

QString useForWindows()
{
    if (QString why = problem(); !why.isEmpty()) {
        return why;
    }
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("xcb"))) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    return {};
}

} // namespace DisplayConnection
