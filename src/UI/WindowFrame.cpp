/*
 * Picks frameGeometry() for decorated windows and plain geometry() for frameless ones.
 */
#include "UI/WindowFrame.h"

#include <QWidget>

namespace WindowFrame {

QRect onScreen(const QWidget& window)
{
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint)) {
        return window.geometry();
    }
    return window.frameGeometry();
}

} // namespace WindowFrame
