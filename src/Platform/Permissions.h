#pragma once

#include <QStringList>

#include <memory>

// What the program may do on this desktop. "Accessibility" is an X11 session
// with XTest and XInput 2 (hot keys, the double tap, synthetic input); screen
// capture is an X connection whose root image can be read. A Wayland session
// without XWayland grants neither.
class Permissions {
public:
    virtual ~Permissions() = default;

    virtual bool accessibilityGranted() const = 0;
    virtual bool screenCaptureGranted() const = 0;
    // Localisation keys of why a permission is missing; empty when both are granted.
    virtual QStringList explanationKeys() const = 0;
};

// The permissions of the X server of $DISPLAY. Defined by the X11 platform library.
namespace PermissionsFactory {
std::unique_ptr<Permissions> make();
} // namespace PermissionsFactory
