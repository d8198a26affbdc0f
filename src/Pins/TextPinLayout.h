#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;
class QTextDocument;
class QTextEdit;

// The look and measurements of a text pin's card. The card is light in
// light and dark appearance alike.
namespace TextPinLayout {

inline constexpr double padding = 17;
inline constexpr double minTextWidth = 120;
inline constexpr double minCardWidth = 220;
inline constexpr double minCardHeight = 72;
inline constexpr double maxCardWidth = 560;
inline constexpr double lineSpacing = 3;
inline constexpr double cornerRadius = 10;

const QFont& font();
QColor textColor();

// CRLF becomes LF and trailing white space goes; leading white space stays.
QString previewText(const QString& text);
// The card size of the text for the greatest card width.
QSizeF size(const QString& text, double maxWidth);
// The greatest card width on a visible frame of that width.
double maxWidth(double visibleWidth);
// Puts the text into a text view with the card's font, colour and spacing.
void configure(QTextEdit& view, const QString& text);
// Lays the text into a document the way the card's text view does.
void layOut(QTextDocument& document, const QString& text, double textWidth);
// Draws the card into the rectangle (widget coordinates).
void drawBackground(QPainter& painter, const QRectF& rect);

} // namespace TextPinLayout
