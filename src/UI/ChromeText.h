#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Fonts and text placement shared by our small floating windows. Sizes are
// in points, one point being one device-independent pixel.
namespace ChromeText {

QFont systemFont(double sizePt, QFont::Weight weight);
QFont monospacedDigitFont(double sizePt, QFont::Weight weight);
// The system font when its ten digits share one advance (so numbers line up),
// else the monospaced font.
QFont evenDigitSystemFont(double sizePt, QFont::Weight weight);
// The system font with the colour emoji family, when one is installed, tried
// first: text fallback does not honour the emoji presentation selector and
// would take a plain symbol glyph from the system font.
QFont emojiFont(double sizePt);

// The width and height of one line of text.
QSizeF measure(const QString& text, const QFont& font);

// Draws one line of text in a widget-space rectangle, elided when too wide,
// its glyphs centred vertically on the rectangle's middle.
void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment horizontal,
    Qt::TextElideMode elide);

} // namespace ChromeText
