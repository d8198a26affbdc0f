/*
 * Draws one emoji cell and reports a left press on it. setSelected and the enter and leave
 * handlers only store a flag and ask for a repaint, and paintEvent derives the look from those
 * flags. A press does not mark the cell: it passes the emoji to onSelect, and the selected state
 * changes only through setSelected.
 */
#include "Editor/Window/EmojiChoiceView.h"

#include "Editor/Annotations/EmojiGlyphRenderer.h"
#include "UI/AccentGreen.h"
#include "UI/AdaptiveChrome.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

EmojiChoiceView::EmojiChoiceView(const QString& emoji, double fontSize, const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , emoji_(emoji)
    , fontSize_(fontSize)
{
    setGeometry(frame);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(emoji);
}

void EmojiChoiceView::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void EmojiChoiceView::mousePressEvent(QMouseEvent* event)
{
    // Calling an empty std::function would throw, so a cell without a receiver ignores the press.
    if (event->button() == Qt::LeftButton && onSelect) {
        onSelect(emoji_);
    }
}

void EmojiChoiceView::enterEvent(QEnterEvent*)
{
    hovering_ = true;
    update();
}

void EmojiChoiceView::leaveEvent(QEvent*)
{
    hovering_ = false;
    update();
}

void EmojiChoiceView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto appearance = AdaptiveChrome::appearance(*this);
    if (selected_ || hovering_) {
        QPainterPath back;
        // The inset leaves room for the outline: half of its 1.4 width lies outside the path,
        // within the 1.5 margin.
        back.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
        painter.fillPath(back,
            AdaptiveChrome::resolvedColor(
                selected_ ? AdaptiveChrome::Color::selectedFill : AdaptiveChrome::Color::subtleFill, appearance));
        if (selected_) {
            painter.strokePath(back, QPen(accentGreen(), 1.4));
        }
    }
    // The same glyph the canvas stamps, at about the font size.
    const PointImage glyph = EmojiGlyphRenderer::image(emoji_);
    // A font size of 23 gives a side of 26.45, which leaves about 2.8 on each side of a 32-wide
    // cell.
    const double side = fontSize_ * 1.15;
    const QRectF target(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    painter.drawImage(target, glyph.pixels);
}
