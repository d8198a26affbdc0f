/*
 * Captures the chosen target and writes it as PNG. capturePayload turns the target kind into a
 * screen, rectangle or window capture and returns the image with a JSON description, writing
 * nothing; capture adds the encoding, the file and the result document. The screen catalogue holds
 * the shared backend, which also serves the window list, the pointer and the focus queries.
 * Expected failures leave as AgentCLIError through fail, so callers get a usable payload or an
 * exception.
 */
#include "Agent/AgentCapturer.h"

#include "Agent/AgentCLIError.h"
#include "Agent/AgentCaptureFailure.h"
#include "Agent/AgentIO.h"
#include "Agent/AgentJsonValues.h"

#include "Capture/Screen/ScreenCapturer.h"
#include "ImageOutput/ImageHelpers.h"
#include "Platform/ScreenCaptureError.h"

#include <cmath>

namespace {

constexpr double kCaptureTimeoutSeconds = 15;

// Because it is marked noreturn, code after a failed check may rely on the checked value, and
// capturePayload may end with this call instead of a return.
[[noreturn]] void fail(const QString& message)
{
    throw AgentCLIError::failure(message);
}

ScreenCapturer::Environment environmentFor(const AgentScreenCatalog& screens)
{
    // The agent shows no windows of its own.
    return { screens.sharedBackend(), [] { return std::vector<quint32>(); }, nullptr, nullptr };
}

void describeScreen(QJsonObject& d, const AgentScreen& screen)
{
    d.insert(QStringLiteral("displayID"), qint64(screen.display.displayID));
    d.insert(QStringLiteral("screenIndex"), screen.index);
    d.insert(QStringLiteral("scale"), screen.scale);
}

} // namespace

AgentCapturer::AgentCapturer(std::shared_ptr<ScreenCaptureBackend> backend)
    : screens_(std::move(backend))
{
}

// A backend error and an unknown pointer both give an empty result, and each caller decides:
// mouse-screen falls back to a screen, window-at-cursor fails.
std::optional<QPointF> AgentCapturer::mouseLocationAppKit() const
{
    try {
        if (const auto global = screens_.backend().pointerLocation()) {
            return screens_.appKitPoint(*global);
        }
    } catch (const ScreenCaptureError&) {
    }
    return std::nullopt;
}

std::optional<AgentCapturer::Frontmost> AgentCapturer::frontmostApplication() const
{
    std::optional<FocusOwner> owner;
    try {
        owner = screens_.backend().focusOwner();
    } catch (const ScreenCaptureError&) {
        return std::nullopt;
    }
    // An owner without a positive process ID could not be matched to a window, so it counts as no
    // application.
    if (!owner || owner->processIdentifier <= 0) {
        return std::nullopt;
    }
    Frontmost frontmost { qint32(owner->processIdentifier), std::nullopt };
    // The name is taken from the first visible window of that process that has one. If none has,
    // it stays empty and the process ID alone is still a valid answer.
    for (const AgentWindowInfo& w : windows().visibleWindows()) {
        if (w.ownerPID == frontmost.pid && !w.ownerName.isEmpty()) {
            frontmost.name = w.ownerName;
            break;
        }
    }
    return frontmost;
}

// The caller passes targetType so that the result names the target that was asked for;
// mouse-screen captures share this method.
AgentCapturePayload AgentCapturer::captureScreen(const AgentScreen& screen, const QString& targetType) const
{
    const QRectF bounds = screen.display.bounds;
    std::optional<PointImage> image;
    ScreenCapturer::Failure failure;
    // Empty bounds skip the capture; image then stays empty and the check below reports the
    // failure.
    if (bounds.width() > 0 && bounds.height() > 0) {
        const CaptureScreen target { screen.display.displayID, bounds, screen.scale };
        image = ScreenCapturer::capture(
            environmentFor(screens_), bounds, target, {}, nullptr, kCaptureTimeoutSeconds, &failure);
    }
    if (!image) {
        fail(AgentCaptureFailure::message(AgentCaptureFailure::Kind::screen, failure));
    }
    QJsonObject d;
    d.insert(QStringLiteral("type"), targetType);
    describeScreen(d, screen);
    d.insert(QStringLiteral("rect"), AgentJsonValues::rect(bounds));
    return { *image, d };
}

AgentCapturePayload AgentCapturer::captureRect(const QRectF& rect) const
{
    // The whole rectangle must lie in one display, because the capture uses a single display ID
    // and scale, taken from the display found here.
    const AgentScreen* screen = screens_.screenContainingRect(rect);
    if (!screen) {
        fail(QStringLiteral("Rect must fit inside one display"));
    }
    std::optional<PointImage> image;
    ScreenCapturer::Failure failure;
    if (rect.width() > 0 && rect.height() > 0) {
        const CaptureScreen target { screen->display.displayID, screen->display.bounds, screen->scale };
        image = ScreenCapturer::capture(
            environmentFor(screens_), rect, target, {}, nullptr, kCaptureTimeoutSeconds, &failure);
    }
    if (!image) {
        fail(AgentCaptureFailure::message(AgentCaptureFailure::Kind::rect, failure));
    }
    QJsonObject d;
    d.insert(QStringLiteral("type"), QStringLiteral("rect"));
    describeScreen(d, *screen);
    d.insert(QStringLiteral("rect"), AgentJsonValues::rect(rect));
    return { *image, d };
}

