#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The columns every comparison of the matcher reads: a margin on each side is
// left out, where scroll bars and window edges live.
struct InteriorColumns {
    static constexpr int first = 3;
    int margin = 0;
    // One past the last interior column.
    int right = 0;
    int span = 0;
    // The least number of compared pixels that makes a row count.
    int minimumSamples = 0;

    static InteriorColumns of(int width);
};

// Read-only view of a gray frame for the inner loops.
struct PixelView {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;
    const uint8_t* edges = nullptr;

    const uint8_t* row(int y) const { return pixels + static_cast<ptrdiff_t>(y) * width; }
    const uint8_t* edgeRow(int y) const { return edges + static_cast<ptrdiff_t>(y) * width; }
    uint8_t pixel(int x, int y) const { return row(y)[x]; }
    uint8_t edge(int x, int y) const { return edgeRow(y)[x]; }
};

// A frame reduced to at most 192 gray columns at full height, with the edge
// strength of every pixel.
struct GrayFrame {
    static constexpr int minimumWidth = 40;
    static constexpr int maximumWidth = 192;

    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> edges;

    // None for a null image.
    static std::optional<GrayFrame> make(const QImage& image);
    // A frame of the given gray bytes (width × height), edges computed.
    static GrayFrame fromPixels(int width, int height, std::vector<uint8_t> pixels);

    PixelView view() const { return { width, height, pixels.data(), edges.data() }; }
    template <typename Body> decltype(auto) withView(Body&& body) const { return body(view()); }
    const uint8_t* row(int y) const { return pixels.data() + static_cast<ptrdiff_t>(y) * width; }
};
