#pragma once

#include "Platform/ForegroundWindows.h"

#include <vector>

// A desktop whose active window the test sets; records activations.
class FakeForegroundWindows final : public ForegroundWindows {
public:
    std::optional<quint32> activeForeignWindow() const override { return active; }
    void activate(quint32 window) override;

    std::optional<quint32> active;
    std::vector<quint32> activations;
};
