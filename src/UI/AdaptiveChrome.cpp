/*
 * Supplies the colours of floating interface parts for light and dark appearance and paints the
 * rounded background of labels. The appearance is derived from a palette's window colour, and each
 * colour role then resolves to a fixed value for it. paintLabelPill goes through both steps for a
 * widget at each call, so it follows a palette change at the next paint.
 */
#include "UI/AdaptiveChrome.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWidget>

namespace AdaptiveChrome {

namespace {

// Both values are fractions from 0 to 1, with white 0 being black.
QColor grey(double white, double alpha)
{
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}

QColor rgb(double r, double g, double b, double alpha)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(alpha));
}

} // namespace

QString colorName(Color color)
{
    // With no default label, compilers can warn when a new role lacks a case; a value matching
    // none gives an empty name.
    switch (color) {
    case Color::floatingBackground:
        return QStringLiteral("vistel.floatingBackground");
    case Color::toolbarBackground:
        return QStringLiteral("vistel.toolbarBackground");
    case Color::panelBackground:
        return QStringLiteral("vistel.panelBackground");
    case Color::popoverBackground:
        return QStringLiteral("vistel.popoverBackground");
    case Color::cardBackground:
        return QStringLiteral("vistel.cardBackground");
    case Color::border:
        return QStringLiteral("vistel.border");
    case Color::subtleFill:
        return QStringLiteral("vistel.subtleFill");
    case Color::selectedFill:
        return QStringLiteral("vistel.selectedFill");
    case Color::separator:
        return QStringLiteral("vistel.separator");
    }
    return {};
}

bool isDark(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so a window grey of 127 is dark and one of 128 is light.
    return palette.color(QPalette::Window).lightness() < 128;
}

Appearance appearance(const QPalette& palette)
{
    return isDark(palette) ? Appearance::dark : Appearance::light;
}

Appearance appearance(const QWidget& widget)
{
    return appearance(widget.palette());
}

QColor resolvedColor(Color color, Appearance appearance)
{
    const bool dark = appearance == Appearance::dark;
    switch (color) {
    case Color::floatingBackground:
        return dark ? grey(0.15, 0.94) : grey(0.98, 0.96);
    case Color::toolbarBackground:
        return dark ? grey(0.12, 0.90) : grey(0.97, 0.94);
    case Color::panelBackground:
        return dark ? rgb(0.13, 0.14, 0.16, 0.98) : rgb(0.97, 0.975, 0.985, 0.98);
    case Color::popoverBackground:
        return dark ? rgb(0.12, 0.13, 0.15, 1) : grey(0.99, 1);
    // From here on the roles are translucent, white on dark and black on light, so they tint
    // whatever lies beneath and need a background painted first.
    case Color::cardBackground:
        return dark ? grey(1, 0.06) : grey(0, 0.055);
    case Color::border:
        return dark ? grey(1, 0.16) : grey(0, 0.16);
    case Color::subtleFill:
        return dark ? grey(1, 0.10) : grey(0, 0.08);
    case Color::selectedFill:
        return dark ? grey(1, 0.15) : grey(0, 0.10);
    case Color::separator:
        return dark ? grey(1, 0.20) : grey(0, 0.16);
    }
    return {};
}

QColor labelColor(Appearance appearance)
{
    return appearance == Appearance::dark ? grey(1, 0.85) : grey(0, 0.85);
}

// Changes the painter for the caller: antialiasing stays on and the pen is left in the label
// colour, ready for the text.
void paintLabelPill(QPainter& painter, const QWidget& widget, double cornerRadius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance current = appearance(widget);
    QPainterPath path;
    // A 100 by 30 widget gets a 98 by 28 pill. The margin keeps the outer half of the border
    // stroke inside the widget.
    path.addRoundedRect(QRectF(widget.rect()).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
    painter.fillPath(path, resolvedColor(Color::floatingBackground, current));
    painter.strokePath(path, QPen(resolvedColor(Color::border, current), 0.5));
    painter.setPen(labelColor(current));
}

} // namespace AdaptiveChrome
