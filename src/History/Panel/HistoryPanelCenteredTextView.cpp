/*
 * Draws one text, laid out at most once for a given look and size. The setters that affect the
 * layout drop the view's own copy through invalidate(), and the next paintEvent() asks
 * textLayout() for a new one. That looks first in the view, then in the shared cache under a key
 * built from the layout's inputs, and calls measure() if both fail. The result carries its own
 * font, colour and rectangles, so painting needs nothing else but the background.
 */
#include "History/Panel/HistoryPanelCenteredTextView.h"

#include "UI/ChromeText.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QTextOption>

#include <cmath>
#include <limits>

namespace {

// Stands between the parts of a cache key. The text goes last there, so a separator inside it
// cannot be taken for the start of another part.
constexpr QChar unitSeparator(0x1F);

// 13 -> "13.0", 12.5 -> "12.5": a double as its shortest exact text.
QString doubleText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Plain whole numbers alone get the suffix: 1e+20 already reads as a double, and infinities
    // and NaN stay as they are.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
        text += QLatin1String(".0");
    }
    return text;
}

// Unlike doubleText(), adds no ".0": 13 stays "13".
QString shortNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// "{{x, y}, {width, height}}".
QString rectText(const QRectF& rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(shortNumber(rect.x()), shortNumber(rect.y()), shortNumber(rect.width()), shortNumber(rect.height()));
}

// Tells measure() whether the width can break the text into more lines, in which case the height
// must come from the laid-out text.
bool wraps(HistoryPanelCenteredTextView::LineBreakMode mode)
{
    using Mode = HistoryPanelCenteredTextView::LineBreakMode;
    return mode == Mode::wordWrapping || mode == Mode::charWrapping;
}

// Clipping and the two wrapping modes give nothing, which leaves the text uncut.
std::optional<Qt::TextElideMode> elision(HistoryPanelCenteredTextView::LineBreakMode mode)
{
    using Mode = HistoryPanelCenteredTextView::LineBreakMode;
    switch (mode) {
    case Mode::truncatingHead:
        return Qt::ElideLeft;
    case Mode::truncatingTail:
        return Qt::ElideRight;
    case Mode::truncatingMiddle:
        return Qt::ElideMiddle;
    default:
        return std::nullopt;
    }
}

} // namespace

HistoryPanelCenteredTextView::HistoryPanelCenteredTextView(QWidget* parent)
    : QWidget(parent)
    , font_(ChromeText::systemFont(13, QFont::DemiBold))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

// Entries in the shared cache can stay: they are stored under the old values, which other labels
// may still use.
void HistoryPanelCenteredTextView::invalidate()
{
    cachedTextLayout_.reset();
    update();
}

void HistoryPanelCenteredTextView::setStringValue(const QString& text)
{
    stringValue_ = text;
    invalidate();
}

void HistoryPanelCenteredTextView::setFont(const QFont& font)
{
    font_ = font;
    invalidate();
}

void HistoryPanelCenteredTextView::setTextColor(const QColor& color)
{
    textColor_ = color;
    invalidate();
}

// The fill is no part of the layout or its key, so a repaint is enough and the measured text is
// kept.
void HistoryPanelCenteredTextView::setBackground(const QColor& color, double cornerRadius)
{
    backgroundColor_ = color;
    backgroundCornerRadius_ = cornerRadius;
    update();
}

void HistoryPanelCenteredTextView::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    invalidate();
}

void HistoryPanelCenteredTextView::setHorizontalInset(double inset)
{
    horizontalInset_ = inset;
    invalidate();
}

void HistoryPanelCenteredTextView::setVerticalInset(double inset)
{
    verticalInset_ = inset;
    invalidate();
}

void HistoryPanelCenteredTextView::setLineBreakMode(LineBreakMode mode)
{
    lineBreakMode_ = mode;
    invalidate();
}

