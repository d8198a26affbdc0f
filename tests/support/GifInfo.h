#pragma once

#include <QString>

#include <optional>
#include <vector>

// What gifsicle --info says of an animated GIF.
struct GifInfo {
    int imageCount = 0;
    bool loopsForever = false;
    bool hasTransparency = false;
    // Per image, in centiseconds.
    std::vector<int> delaysCs;

    int totalDelayCs() const;
    // None when gifsicle cannot read the file.
    static std::optional<GifInfo> read(const QString& path);
};
