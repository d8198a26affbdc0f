#pragma once

#include "Capture/Overlay/OverlaySessionServices.h"

#include <memory>

class ScreenCaptureBackend;

// The services of a capture session in the running program: the shared
// snapshot provider and panel pool, window lists and window images from the
// capture backend, our own popups and dialogs, the stored shortcuts, the
// configured text recognition and the history store. Made on the main thread
// once per session: its window image loader starts listing windows at once.
struct DefaultOverlaySessionServices {
    std::shared_ptr<ScreenCaptureBackend> backend;
    GlobalInputMonitor* inputMonitor = nullptr;
    OwnWindowPresses* ownPresses = nullptr;
    EditWindowControllerFactory makeEditor;
    PinLaunching* pins = nullptr;
    OCRTranslatePanelPresenting* recognitionPanel = nullptr;
    Pasteboard* pasteboard = nullptr;

    OverlaySessionServices make() const;
};
