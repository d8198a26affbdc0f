/*
 * Paints synthetic screen pictures from fixed seeds, so that benchmarks have input of a known kind
 * without loading image files. Most pictures draw their variation from a local generator that
 * starts from the same state on each call and is handed by reference to the helpers. The order of
 * the drawing calls is therefore part of the result: one extra draw shifts everything random that
 * follows it. Shapes and text go through QPainter, while the photo areas are written straight into
 * the pixel rows.
 */
#include "support/DesktopPictures.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QRect>
#include <QStringList>
#include <QString>

#include <cstdint>

namespace DesktopPictures {

namespace {

// Small, fixed generator so the fixture is identical on every machine.
struct XorShift {
    // Must not be zero: shifts and exclusive-ors of zero give zero, and the sequence would never
    // leave it.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state >> 32);
    }
    // Both ends are included, and hi must not be below lo. For range(6, 18) the remainder by 13 is
    // 0 to 12, which gives 6 to 18.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1)); }
};

// The area must lie inside the image, because nothing here clips it, and the image must have
// 32-bit pixels, because each row is written as QRgb.
void drawPhoto(QImage& image, const QRect& area, XorShift& random)
{
    // A smooth colour field (sky over ground) with per-pixel sensor noise, so
    // the area compresses like a photograph rather than like flat UI.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Runs from 0 at the top row to just under 1 at the bottom one. At the left edge the
        // colour goes from about (60, 170, 200) to (180, 110, 60) before noise.
        const double v = double(y - area.top()) / area.height();
        for (int x = area.left(); x <= area.right(); ++x) {
            const double u = double(x - area.left()) / area.width();
            int r = int(60 + 120 * v + 40 * u);
            int g = int(110 + 60 * (1 - v) + 30 * u * v);
            int b = int(200 - 140 * v);
            // A remainder by 49 is 0 to 48, so the noise is -24 to 24. Red and blue take it whole;
            // green takes half and adds -4 to 4 of its own, so the channels vary together without
            // being equal.
            const int noise = int(random.next() % 49) - 24;
            r = qBound(0, r + noise, 255);
            g = qBound(0, g + noise / 2 + int(random.next() % 9) - 4, 255);
            b = qBound(0, b + noise, 255);
            line[x] = qRgb(r, g, b);
        }
    }
}

// The area gives the left edge and the vertical span; its width is not used, and the length of a
// row follows from the random word and letter counts. Font and pen stay set on the painter
// afterwards, so later shapes must set their own pen.
void drawTextRows(QPainter& painter, const QRect& area, int fontPx, XorShift& random)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(fontPx);
    painter.setFont(font);
    painter.setPen(QColor(40, 44, 52));
    const int lineHeight = fontPx * 3 / 2;
    // y is the baseline, hence the start one line height below the top. With 30 pixels the step is
    // 45, and an area 190 high, as in the cards, gets four rows.
    for (int y = area.top() + lineHeight; y < area.bottom(); y += lineHeight) {
        QString row;
        const int words = random.range(6, 18);
        for (int w = 0; w < words; ++w) {
            const int letters = random.range(2, 10);
            for (int c = 0; c < letters; ++c) {
                row.append(QChar(u'a' + random.range(0, 25)));
            }
            row.append(QLatin1Char(' '));
        }
        painter.drawText(QPoint(area.left(), y), row);
    }
}

} // namespace

// Many offsets are fixed, so the layout needs a large picture: the photo region starts at 1760 and
// is height - 1860 high, and vanishes at heights of 1860 or less.
QImage windowsAndText(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(246, 247, 249));
    XorShift random;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Title bar with a gradient, tool strip, sidebar: flat and graded UI areas.
    QLinearGradient title(0, 0, 0, 120);
    title.setColorAt(0, QColor(232, 234, 238));
    title.setColorAt(1, QColor(208, 212, 220));
    painter.fillRect(QRect(0, 0, width, 120), title);
    painter.fillRect(QRect(0, 120, width, 90), QColor(250, 250, 252));
    painter.fillRect(QRect(0, 210, width / 6, height - 210), QColor(236, 238, 242));
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(QColor(i == 0 ? 0xff5f57 : i == 1 ? 0xfebc2e : 0x28c840));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(50 + i * 60, 60), 18, 18);
    }
    for (int i = 0; i < 14; ++i) {
        painter.setBrush(QColor(200, 205, 215));
        painter.drawRoundedRect(QRect(40 + i * 110, 140, 80, 50), 10, 10);
    }
    drawTextRows(painter, QRect(40, 240, width / 6 - 80, height - 300), 30, random);

    // Main column: headings, paragraphs, a banner gradient, rules.
    const int left = width / 6 + 80;
    QLinearGradient banner(left, 0, width - 80, 0);
    banner.setColorAt(0, QColor(38, 99, 235));
    banner.setColorAt(1, QColor(147, 51, 234));
    painter.fillRect(QRect(left, 260, width - left - 80, 360), banner);
    drawTextRows(painter, QRect(left, 680, width / 2 - left, 1400), 34, random);
    painter.setPen(QPen(QColor(210, 214, 222), 3));
    for (int y = 2150; y < height - 100; y += 180) {
        painter.drawLine(left, y, width / 2 - 60, y);
    }
    drawTextRows(painter, QRect(left, 2160, width / 2 - left, height - 2260), 28, random);

    // Cards with buttons and a radial highlight on the right.
    for (int i = 0; i < 4; ++i) {
        const QRect card(width / 2 + 40, 680 + i * 260, width / 2 - 120, 220);
        painter.setPen(QPen(QColor(220, 223, 230), 2));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(card, 16, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(37, 99, 235));
        painter.drawRoundedRect(QRect(card.right() - 300, card.top() + 70, 240, 80), 12, 12);
        drawTextRows(painter, card.adjusted(30, 10, -360, -20), 30, random);
    }
    // Ends painting before drawPhoto writes to the pixels directly, so no painter is active on the
    // image at that time.
    painter.end();

    drawPhoto(image, QRect(width / 2 + 40, 1760, width / 2 - 120, height - 1860), random);
    return image;
}

QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    XorShift random;
    drawPhoto(image, image.rect(), random);
    return image;
}

QImage scatteredBlocks()
{
    QImage pixels(5120, 2880, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(250, 250, 252));
    QPainter painter(&pixels);
    QRandomGenerator rng(3);
    for (int i = 0; i < 400; ++i) {
        // Blocks start at most at 4999 and are up to 419 wide, so some may be cut at the right
        // edge; the lowest ends at 2868, inside the picture.
        painter.fillRect(QRect(rng.bounded(5000), rng.bounded(2800), 20 + rng.bounded(400), 10 + rng.bounded(60)),
            QColor::fromRgb(rng.generate() | 0xFF000000));
    }
    return pixels;
}

QImage textColumns()
{
    QImage canvas(1920, 1080, QImage::Format_RGB32);
    canvas.fill(QColor(250, 250, 250));
    QPainter painter(&canvas);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    const QStringList words = QStringLiteral("capture screen window region text recognition translate settings "
                                             "history editor annotation shortcut clipboard upload record pin image "
                                             "export format quality shadow border")
                                  .split(QLatin1Char(' '));
    XorShift random;
    for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < 36; ++row) {
            QStringList line;
            for (int w = 0; w < 9; ++w) {
                // The upper end is included in range(), hence the size less one.
                line.append(words[random.range(0, int(words.size()) - 1)]);
            }
            painter.drawText(40 + column * 960, 40 + row * 28, line.join(QLatin1Char(' ')));
        }
    }
    return canvas;
}

} // namespace DesktopPictures
