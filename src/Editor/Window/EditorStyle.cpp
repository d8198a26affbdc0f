/*
 * Reads the stored settings into a new EditorStyle and returns it by value, so a later change of a
 * setting does not alter a style already handed out. The two text flags are read by key from
 * UserDefaults, the other values through Defaults. The emoji member is not filled and stays empty.
 */
#include "Editor/Window/EditorStyle.h"

#include "Editor/Toolbar/EditorDefaults.h"
#include "Platform/UserDefaults.h"
#include "Utilities/Defaults.h"
#include "Utilities/EditorStyleDefaults.h"

EditorStyle EditorStyle::remembered()
{
    const auto& palette = EditorStyleDefaults::paletteColors();
    const UserDefaults& db = UserDefaults::standard();
    EditorStyle style;
    // A colour text that gives no colour falls back to palette entry 0; the marker colour below
    // does the same with entry 3.
    style.color = EditorStyleDefaults::color(Defaults::lastEditorColorHex()).value_or(palette[0]);
    style.lineWidth = Defaults::lastEditorLineWidth();
    style.numberSize = Defaults::lastNumberSize();
    style.arrowStyle = Defaults::lastArrowStyle();
    style.mosaicBlockSize = Defaults::editorMosaicBlockSize();
    style.mosaicStyle = Defaults::mosaicStyle();
    style.mosaicBlurRadius = Defaults::mosaicBlurRadius();
    style.fontSize = Defaults::lastTextFontSize();
    style.fontName = Defaults::textFontName();
    style.textStroke = db.boolForKey(QStringLiteral("lastTextStroke"));
    style.textCallout = db.boolForKey(QStringLiteral("lastTextCallout"));
    style.shapeFillMode = Defaults::lastShapeFillMode();
    style.shapeStrokeStyle = Defaults::lastShapeStrokeStyle();
    style.markerColor = EditorStyleDefaults::color(Defaults::lastMarkerColorHex()).value_or(palette[3]);
    style.markerLineWidth = Defaults::lastMarkerLineWidth();
    style.recentEmojis = Defaults::recentEmojis();
    style.beautifyToolbarPresetIDs = Defaults::beautifyToolbarPresetIDs();
    // No fallback here: without a usable stored colour the swatch stays empty, which keeps
    // "nothing picked yet" apart from a real colour.
    style.pickedColorSwatch = EditorStyleDefaults::color(Defaults::lastPickedColorHex());
    return style;
}