AgentCapturePayload AgentCapturer::captureWindow(
    quint32 windowID, const std::optional<AgentWindowInfo>& info, const QString& targetType) const
{
    // Such windows are cut out of the screen at their frame instead of being captured by ID. They
    // therefore fall under captureRect's rule and fail with its rect messages if the frame does
    // not fit inside one display.
    if (info && info->usesCompositedScreenBackdrop()) {
        AgentCapturePayload payload = captureRect(info->frame);
        // insert replaces the "rect" type set by captureRect, while its display, scale and
        // rectangle entries stay in the description.
        payload.targetDescription.insert(QStringLiteral("type"), targetType);
        payload.targetDescription.insert(QStringLiteral("windowID"), qint64(windowID));
        payload.targetDescription.insert(QStringLiteral("window"), info->metadata());
        payload.targetDescription.insert(QStringLiteral("captureMode"), QStringLiteral("composited-rect"));
        return payload;
    }
    // info is empty for a window that is not in the visible list. The capture is still tried,
    // without a known size, and the result then has no "window" entry.
    const std::optional<QSizeF> pointSize = info ? std::optional<QSizeF>(info->frame.size()) : std::nullopt;
    ScreenCapturer::Failure failure;
    const auto image
        = ScreenCapturer::capture(environmentFor(screens_), windowID, pointSize, kCaptureTimeoutSeconds, &failure);
    if (!image) {
        fail(AgentCaptureFailure::message(AgentCaptureFailure::Kind::window, failure));
    }
    // An image can arrive with nothing visible in it; this turns it into an error before any file
    // is written.
    if (ScreenCapturer::isEffectivelyTransparent(*image, 3)) {
        fail(AgentCaptureFailure::transparentWindowMessage());
    }
    QJsonObject d;
    d.insert(QStringLiteral("type"), targetType);
    d.insert(QStringLiteral("windowID"), qint64(windowID));
    d.insert(QStringLiteral("captureMode"), QStringLiteral("window"));
    if (info) {
        d.insert(QStringLiteral("window"), info->metadata());
    }
    return { *image, d };
}

AgentCapturePayload AgentCapturer::capturePayload(const AgentCaptureTarget& target) const
{
    switch (target.kind) {
    case AgentCaptureTarget::Kind::screen:
        return captureScreen(screens_.screen(target.screenIndex, target.displayID), QStringLiteral("screen"));
    case AgentCaptureTarget::Kind::rect:
        return captureRect(target.rect);
    case AgentCaptureTarget::Kind::windowID: {
        std::optional<AgentWindowInfo> info;
        for (const AgentWindowInfo& w : windows().visibleWindows()) {
            if (w.windowID == target.windowID) {
                info = w;
                break;
            }
        }
        // An ID that was not found is passed on all the same, so the capture itself decides
        // whether the window can be read.
        return captureWindow(target.windowID, info, QStringLiteral("window-id"));
    }
    case AgentCaptureTarget::Kind::mouseScreen: {
        const auto mouse = mouseLocationAppKit();
        const AgentScreen* screen = mouse ? screens_.screenContainingAppKitPoint(*mouse) : nullptr;
        // Covers both an unknown pointer and one that lies on no listed screen: the catalogue
        // picks a screen without any selector.
        if (!screen) {
            screen = &screens_.screen(std::nullopt, std::nullopt);
        }
        AgentCapturePayload payload = captureScreen(*screen, QStringLiteral("mouse-screen"));
        // With an unknown pointer the reported point is 0,0, although the screen came from the
        // fallback.
        payload.targetDescription.insert(
            QStringLiteral("cursorAppKitPoint"), AgentJsonValues::point(mouse.value_or(QPointF())));
        return payload;
    }
    case AgentCaptureTarget::Kind::windowAtCursor: {
        const auto mouse = mouseLocationAppKit();
        // The point has been through appKitPoint once in mouseLocationAppKit and goes through it
        // again here, so a change to that conversion affects this lookup twice.
        const std::optional<AgentWindowInfo> info
            = mouse ? windows().window(screens_.appKitPoint(*mouse)) : std::nullopt;
        if (!info) {
            fail(QStringLiteral("No window found at cursor"));
        }
        return captureWindow(info->windowID, info, QStringLiteral("window-at-cursor"));
    }
    case AgentCaptureTarget::Kind::frontmostWindow: {
        const auto frontmost = frontmostApplication();
        if (!frontmost) {
            fail(QStringLiteral("No frontmost application is available"));
        }
        // The application and its window are separate lookups: the focus owner may have no
        // suitable window, which gets its own message.
        const auto info = windows().frontmostWindow(frontmost->pid);
        if (!info) {
            fail(QStringLiteral("No frontmost window found for ")
                + frontmost->name.value_or(QStringLiteral("frontmost application")));
        }
        return captureWindow(info->windowID, info, QStringLiteral("frontmost-window"));
    }
    }
    // Each case above returns or throws, so only a value outside the enum gets here.
    fail(QStringLiteral("No screen is available"));
}

// The order matters: the file is written only after capture and encoding have succeeded, and "ok"
// is returned only after the write. A failure on the way leaves as an exception, not as a result
// with "ok" false.
QJsonObject AgentCapturer::capture(const AgentCaptureOptions& options) const
{
    const AgentCapturePayload payload = capturePayload(options.target);
    const auto png = ImageHelpers::pngDataPreservingBacking(payload.image);
    if (!png) {
        fail(QStringLiteral("Could not encode captured PNG"));
    }
    AgentIO::writeFile(options.outputURL, *png, QStringLiteral("Could not write output "));
    QJsonObject d;
    d.insert(QStringLiteral("ok"), true);
    d.insert(QStringLiteral("command"), QStringLiteral("agent capture"));
    d.insert(QStringLiteral("out"), options.outputURL);
    d.insert(QStringLiteral("image"), AgentJsonValues::pixelSize(payload.image));
    d.insert(QStringLiteral("coordinateSpace"), QStringLiteral("pixels"));
    d.insert(QStringLiteral("origin"), QStringLiteral("top-left"));
    d.insert(QStringLiteral("target"), payload.targetDescription);
    return d;
}
