/*
 * Draws synthetic page images from seeded random numbers. generatedPage stacks bands down a white
 * page, all drawn by one Painter from a single random stream, so adding, dropping or reordering
 * one draw changes everything that follows it. drawBar and scribble overwrite part of an existing
 * image from a seed of their own, and frameAt cuts out what a viewport would show.
 */
#include "support/scroll/GeneratedPage.h"

#include <algorithm>
#include <random>

namespace {

class Painter {
public:
    Painter(QImage& image, uint32_t seed)
        : m_image(image)
        , m_random(seed)
    {
    }

    // Both ends are included.
    int uniform(int from, int to) { return std::uniform_int_distribution<int>(from, to)(m_random); }

    void fill(const QRect& rect, QRgb color)
    {
        // A rect wholly outside the image gives an empty intersection, whose bottom lies above its
        // top, so the loop does not run.
        const QRect clipped = rect.intersected(m_image.rect());
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            std::fill(line + clipped.left(), line + clipped.right() + 1, color);
        }
    }

    void set(int x, int y, QRgb color)
    {
        // Glyphs and gradients may reach past the image; those pixels are dropped here.
        if (m_image.rect().contains(x, y)) {
            reinterpret_cast<QRgb*>(m_image.scanLine(y))[x] = color;
        }
    }

    // One glyph: a random pattern of ink in a box on the baseline.
    int glyph(int x, int baseline, QRgb ink)
    {
        const int width = uniform(4, 8);
        // One glyph in four is tall, 12 rows instead of 8.
        const int height = uniform(0, 3) == 0 ? 12 : 8;
        for (int y = baseline - height; y < baseline; ++y) {
            // The last column stays blank as the gap to the next glyph: a width of 6 inks at most
            // 5 columns, yet the caller advances by 6.
            for (int dx = 0; dx < width - 1; ++dx) {
                if (uniform(0, 99) < 45) {
                    set(x + dx, y, ink);
                }
            }
        }
        return width;
    }

    // A line of words from `left` to at most `right`.
    void textLine(int left, int right, int baseline, QRgb ink)
    {
        int x = left;
        while (x < right - 12) {
            const int letters = uniform(2, 9);
            // A glyph is at most 8 wide, so one that starts left of right - 8 ends before `right`,
            // even if that cuts the word short.
            for (int i = 0; i < letters && x < right - 8; ++i) {
                x += glyph(x, baseline, ink);
            }
            x += uniform(5, 9);
        }
    }

    int paragraph(int top, int bottom)
    {
        const int lines = uniform(3, 8);
        int y = top;
        // A line takes 18 rows with its baseline at 14, so even a 12-row glyph stays within rows 2
        // to 13 of it and lines never touch. Where no line fits, `top` comes back unchanged.
        for (int i = 0; i < lines && y + 18 <= bottom; ++i) {
            const int right = m_image.width() * uniform(60, 95) / 100;
            textLine(uniform(16, 30), right, y + 14, qRgb(30, 30, 40));
            y += 18;
        }
        return y;
    }

    void bar(const QRect& rect)
    {
        fill(rect, qRgb(uniform(190, 230), uniform(200, 235), uniform(220, 250)));
        int x = rect.left() + uniform(6, 14);
        // Only the start of a button is bounded: one that begins 61 left of the bar's right edge
        // and is 90 wide runs past it, clipped by the image alone.
        while (x < rect.right() - 60) {
            const int width = uniform(40, 90);
            const QRect button(x, rect.top() + 6, width, std::max(rect.height() - 12, 8));
            fill(button, qRgb(250, 250, 250));
            fill(QRect(button.left(), button.top(), button.width(), 1), qRgb(90, 90, 110));
            fill(QRect(button.left(), button.bottom(), button.width(), 1), qRgb(90, 90, 110));
            textLine(button.left() + 4, button.right() - 2, button.bottom() - 3, qRgb(20, 40, 120));
            x += width + uniform(8, 20);
        }
    }

    void gradient(const QRect& rect)
    {
        for (int y = rect.top(); y <= rect.bottom() && y < m_image.height(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                // Runs from 0 to just under 160 down the band: row 20 of 40 gives 80, hence red
                // 140 and blue 160. Green grows with x instead, so the band varies in both
                // directions.
                const int t = (y - rect.top()) * 160 / std::max(rect.height(), 1);
                set(x, y, qRgb(60 + t, 90 + x * 120 / m_image.width(), 200 - t / 2));
            }
        }
    }

private:
    QImage& m_image;
    std::mt19937 m_random;
};

} // namespace

QImage generatedPage(int width, int height, uint32_t seed)
{
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(qRgb(255, 255, 255));
    Painter painter(page, seed);
    int y = 8;
    while (y < height) {
        // Of ten equally likely values one gives a bar, one a gradient and eight a paragraph.
        const int kind = painter.uniform(0, 9);
        if (kind == 0) {
            const int h = painter.uniform(30, 44);
            painter.bar(QRect(0, y, width, h));
            y += h;
        } else if (kind == 1) {
            const int h = painter.uniform(40, 80);
            painter.gradient(QRect(0, y, width, h));
            y += h;
        } else {
            y = painter.paragraph(y, height);
        }
        // The gap is at least 6 rows, which ends the loop even when a paragraph near the bottom
        // finds no room and returns the same y.
        y += painter.uniform(6, 20);
    }
    return page;
}

void drawBar(QImage& image, const QRect& rect, uint32_t seed)
{
    // A Painter of its own starts the random stream afresh, so the bar's content does not depend
    // on what was drawn before.
    Painter(image, seed).bar(rect);
}

void scribble(QImage& image, const QRect& rect, uint32_t seed)
{
    std::mt19937 random(seed);
    const QRect clipped = rect.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            // One number gives all three channels: 100 becomes red 100, green 155 and blue 188
            // (700 modulo 256).
            const int v = int(random() % 256);
            line[x] = qRgb(v, 255 - v, (v * 7) % 256);
        }
    }
}

QImage frameAt(const QImage& page, int top, int height)
{
    // The copy has its own pixels, so drawing on a frame leaves the page as it was. Rows asked for
    // beyond the page come out black.
    return page.copy(0, top, page.width(), height);
}
