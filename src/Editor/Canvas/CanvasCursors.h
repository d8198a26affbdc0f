#pragma once

#include <QCursor>

// The canvas's own drawn cursors, made once on first use.
namespace CanvasCursors {

const QCursor& magnifier();
const QCursor& eraser();
const QCursor& plus();

} // namespace CanvasCursors
