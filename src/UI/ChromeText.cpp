/*
 * Builds fonts at pixel sizes and places single lines by the shape of their glyphs.
 * evenDigitSystemFont and emojiFont both start from systemFont, and the first falls back to
 * monospacedDigitFont; measure and drawLine work with the font they are handed.
 */
#include "UI/ChromeText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ChromeText {

QFont systemFont(double sizePt, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Qt accepts only pixel sizes above 0, hence the lower limit: 12.5 becomes 13 and 0.3 becomes
    // 1.
    font.setPixelSize(std::max(1, int(std::lround(sizePt))));
    font.setWeight(weight);
    return font;
}

QFont monospacedDigitFont(double sizePt, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(std::max(1, int(std::lround(sizePt))));
    font.setWeight(weight);
    return font;
}

QFont evenDigitSystemFont(double sizePt, QFont::Weight weight)
{
    const QFont font = systemFont(sizePt, weight);
    // The font's own advances: hinting may round one digit differently.
    QFont design = font;
    design.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(design);
    const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        // The comparison is exact: a single digit whose advance differs from that of 0 is enough
        // to switch to the fixed font.
        if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero) {
            return monospacedDigitFont(sizePt, weight);
        }
    }
    return font;
}

QFont emojiFont(double sizePt)
{
    // Searched once, on first use, so a font installed later goes unnoticed. The whole list is
    // tried for the first name before the second, so a colour family wins wherever it stands in
    // the list.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString& wanted : { QStringLiteral("Color Emoji"), QStringLiteral("Emoji") }) {
            for (const QString& name : families) {
                if (name.contains(wanted, Qt::CaseInsensitive)) {
                    return name;
                }
            }
        }
        return QString();
    }();
    QFont font = systemFont(sizePt, QFont::Normal);
    if (!family.isEmpty()) {
        font.setFamilies({ family, font.family() });
    }
    return font;
}

QSizeF measure(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment horizontal,
    Qt::TextElideMode elide)
{
    if (text.isEmpty() || rect.width() <= 0) {
        return;
    }
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, elide, rect.width());
    // The box is relative to the baseline, with negative y above it. Glyphs from -9 to 0 in a rect
    // centred on y 20 have their middle at -4.5, which puts the baseline at 24.5.
    QRectF glyphs = metrics.tightBoundingRect(shown);
    // Text without ink, such as a space, has an empty box; the font's ascent and descent stand in
    // for it.
    if (glyphs.isEmpty()) {
        glyphs = QRectF(0, -metrics.ascent(), 1, metrics.ascent() + metrics.descent());
    }
    const double baseline = rect.center().y() - glyphs.center().y();
    const double width = metrics.horizontalAdvance(shown);
    double x = rect.left();
    if (horizontal & Qt::AlignRight) {
        x = rect.right() - width;
    } else if (horizontal & Qt::AlignHCenter) {
        x = rect.center().x() - width / 2;
    }
    painter.save();
    // Intersecting respects a clip the caller has already set.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setFont(font);
    painter.drawText(QPointF(x, baseline), shown);
    painter.restore();
}

} // namespace ChromeText
