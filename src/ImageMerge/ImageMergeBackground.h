#pragma once

#include <QColor>

#include <optional>

// What fills the merged image behind and between the images: a solid colour,
// or nothing (transparent; the preview shows a checkerboard).
struct ImageMergeBackground {
    std::optional<QColor> solidColor;

    static ImageMergeBackground transparent() { return {}; }
    static ImageMergeBackground solid(const QColor& color) { return { color }; }
    bool isSolid() const { return solidColor.has_value(); }
    bool operator==(const ImageMergeBackground&) const = default;
};
