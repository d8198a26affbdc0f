#pragma once

#include "Platform/SyntheticInput.h"

#include <mutex>

struct xcb_connection_t;

// XTest wheel buttons 4 and 5 after warping the pointer, on a connection of
// its own (opened on first use).
class X11SyntheticInput final : public SyntheticInput {
public:
    X11SyntheticInput() = default;
    ~X11SyntheticInput() override;

    bool scrollWheel(QPoint rootPixel, int clicks) override;

private:
    bool connect();

    std::mutex lock_;
    xcb_connection_t* connection_ = nullptr;
    quint32 root_ = 0;
    bool failed_ = false;
};
