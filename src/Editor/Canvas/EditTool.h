#pragma once

// What the pointer does on the canvas; none is the selection tool.
enum class EditTool {
    none,
    pen,
    marker,
    spotlight,
    mosaic,
    eraser,
    magnifier,
    rectangle,
    ellipse,
    arrow,
    line,
    numbered,
    text,
    emoji,
    scrollCapture,
};
