#pragma once

#include "Utilities/ArrowStyle.h"
#include "Utilities/MosaicStyle.h"
#include "Utilities/ShapeFillMode.h"
#include "Utilities/ShapeStrokeStyle.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

// The style the next annotation is drawn with, seeded from the remembered
// settings when an editor is made.
struct EditorStyle {
    QColor color;
    double lineWidth = 4;
    double numberSize = 5;
    ArrowStyle arrowStyle = ArrowStyle::tapered;
    double mosaicBlockSize = 12;
    MosaicStyle mosaicStyle = MosaicStyle::pixelate;
    double mosaicBlurRadius = 12;
    double fontSize = 20;
    std::optional<QString> fontName;
    bool textStroke = false;
    bool textCallout = false;
    ShapeFillMode shapeFillMode = ShapeFillMode::none;
    ShapeStrokeStyle shapeStrokeStyle = ShapeStrokeStyle::standard;
    QColor markerColor;
    double markerLineWidth = 5;
    std::optional<QString> emoji;
    QStringList recentEmojis;
    std::optional<QColor> pickedColorSwatch;
    QStringList beautifyToolbarPresetIDs;

    // Every value from its setting, with the setting's default and clamp;
    // colours that do not parse give the palette's defaults.
    static EditorStyle remembered();
};
