#pragma once

#include <QColor>
#include <QString>

class QPainter;
class QPalette;
class QWidget;

// The palette of every floating panel, toolbar, card, toast and tooltip. Each
// colour has a dark and a light form; which one applies follows the widget's
// palette (a dark window colour means a dark appearance), re-evaluated when
// the palette changes.
namespace AdaptiveChrome {

enum class Color {
    floatingBackground,
    toolbarBackground,
    panelBackground,
    popoverBackground,
    cardBackground,
    border,
    subtleFill,
    selectedFill,
    separator,
};

enum class Appearance { light, dark };

// "vistel.<member>".
QString colorName(Color color);

// Dark exactly when the palette's window colour is darker than mid-grey.
bool isDark(const QPalette& palette);
Appearance appearance(const QPalette& palette);
Appearance appearance(const QWidget& widget);

QColor resolvedColor(Color color, Appearance appearance);
inline QColor resolvedColor(Color color, const QPalette& palette)
{
    return resolvedColor(color, appearance(palette));
}

// The system's label colour for text drawn on our surfaces.
QColor labelColor(Appearance appearance);

// The rounded pill behind the text of a chip, toast or tooltip: the widget's
// rect inset by 1, floating background, hairline border. Leaves the painter
// antialiased with the label colour as its pen, ready for the text.
void paintLabelPill(QPainter& painter, const QWidget& widget, double cornerRadius);

} // namespace AdaptiveChrome
