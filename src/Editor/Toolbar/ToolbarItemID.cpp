/*
 * Holds the fixed properties of each toolbar item in one table and answers the lookups from it.
 * The enum value is the index into the table, and a compile-time check keeps the two in step.
 * Titles go through the localizer, tooltips add the current shortcut from the registry, and icons
 * are rendered from SVG resources named by the item's raw value.
 */
#include "Editor/Toolbar/ToolbarItemID.h"

#include "Editor/Toolbar/EditorShortcutAction.h"
#include "Editor/Toolbar/EditorShortcutRegistry.h"
#include "Utilities/Localizer.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace {

using Item = ToolbarItemID;

// Text is kept as plain character pointers so that the table can be constexpr; the accessors build
// a QString on each call.
struct ItemInfo {
    Item item;
    const char* symbolName;
    const char* titleKey;
    bool selectsTool;
    ToolbarIconColor selectedColor;
};

constexpr ToolbarIconColor kGreen = ToolbarIconColor::accentGreen;
constexpr ToolbarIconColor kLabel = ToolbarIconColor::label;

// Rows must follow the declaration order of ToolbarItemID. A new item needs its row at the same
// position, or the build stops at the assertion below.
constexpr std::array kItems {
    ItemInfo { Item::rectangle, "rectangle", "tipRectangle", true, kGreen },
    ItemInfo { Item::ellipse, "circle", "tipEllipse", true, kGreen },
    ItemInfo { Item::arrow, "arrow.up.right", "tipArrow", true, kGreen },
    ItemInfo { Item::line, "line.diagonal", "tipLine", true, kGreen },
    ItemInfo { Item::pen, "pencil.tip", "tipPen", true, kGreen },
    ItemInfo { Item::marker, "highlighter", "tipMarker", true, kGreen },
    ItemInfo { Item::spotlight, "rectangle.inset.filled", "tipSpotlight", true, kGreen },
    ItemInfo { Item::mosaic, "square.grid.3x3", "tipMosaic", true, kGreen },
    ItemInfo { Item::eraser, "eraser", "tipEraser", true, kGreen },
    ItemInfo { Item::magnifier, "plus.magnifyingglass", "tipMagnifier", true, kGreen },
    ItemInfo { Item::numbered, "1.circle", "tipNumbered", true, kGreen },
    ItemInfo { Item::text, "textformat", "tipText", true, kGreen },
    ItemInfo { Item::qrCode, "qrcode.viewfinder", "tipQRCode", false, kGreen },
    ItemInfo { Item::emoji, "face.smiling", "tipEmoji", true, kGreen },
    ItemInfo { Item::insertImage, "photo", "tipInsertImage", false, kLabel },
    ItemInfo { Item::colorPicker, "eyedropper", "tipColorPicker", false, kLabel },
    ItemInfo { Item::undo, "arrow.uturn.backward", "tipUndo", false, kLabel },
    ItemInfo { Item::redo, "arrow.uturn.forward", "tipRedo", false, kLabel },
    ItemInfo { Item::moveSelection, "arrow.up.and.down.and.arrow.left.and.right", "tipMoveSelection", false, kLabel },
    ItemInfo { Item::scrollCapture, "viewfinder", "tipScrollCapture", false, kGreen },
    ItemInfo { Item::rotate, "rotate.left", "tipRotate", false, kGreen },
    ItemInfo { Item::beautify, "sparkles", "tipBeautify", false, kGreen },
    ItemInfo { Item::ocr, "character.bubble", "tipOCR", false, kLabel },
    ItemInfo { Item::screenshotTranslate, "translate", "tipScreenshotTranslate", false, kLabel },
    ItemInfo { Item::save, "square.and.arrow.down", "tipSave", false, kLabel },
    ItemInfo { Item::upload, "icloud.and.arrow.up", "tipUpload", false, kLabel },
    ItemInfo { Item::pin, "pin", "tipPin", false, kLabel },
    ItemInfo { Item::record, "record.circle", "tipRecord", false, kLabel },
    ItemInfo { Item::close, "xmark", "tipCancel", false, ToolbarIconColor::dangerRed },
    ItemInfo { Item::confirm, "checkmark", "tipConfirm", false, kGreen },
};

const ItemInfo& info(Item item)
{
    // There is no bounds check or search: the index is right because of the assertion on the
    // table's order, provided the argument is a declared enum value.
    return kItems[static_cast<std::size_t>(item)];
}

constexpr bool inDeclarationOrder()
{
    for (std::size_t i = 0; i < kItems.size(); ++i) {
        if (static_cast<std::size_t>(kItems[i].item) != i) {
            return false;
        }
    }
    // The size comparison catches what the loop cannot: a table that ends early has its rows in
    // the right places but lacks the last items.
    return kItems.size() == RawValues<Item>::table.size();
}
static_assert(inDeclarationOrder());

} // namespace

namespace ToolbarItems {

QString symbolName(ToolbarItemID item)
{
    return QString::fromLatin1(info(item).symbolName);
}

QString titleKey(ToolbarItemID item)
{
    return QString::fromLatin1(info(item).titleKey);
}

QString localizedTitle(ToolbarItemID item)
{
    return Localizer::string(titleKey(item));
}

QString tooltip(ToolbarItemID item, const EditorShortcutHotkeys& hotkeys)
{
    const QString title = localizedTitle(item);
    // moveSelection is not among the actions that can have a shortcut, so its tooltip is the bare
    // title.
    if (item == Item::moveSelection) {
        return title;
    }
    // Asked for on each call, so a changed binding shows up in the next tooltip. With R bound, the
    // title is followed by " (R)"; without a shortcut no empty parentheses appear.
    const auto shortcut = EditorShortcutRegistry::displayString(EditorShortcutAction::toolbar(item), hotkeys);
    return shortcut ? title + QStringLiteral(" (") + *shortcut + QLatin1Char(')') : title;
}

bool selectsTool(ToolbarItemID item)
{
    return info(item).selectsTool;
}

ToolbarIconColor selectedColor(ToolbarItemID item)
{
    return info(item).selectedColor;
}

QImage iconImage(ToolbarItemID item, double pointSize, double devicePixelRatio)
{
    QSvgRenderer renderer(QStringLiteral(":/icons/toolbar/%1.svg").arg(rawValue(item)));
    // Rounds up to whole pixels so that the icon is not rendered too small: 18 points at a ratio
    // of 1.25 are 22.5, giving a side of 23.
    const int side = static_cast<int>(std::ceil(pointSize * devicePixelRatio));
    // A missing or unreadable SVG, or a size that is not positive, gives a null image that callers
    // have to expect.
    if (!renderer.isValid() || side <= 0) {
        return {};
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before the icon is drawn over
    // it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    painter.end();
    // Set only after painting. A painter on an image with ratio 2 doubles its coordinates, so the
    // rectangle above, given in pixels, would reach past the edges.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

const QColor& toolbarDangerRed()
{
    static const QColor color = QColor::fromRgbF(1.0f, 0.35f, 0.35f, 1.0f);
    return color;
}

} // namespace ToolbarItems
