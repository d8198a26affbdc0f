#pragma once

#include <QRect>

class QWidget;

namespace WindowFrame {

// Where a top-level window is on screen, frame included, in Qt's global
// coordinates. Qt measures a window's frame once, from its parent, and keeps
// the figure: measured while the window manager is still building the frame
// (under openbox a 1 x 1 parent for a moment), it stays wrong for as long as the
// window is shown. A window without decorations has no frame, so its own
// geometry is the answer.
QRect onScreen(const QWidget& window);

} // namespace WindowFrame
