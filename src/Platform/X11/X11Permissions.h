/*
 * Hands out results stored by the constructor, so a later change on the server shows only in a
 * newly made object.
 */
#pragma once

#include "Platform/Permissions.h"

// Probes the X server once, when made.
class X11Permissions final : public Permissions {
public:
    X11Permissions();

    bool accessibilityGranted() const override { return accessibility_; }
    bool screenCaptureGranted() const override { return screenCapture_; }
    QStringList explanationKeys() const override { return explanationKeys_; }

private:
    bool accessibility_ = false;
    bool screenCapture_ = false;
    QStringList explanationKeys_;
};
