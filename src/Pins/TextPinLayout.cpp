#include "Pins/TextPinLayout.h"

#include "UI/ChromeText.h"

#include <QAbstractTextDocumentLayout>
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

void applyFormat(QTextDocument& document)
{
    document.setDefaultFont(font());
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
    QString result = normalizedLineBreaks(text);
    qsizetype end = result.size();
    while (end > 0 && result.at(end - 1).isSpace()) {
        --end;
    }
    result.truncate(end);
    return result;
}

void layOut(QTextDocument& document, const QString& text, double textWidth)
{
    document.setPlainText(normalizedLineBreaks(text));
    applyFormat(document);
    document.setTextWidth(textWidth);
}

QSizeF size(const QString& text, double maxWidth)
{
    const double textMax = std::max(maxWidth - 2 * padding, minTextWidth);
    QTextDocument document;
    layOut(document, text, textMax);
    const double measured = std::max(std::ceil(document.idealWidth()), 1.0);
    const double cardWidth
        = std::ceil(std::min(std::max(std::min(measured, textMax) + 2 * padding, minCardWidth), maxWidth));
    const double textWidth = std::max(std::max(cardWidth - 2 * padding, minTextWidth), 1.0);
    document.setTextWidth(textWidth);
    const double usedHeight = document.documentLayout()->documentSize().height();
    const double cardHeight = std::ceil(std::max(std::max(std::ceil(usedHeight), 1.0) + 2 * padding, minCardHeight));
    return QSizeF(cardWidth, cardHeight);
}

double maxWidth(double visibleWidth)
{
    return std::min(std::max(visibleWidth - 80, minCardWidth), maxCardWidth);
}

void configure(QTextEdit& view, const QString& text)
{
    view.document()->setPlainText(normalizedLineBreaks(text));
    applyFormat(*view.document());
    view.setFont(font());
    view.setTextColor(textColor());
    view.setCurrentFont(font());
    view.setLineWrapMode(QTextEdit::WidgetWidth);
}

void drawBackground(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(card, QColor::fromRgbF(0.98f, 0.98f, 0.98f, 0.97f));
    painter.strokePath(card, QPen(QColor::fromRgbF(0.12f, 0.12f, 0.12f, 0.14f), 1));
    painter.restore();
}

} // namespace TextPinLayout
