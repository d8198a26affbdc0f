#pragma once

#include "Platform/ForegroundWindows.h"

// _NET_ACTIVE_WINDOW read from the root window and requested with the
// client message EWMH pagers send, on a connection of its own.
class X11ForegroundWindows final : public ForegroundWindows {
public:
    X11ForegroundWindows();
    ~X11ForegroundWindows() override;

    std::optional<quint32> activeForeignWindow() const override;
    void activate(quint32 window) override;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};
