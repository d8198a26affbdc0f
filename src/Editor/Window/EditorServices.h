#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class BarcodeDetector;
class ColorPickerRunner;
class DesktopPicture;
class EditorShortcutHotkeys;
class ImageUploading;
class OCRTranslatePanelPresenting;
class PinLaunching;
class QScreen;
struct ScrollCaptureServices;
class Workspace;

// What every editor is given by the composition root.
struct EditorServices {
    // Key names and the global hot keys, for tooltips and shortcut checks.
    const EditorShortcutHotkeys* hotkeys = nullptr;
    // Reveals saved files in the file manager.
    Workspace* workspace = nullptr;
    // A screen's display identifier, which the crop of the frozen snapshot needs.
    std::function<std::optional<quint32>(const QScreen*)> displayID;
    // Where the final actions hand their image on; an action whose receiver
    // is missing shows disabled.
    PinLaunching* pins = nullptr;
    OCRTranslatePanelPresenting* recognitionPanel = nullptr;
    ImageUploading* uploader = nullptr;
    // Reads the QR codes of the capture (off the main thread).
    std::shared_ptr<const BarcodeDetector> barcodeDetector = nullptr;
    // The desktop picture behind the wallpaper background.
    std::shared_ptr<DesktopPicture> desktopPicture = nullptr;
    // The screen-wide colour picker; its toolbar item is disabled without one.
    ColorPickerRunner* colorPicker = nullptr;
    // Scrolling capture; without it the item shows disabled.
    std::shared_ptr<const ScrollCaptureServices> scrollCapture = nullptr;
};