QString HistoryPanelCenteredTextView::textLayoutCacheKey(const QRectF& textBounds) const
{
    // A font sized in points reports a pixel size of -1, and one sized in pixels a point size of
    // -1, so whichever is set is used.
    const double size = font_.pixelSize() > 0 ? double(font_.pixelSize()) : font_.pointSizeF();
    // Holds each value that measure() reads. A new input there must be added here too, or labels
    // that differ in it would share one layout. The colour belongs to it because the layout stores
    // the pen colour.
    const QStringList parts {
        font_.key(),
        doubleText(size),
        QString::number(textColor_.rgba()),
        QString::number(int(alignment_)),
        QString::number(int(lineBreakMode_)),
        doubleText(horizontalInset_),
        doubleText(verticalInset_),
        rectText(textBounds),
        stringValue_,
    };
    return parts.join(unitSeparator);
}

CachedTextLayout HistoryPanelCenteredTextView::measure(const QRectF& textBounds) const
{
    QTextOption option(alignment_);
    option.setWrapMode(lineBreakMode_ == LineBreakMode::wordWrapping ? QTextOption::WrapAtWordBoundaryOrAnywhere
            : lineBreakMode_ == LineBreakMode::charWrapping          ? QTextOption::WrapAnywhere
                                                                     : QTextOption::NoWrap);
    QString shown = stringValue_;
    if (const auto elide = elision(lineBreakMode_)) {
        shown = QFontMetricsF(font_).elidedText(stringValue_, *elide, textBounds.width());
    }
    // Prepared text breaks lines only at the Unicode line separator.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    CachedTextLayout layout;
    layout.text.setTextFormat(Qt::PlainText);
    layout.text.setTextOption(option);
    layout.text.setTextWidth(textBounds.width());
    layout.text.setText(shown);
    // Preparing with the label's font matters for size() below, which would otherwise measure with
    // the default font.
    layout.text.prepare(QTransform(), font_);
    layout.font = font_;
    layout.color = textColor_;
    layout.textBounds = textBounds;
    // A single line keeps its own height; wrapped lines as many as they need.
    const double measured = wraps(lineBreakMode_)
        ? layout.text.size().height()
        : QFontMetricsF(font_).height() * (shown.count(QChar::LineSeparator) + 1);
    // Text taller than the bounds is capped to them, so it starts at their top instead of above
    // it. With bounds from 0 to 40 and a measured 15.3, the height is 16 and the top lies at 20 -
    // 8 = 12.
    const double height = std::min(textBounds.height(), std::ceil(measured));
    layout.textRect = QRectF(textBounds.left(), textBounds.center().y() - height / 2, textBounds.width(), height);
    return layout;
}

std::optional<CachedTextLayout> HistoryPanelCenteredTextView::textLayout()
{
    if (hasCachedTextLayout()) {
        return cachedTextLayout_;
    }
    cachedTextLayout_.reset();
    // Kept together with the layout, since hasCachedTextLayout() compares it with the current size
    // to notice a resize.
    layoutSize_ = size();
    if (stringValue_.isEmpty()) {
        return std::nullopt;
    }
    // The insets count on both sides: a width of 100 with an inset of 8 leaves 84 for the text.
    const QRectF textBounds = QRectF(0, 0, width(), height())
                                  .adjusted(horizontalInset_, verticalInset_, -horizontalInset_, -verticalInset_);
    if (textBounds.width() <= 0 || textBounds.height() <= 0) {
        return std::nullopt;
    }
    HistoryPanelTextLayoutCache& cache = HistoryPanelTextLayoutCache::shared();
    const QString key = textLayoutCacheKey(textBounds);
    if (auto cached = cache.object(key)) {
        cachedTextLayout_ = std::move(cached);
        return cachedTextLayout_;
    }
    cachedTextLayout_ = measure(textBounds);
    cache.insert(key, *cachedTextLayout_, HistoryPanelTextLayoutCache::cost(stringValue_));
    return cachedTextLayout_;
}

void HistoryPanelCenteredTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (backgroundColor_.alpha() > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(backgroundColor_);
        painter.drawRoundedRect(QRectF(rect()), backgroundCornerRadius_, backgroundCornerRadius_);
    }
    const std::optional<CachedTextLayout> layout = textLayout();
    if (!layout) {
        return;
    }
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Set after the fill, which covers the insets too. It cuts off text that is too wide or too
    // tall for the bounds.
    painter.setClipRect(layout->textBounds);
    // The same font the text was prepared with; a different one would make Qt lay the text out
    // again.
    painter.setFont(layout->font);
    painter.setPen(layout->color);
    painter.drawStaticText(layout->textRect.topLeft(), layout->text);
}
