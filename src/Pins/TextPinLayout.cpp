/*
 * Measures and draws the card of a text pin. The size is found by laying the text into a scratch
 * document, and the shown text view gets the same line breaks and format through applyFormat, so
 * that the measured card fits what the view shows. The notice is measured and drawn with one font
 * and one gap for the same reason. A long text is bounded by excerpt; the measuring itself sets no
 * limit.
 */
#include "Pins/TextPinLayout.h"

#include "UI/ChromeText.h"
#include "Utilities/Localizer.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace TextPinLayout {

namespace {

QString normalizedLineBreaks(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

// Formats the blocks that exist now, so it has to run after setPlainText, which replaces them.
void applyFormat(QTextDocument& document)
{
    document.setDefaultFont(font());
    // A document has a margin by default, which would add to the card's padding and wrap the text
    // earlier.
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(block);
    QTextCharFormat characters;
    characters.setFont(font());
    characters.setForeground(textColor());
    cursor.mergeCharFormat(characters);
}

constexpr double noticeGap = 6;

const QFont& noticeFont()
{
    static const QFont instance = ChromeText::systemFont(11, QFont::Normal);
    return instance;
}

QString noticeText(Notice notice)
{
    return Localizer::string(
        notice == Notice::unfinished ? QStringLiteral("textPinUnfinished") : QStringLiteral("textPinCut"));
}

QRectF noticeTextRect(Notice notice, double width)
{
    // The height is practically unbounded, so the wrapped notice is measured whole.
    return QFontMetricsF(noticeFont())
        .boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e6), Qt::TextWordWrap, noticeText(notice));
}

} // namespace

const QFont& font()
{
    static const QFont instance = ChromeText::systemFont(15, QFont::Normal);
    return instance;
}

QColor textColor()
{
    return QColor::fromRgbF(0.08f, 0.08f, 0.08f, 1.0f);
}

QString previewText(const QString& text)
{
    // A text of nothing but white space comes out empty.
    QString result = normalizedLineBreaks(text);
    qsizetype end = result.size();
    while (end > 0 && result.at(end - 1).isSpace()) {
        --end;
    }
    result.truncate(end);
    return result;
}

Excerpt excerpt(const QString& text)
{
    return excerpt(Pasteboard::TextPrefix { text, true });
}

Excerpt excerpt(const Pasteboard::TextPrefix& start, bool arrivedLate)
{
    Pasteboard::TextPrefix shown = PasteboardText::prefixOf(start.text, maxCharacters);
    // Starts where the shown text really ends, which can be before maxCharacters when the bound
    // would split a character.
    const QStringView rest = QStringView(start.text).mid(shown.text.size());
    // With 20000 letters and 50 spaces, the rest is all space and no notice is needed; one letter
    // among the spaces makes it a cut. An empty rest counts as all space. An incomplete start gets
    // a notice in any case, as nobody knows what followed.
    const bool onlySpaceLeftOut
        = start.isComplete && std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isSpace(); });
    if (onlySpaceLeftOut) {
        return { std::move(shown.text), Notice::none };
    }
    // All that came is shown, and it stopped coming before the bound.
    const Notice notice = arrivedLate && shown.isComplete ? Notice::unfinished : Notice::cut;
    return { std::move(shown.text), notice };
}

void layOut(QTextDocument& document, const QString& text, double textWidth)
{
    document.setPlainText(normalizedLineBreaks(text));
    applyFormat(document);
    document.setTextWidth(textWidth);
}

QSizeF size(const QString& text, double maxWidth, Notice notice)
{
    // With maxWidth 560 the text may take 560 - 34 = 526.
    const double textMax = std::max(maxWidth - 2 * padding, minTextWidth);
    QTextDocument document;
    layOut(document, text, textMax);
    const double measured = std::max(std::ceil(document.idealWidth()), 1.0);
    // A measured width of 101 gives 135, raised to minCardWidth 220. The limit by maxWidth comes
    // last, so it wins over the minimum.
    const double cardWidth
        = std::ceil(std::min(std::max(std::min(measured, textMax) + 2 * padding, minCardWidth), maxWidth));
    const double textWidth = std::max(std::max(cardWidth - 2 * padding, minTextWidth), 1.0);
    // The card can leave another width than the one first laid out, such as 220 - 34 = 186, so the
    // text is wrapped again before its height is read.
    document.setTextWidth(textWidth);
    const double usedHeight = document.documentLayout()->documentSize().height();
    const double textHeight = std::max(std::ceil(usedHeight), 1.0) + noticeHeight(notice, cardWidth);
    // A text 20 high without a notice needs 54 and gets minCardHeight, 72.
    const double cardHeight = std::ceil(std::max(textHeight + 2 * padding, minCardHeight));
    return QSizeF(cardWidth, cardHeight);
}

double noticeHeight(Notice notice, double cardWidth)
{
    if (notice == Notice::none) {
        return 0;
    }
    // The gap is part of the band, and drawNotice takes the same gap off the top again.
    return noticeGap + std::ceil(noticeTextRect(notice, cardWidth - 2 * padding).height());
}

void drawNotice(QPainter& painter, const QRectF& band, Notice notice)
{
    painter.save();
    painter.setFont(noticeFont());
    painter.setPen(QColor::fromRgbF(0.4f, 0.4f, 0.4f, 1.0f));
    painter.drawText(
        band.adjusted(0, noticeGap, 0, 0), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, noticeText(notice));
    painter.restore();
}

double maxWidth(double visibleWidth)
{
    // A visible width of 1000 gives 560, 400 gives 320, and 250 gives 220 instead of 170.
    return std::min(std::max(visibleWidth - 80, minCardWidth), maxCardWidth);
}

void configure(QTextEdit& view, const QString& text)
{
    view.document()->setPlainText(normalizedLineBreaks(text));
    applyFormat(*view.document());
    // The format set above covers the text already there; these calls also set the one at the
    // caret, which newly typed text takes on.
    view.setFont(font());
    view.setTextColor(textColor());
    view.setCurrentFont(font());
    view.setLineWrapMode(QTextEdit::WidgetWidth);
    // The view keeps its caret in sight, and the new text left it at the end:
    // a text longer than the card shows its start.
    view.moveCursor(QTextCursor::Start);
}

void drawBackground(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The pen is 1 wide and centred on the path, so moving the path in by half keeps the whole
    // border inside the rectangle.
    card.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(card, QColor::fromRgbF(0.98f, 0.98f, 0.98f, 0.97f));
    painter.strokePath(card, QPen(QColor::fromRgbF(0.12f, 0.12f, 0.12f, 0.14f), 1));
    painter.restore();
}

} // namespace TextPinLayout
