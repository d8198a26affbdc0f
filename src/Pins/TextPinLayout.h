#pragma once

#include "Platform/Pasteboard.h"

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
// A pin shows at most this many characters of a text: a longer one is cut
// there, and the card says so under the text. A little more is read, to
// tell a cut text from one that ends in white space.
inline constexpr qsizetype maxCharacters = 20000;
inline constexpr qsizetype readCharacters = maxCharacters + 4096;

// Whether the card says that its text was cut: at the bound, or where the
// program that copied it stopped sending in time.
enum class Notice { none, cut, unfinished };

// What a pin shows of a text: its start, at most maxCharacters, never half
// a character; `notice` is cut when more than white space was left out.
struct Excerpt {
    QString text;
    Notice notice = Notice::none;
};
Excerpt excerpt(const QString& text);
// The same from the start of a text, which may have gone on; when it
// arrived late, all of it is shown and the notice is unfinished.
Excerpt excerpt(const Pasteboard::TextPrefix& start, bool arrivedLate = false);

const QFont& font();
QColor textColor();

// CRLF becomes LF and trailing white space goes; leading white space stays.
QString previewText(const QString& text);
// The card size of the text for the greatest card width, with the band of
// the notice under the text when there is one.
QSizeF size(const QString& text, double maxWidth, Notice notice = Notice::none);
// The band under the text that holds the notice, for a card width: its
// height, and the notice drawn into it (widget coordinates).
double noticeHeight(Notice notice, double cardWidth);
void drawNotice(QPainter& painter, const QRectF& band, Notice notice);
// The greatest card width on a visible frame of that width.
double maxWidth(double visibleWidth);
// Puts the text into a text view with the card's font, colour and spacing,
// the caret and the view at its start.
void configure(QTextEdit& view, const QString& text);
// Lays the text into a document the way the card's text view does.
void layOut(QTextDocument& document, const QString& text, double textWidth);
// Draws the card into the rectangle (widget coordinates).
void drawBackground(QPainter& painter, const QRectF& rect);

} // namespace TextPinLayout
