#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// The preview's own windows: frameless but managed by the window manager,
// kept above other windows by EWMH hints and above ours of lower levels,
// moved and resized through the window manager from our own title row and
// edges.
namespace HistoryPreviewWindowing {

// Call once, before the window is first shown; the level is among ours
// (FloatingWindowLevel).
void configure(QWidget* window, int level);
// Shows the window above others and gives it the keyboard.
void showActivated(QWidget* window);
// A left press on the window's background: resizes from an edge (when the
// window is resizable), moves it from anywhere else. True when the window
// manager took over.
bool beginMoveOrResize(QWidget* window, QPoint windowPoint, bool resizable);

} // namespace HistoryPreviewWindowing
