#include "Editor/Annotations/EmojiGlyphRenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

namespace EmojiGlyphRenderer {
namespace {

// Rendered at twice its point size so it stays sharp on 2x surfaces.
constexpr int pixelScale = 2;

QHash<QString, PointImage>& cache()
{
    static QHash<QString, PointImage> pictures;
    return pictures;
}

} // namespace

PointImage image(const QString& emoji)
{
    auto& pictures = cache();
    if (auto it = pictures.constFind(emoji); it != pictures.constEnd()) {
        return it.value();
    }
    const int side = static_cast<int>(glyphPoints) * pixelScale;
    QImage pixels(side, side, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    QPainter painter(&pixels);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(pixelScale, pixelScale);
    QFont font;
    // The colour font first: text fonts cover some emoji code points too and
    // would draw them in black and white.
    font.setFamilies({ QStringLiteral("Noto Color Emoji"), font.family() });
    font.setPixelSize(96);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QSizeF text(metrics.horizontalAdvance(emoji), metrics.height());
    painter.drawText(
        QRectF((glyphPoints - text.width()) / 2, (glyphPoints - text.height()) / 2, text.width(), text.height()),
        Qt::AlignCenter, emoji);
    painter.end();
    const PointImage picture(pixels, QSizeF(glyphPoints, glyphPoints));
    pictures.insert(emoji, picture);
    return picture;
}

int cachedCount()
{
    return static_cast<int>(cache().size());
}

} // namespace EmojiGlyphRenderer
