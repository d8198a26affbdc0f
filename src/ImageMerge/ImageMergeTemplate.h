#pragma once

#include <QString>

#include <array>
#include <optional>

// How a merge lays its images out. The integer raw value is the stored form.
enum class ImageMergeTemplate {
    horizontal = 0, // one row, top edges aligned
    vertical = 1, // one column, left edges aligned
    grid = 2, // columns of a common cell width
    longStitch = 3, // one column, every image scaled to a common width
};

namespace ImageMergeTemplates {

inline constexpr std::array<ImageMergeTemplate, 4> allCases { ImageMergeTemplate::horizontal,
    ImageMergeTemplate::vertical, ImageMergeTemplate::grid, ImageMergeTemplate::longStitch };

inline int rawValue(ImageMergeTemplate value)
{
    return static_cast<int>(value);
}

inline std::optional<ImageMergeTemplate> fromRawValue(qint64 raw)
{
    if (raw < 0 || raw >= static_cast<qint64>(allCases.size())) {
        return std::nullopt;
    }
    return allCases[static_cast<size_t>(raw)];
}

// The localisation key of the template's chip.
QString titleKey(ImageMergeTemplate value);

} // namespace ImageMergeTemplates
