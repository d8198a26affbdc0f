#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

namespace TestSupport {

// A program of the desktop on the private Xvfb (window manager, compositor,
// terminal), stopped with the object.
class DesktopProcess {
public:
    DesktopProcess(const QString& program, const QStringList& arguments);
    ~DesktopProcess();
    DesktopProcess(const DesktopProcess&) = delete;
    DesktopProcess& operator=(const DesktopProcess&) = delete;

    bool isRunning() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

// Whether a compositing manager owns _NET_WM_CM_S0.
bool compositingManagerRunning(xcb_connection_t* connection);
// Whether a window manager owns WM_S0 (it then redirects the root's children).
bool windowManagerRunning(xcb_connection_t* connection);

} // namespace TestSupport
