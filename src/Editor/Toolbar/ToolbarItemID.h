#pragma once

#include "Utilities/RawValueEnum.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <array>

class EditorShortcutHotkeys;

// Every command the editor can show on its toolbar strips. The raw value is
// the persisted form in the toolbar layout setting.
enum class ToolbarItemID {
    rectangle,
    ellipse,
    arrow,
    line,
    pen,
    marker,
    spotlight,
    mosaic,
    eraser,
    magnifier,
    numbered,
    text,
    qrCode,
    emoji,
    insertImage,
    colorPicker,
    undo,
    redo,
    moveSelection,
    scrollCapture,
    rotate,
    beautify,
    ocr,
    screenshotTranslate,
    save,
    upload,
    pin,
    record,
    close,
    confirm,
};

template <> struct RawValues<ToolbarItemID> {
    static constexpr std::array table {
        std::pair { ToolbarItemID::rectangle, "rectangle" },
        std::pair { ToolbarItemID::ellipse, "ellipse" },
        std::pair { ToolbarItemID::arrow, "arrow" },
        std::pair { ToolbarItemID::line, "line" },
        std::pair { ToolbarItemID::pen, "pen" },
        std::pair { ToolbarItemID::marker, "marker" },
        std::pair { ToolbarItemID::spotlight, "spotlight" },
        std::pair { ToolbarItemID::mosaic, "mosaic" },
        std::pair { ToolbarItemID::eraser, "eraser" },
        std::pair { ToolbarItemID::magnifier, "magnifier" },
        std::pair { ToolbarItemID::numbered, "numbered" },
        std::pair { ToolbarItemID::text, "text" },
        std::pair { ToolbarItemID::qrCode, "qrCode" },
        std::pair { ToolbarItemID::emoji, "emoji" },
        std::pair { ToolbarItemID::insertImage, "insertImage" },
        std::pair { ToolbarItemID::colorPicker, "colorPicker" },
        std::pair { ToolbarItemID::undo, "undo" },
        std::pair { ToolbarItemID::redo, "redo" },
        std::pair { ToolbarItemID::moveSelection, "moveSelection" },
        std::pair { ToolbarItemID::scrollCapture, "scrollCapture" },
        std::pair { ToolbarItemID::rotate, "rotate" },
        std::pair { ToolbarItemID::beautify, "beautify" },
        std::pair { ToolbarItemID::ocr, "ocr" },
        std::pair { ToolbarItemID::screenshotTranslate, "screenshotTranslate" },
        std::pair { ToolbarItemID::save, "save" },
        std::pair { ToolbarItemID::upload, "upload" },
        std::pair { ToolbarItemID::pin, "pin" },
        std::pair { ToolbarItemID::record, "record" },
        std::pair { ToolbarItemID::close, "close" },
        std::pair { ToolbarItemID::confirm, "confirm" },
    };
};

// Which colour an item's icon takes; the label colour follows light and dark.
enum class ToolbarIconColor { accentGreen, label, dangerRed };

namespace ToolbarItems {

// The system symbol name the item's icon is drawn after.
QString symbolName(ToolbarItemID item);
// The localisation key of the item's title.
QString titleKey(ToolbarItemID item);
QString localizedTitle(ToolbarItemID item);
// The title, with the item's current editor shortcut in parentheses when it
// has one (never for moveSelection). Read afresh on every call.
QString tooltip(ToolbarItemID item, const EditorShortcutHotkeys& hotkeys);
// The 13 drawing items select a tool; every other item is a command.
bool selectsTool(ToolbarItemID item);
ToolbarIconColor selectedColor(ToolbarItemID item);
// The icon drawn in black on transparent at pointSize points per side and
// the given pixel density; a null image when the item has none.
QImage iconImage(ToolbarItemID item, double pointSize, double devicePixelRatio = 1.0);

// Red 1.0, green 0.35, blue 0.35: the close item's colour.
const QColor& toolbarDangerRed();

} // namespace ToolbarItems
