/*
 * Takes the standard palette from a Fusion style created just for the call and, when dark is asked
 * for, replaces some of its colours.
 */
#include "support/x11/ScreenshotAppearance.h"

#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace TestSupport {

QPalette screenshotPalette(bool dark)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = fusion->standardPalette();
    if (dark) {
        // Without a colour group, each call covers active, inactive and disabled widgets alike.
        palette.setColor(QPalette::Window, QColor(40, 42, 46));
        palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
        palette.setColor(QPalette::Base, QColor(30, 31, 34));
        palette.setColor(QPalette::Text, QColor(235, 235, 235));
        palette.setColor(QPalette::Button, QColor(55, 57, 62));
        palette.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    }
    return palette;
}

} // namespace TestSupport
