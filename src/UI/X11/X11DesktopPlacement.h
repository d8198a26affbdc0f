#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <optional>

// Puts one of our windows that bypass the window manager on the desktops it
// belongs to: every desktop, or only the one shown when it was placed. The
// window manager leaves such windows alone as the desktops switch, so while
// another desktop shows the window is unmapped, and mapped again on return,
// as the window manager does with the windows it manages; _NET_WM_DESKTOP on
// the window tells other programs where it is. Nothing off the xcb platform,
// and a window is kept on the current desktop only where the window manager
// keeps desktops (_NET_CURRENT_DESKTOP). Main thread only.
class X11DesktopPlacement final : private QAbstractNativeEventFilter {
public:
    enum class Desktops { all, current };

    X11DesktopPlacement(QWindow* window, Desktops desktops);
    ~X11DesktopPlacement() override;
    X11DesktopPlacement(const X11DesktopPlacement&) = delete;
    X11DesktopPlacement& operator=(const X11DesktopPlacement&) = delete;

    QWindow* window() const { return window_; }
    // Runs when the window manager has switched to a desktop the window shows
    // on: it then gives the keyboard to a window of that desktop.
    std::function<void()> onShownOnDesktop;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void follow(quint32 shownDesktop);
    void setMapped(bool mapped);

    QPointer<QWindow> window_;
    std::optional<quint32> desktop_;
    quint32 root_ = 0;
    quint32 currentDesktopAtom_ = 0;
    bool unmapped_ = false;
};
