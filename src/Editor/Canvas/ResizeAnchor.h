#pragma once

#include <array>

// The eight resize handles of a selected annotation, in hit-test order.
enum class ResizeAnchor { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };

inline constexpr std::array<ResizeAnchor, 8> allResizeAnchors { ResizeAnchor::topLeft, ResizeAnchor::top,
    ResizeAnchor::topRight, ResizeAnchor::right, ResizeAnchor::bottomRight, ResizeAnchor::bottom,
    ResizeAnchor::bottomLeft, ResizeAnchor::left };
