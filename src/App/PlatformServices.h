#pragma once

#include <memory>

class ExtendedAttributes;
class ForegroundWindows;
class GlobalInputMonitor;
class LoginItem;
class OwnWindowPresses;
class Pasteboard;
class ScreenCaptureBackend;
class Trash;
class UserDefaults;
class VideoReader;

// The platform services of the running program, built once by the
// composition root and handed to the areas. The settings store and the
// extended attributes are the process-wide ones, installed by the factory.
struct PlatformServices {
    std::shared_ptr<ScreenCaptureBackend> captureBackend;
    std::unique_ptr<Pasteboard> pasteboard;
    UserDefaults* settings = nullptr;
    ExtendedAttributes* attributes = nullptr;
    std::unique_ptr<LoginItem> loginItem;
    std::unique_ptr<Trash> trash;
    std::unique_ptr<VideoReader> videoReader;
    std::unique_ptr<GlobalInputMonitor> inputMonitor;
    // Which window of ours a key press the input monitor heard went to.
    std::unique_ptr<OwnWindowPresses> ownPresses;
    std::unique_ptr<ForegroundWindows> foregroundWindows;

    PlatformServices();
    ~PlatformServices();
    PlatformServices(PlatformServices&&) noexcept;
    PlatformServices& operator=(PlatformServices&&) noexcept;
};
