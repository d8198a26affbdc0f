/*
 * Builds the one-line text of a failed capture from two halves: what was being captured and why it
 * failed. The second half is chosen in a fixed order: a timeout first, then a missing cause, then
 * the cause itself.
 */
#include "Agent/AgentCaptureFailure.h"

namespace AgentCaptureFailure {

namespace {

QString prefix(Kind kind)
{
    switch (kind) {
    case Kind::screen:
        return QStringLiteral("Screen capture failed; ");
    case Kind::rect:
        return QStringLiteral("Rect capture failed; ");
    case Kind::window:
        return QStringLiteral("Window capture failed; ");
    }
    return {};
}

QString cause(Kind kind, const ScreenCapturer::Failure& failure)
{
    using Cause = ScreenCaptureError::Cause;
    // Checked before the cause, so a timeout is reported as such even if a cause is also set.
    if (failure.timedOut) {
        return QStringLiteral("the X server did not answer in time");
    }
    if (!failure.cause) {
        // No image and no error: the window was not listed, or the server listed no display.
        return kind == Kind::window ? QStringLiteral("the window is gone")
                                    : QStringLiteral("the X server refused the request");
    }
    switch (*failure.cause) {
    case Cause::noDisplay:
        return QStringLiteral("no X display is available");
    case Cause::refused:
        return QStringLiteral("the X server refused the request");
    case Cause::windowGone:
        return QStringLiteral("the window is gone");
    case Cause::windowNotShown:
        return QStringLiteral("the window is not shown");
    case Cause::windowNotRepainted:
        return QStringLiteral("the window did not repaint its covered part in time");
    }
    // Reached only by a value outside the cases above; the message then still ends in a cause.
    return QStringLiteral("the X server refused the request");
}

} // namespace

QString message(Kind kind, const ScreenCapturer::Failure& failure)
{
    return prefix(kind) + cause(kind, failure);
}

// Here the capture itself gave an image, so there is no Failure to read and the cause is fixed.
QString transparentWindowMessage()
{
    return prefix(Kind::window) + QStringLiteral("the window has no visible pixels");
}

} // namespace AgentCaptureFailure
