#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

// Window levels the capture code reasons in. Other applications' windows get
// them from their window-manager type and state; ours from our own stacking.
namespace WindowLevel {
inline constexpr int desktop = -2147483623;
inline constexpr int normal = 0;
inline constexpr int floating = 3;
inline constexpr int modalPanel = 8;
inline constexpr int utility = 19;
inline constexpr int dock = 20;
inline constexpr int mainMenu = 24;
inline constexpr int status = 25;
inline constexpr int popUpMenu = 101;
inline constexpr int screenSaver = 1000;
} // namespace WindowLevel

// One display of a listing. Bounds are in global display coordinates: points,
// origin at the top left of the primary display, y growing downwards.
struct CaptureDisplay {
    quint32 displayID = 0;
    QRectF bounds;
    QString name;
    bool isPrimary = false;
    // Pixels per point: the scale Qt gives the screen of this display.
    double scale = 1.0;
};

// One window of a listing, front to back; the frame is in global display
// coordinates like display bounds.
struct CaptureWindow {
    quint32 windowID = 0;
    QRectF frame;
    bool isOnScreen = false;
};

// A listing of displays and windows, used until it is replaced.
struct ShareableContent {
    std::vector<CaptureDisplay> displays;
    std::vector<CaptureWindow> windows;

    const CaptureDisplay* display(quint32 displayID) const
    {
        for (const auto& d : displays) {
            if (d.displayID == displayID) {
                return &d;
            }
        }
        return nullptr;
    }
    const CaptureWindow* window(quint32 windowID) const
    {
        for (const auto& w : windows) {
            if (w.windowID == windowID) {
                return &w;
            }
        }
        return nullptr;
    }
};

struct ContentListingOptions {
    bool excludeDesktopWindows = false;
    bool onScreenWindowsOnly = false;
};

// A still image of one display, or of a part of it.
struct DisplayCaptureRequest {
    quint32 displayID = 0;
    // Points relative to the display's top-left corner; empty for the whole display.
    QRectF sourceRect;
    QSize outputPixelSize;
    // Windows to leave out. The X server cannot leave windows out of a grab:
    // callers hide their own windows first; the list is kept for the record.
    std::vector<quint32> excludedWindowIDs;
};

// A window's own pixels, independent of what covers it; the scale is that of
// the display that shows the window.
struct WindowCaptureResult {
    QImage image;
    double pointPixelScale = 1.0;
};

// One entry of the on-screen window list, front to back. Every field may be
// missing, as the window system may not know it.
struct WindowListEntry {
    std::optional<qint64> ownerPID;
    std::optional<QString> ownerName;
    std::optional<QString> title;
    std::optional<quint32> windowNumber;
    std::optional<qint64> layer;
    std::optional<QRectF> bounds;
    std::optional<double> alpha;
};

struct WindowListResult {
    enum class Status { ok, unavailable, invalidPayload };
    Status status = Status::unavailable;
    std::vector<WindowListEntry> entries;
};

// The application that has the keyboard focus.
struct FocusOwner {
    qint64 processIdentifier = 0;
    bool isRegularApp = true;
};

// Screen pixels, displays and windows of the window system. Every call may be
// made from any thread and blocks until the server has answered; failures are
// thrown as ScreenCaptureError.
class ScreenCaptureBackend {
public:
    virtual ~ScreenCaptureBackend() = default;

    virtual ShareableContent shareableContent(const ContentListingOptions& options) = 0;
    // Exactly outputPixelSize pixels, scaled when the source has another size.
    virtual QImage captureDisplay(const DisplayCaptureRequest& request) = 0;
    // Throws when the window is not listed or its own pixels are not available.
    virtual WindowCaptureResult captureWindow(quint32 windowID) = 0;

    // On-screen windows only, desktop elements left out.
    virtual WindowListResult onScreenWindowList() = 0;
    virtual std::optional<FocusOwner> focusOwner() = 0;
    // The mouse pointer in global display coordinates, when it is on a screen.
    virtual std::optional<QPointF> pointerLocation() = 0;
    virtual qint64 currentProcessIdentifier() const = 0;

    // Lets the window system draw a display grab of this backend as the
    // window's background, so that the window shows it the moment it maps,
    // before its own first paint. The grab must stay alive and unchanged
    // while it is shown. False when that cannot be done (the window then
    // paints alone). Takes effect before the call returns.
    virtual bool showGrabAsWindowBackground(quint32 windowID, const QImage& grab)
    {
        (void)windowID;
        (void)grab;
        return false;
    }
    // The window has no background of ours again.
    virtual void clearWindowBackground(quint32 windowID) { (void)windowID; }
};
