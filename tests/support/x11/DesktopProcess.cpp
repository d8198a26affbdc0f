/*
 * Runs a desktop program for as long as an object lives, and asks the X server who owns a
 * selection to tell whether a window manager or compositor has taken up its role.
 */
#include "support/x11/DesktopProcess.h"

#include "support/x11/X11TestServer.h"

namespace TestSupport {

DesktopProcess::DesktopProcess(const QString& program, const QStringList& arguments)
{
    process_.setProgram(program);
    process_.setArguments(arguments);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
}

DesktopProcess::~DesktopProcess()
{
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

namespace {

bool selectionOwned(xcb_connection_t* c, const QByteArray& name)
{
    // The 0 creates a missing atom, so a name nobody claimed yet simply has no owner.
    XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    if (!atom) {
        return false;
    }
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE;
}

} // namespace

bool compositingManagerRunning(xcb_connection_t* c)
{
    // The final 0 is the screen number; other screens are not looked at.
    return selectionOwned(c, "_NET_WM_CM_S0");
}

bool windowManagerRunning(xcb_connection_t* c)
{
    return selectionOwned(c, "WM_S0");
}

} // namespace TestSupport
