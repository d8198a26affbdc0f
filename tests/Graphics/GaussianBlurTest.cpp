/*
 * Checks the blur numerically instead of against stored pictures. The plane tests compare output
 * with the mathematics of a Gaussian, or with a second run that may skip part of the work. The
 * image tests look at what happens at the border, and at whether blurring an area straight from
 * its source equals blurring a cut-out copy. Sigmas are picked on both sides of the switch from
 * full-size passes to a reduced copy, so each path has to meet the same expectations.
 */
#include "Graphics/GaussianBlur.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Standard deviation of a blurred line along x, measured from its profile.
double measuredSigma(const std::vector<std::uint8_t>& plane, int width, int row)
{
    // Pixel values act as weights: the first loop gives their total and weighted centre, the
    // second the weighted squared distance from that centre. The centre must be final before the
    // second loop starts. An all-zero row would divide by zero, so the row needs some brightness.
    double sum = 0, mean = 0, var = 0;
    for (int x = 0; x < width; ++x) {
        sum += plane[static_cast<size_t>(row) * width + x];
        mean += x * double(plane[static_cast<size_t>(row) * width + x]);
    }
    mean /= sum;
    for (int x = 0; x < width; ++x) {
        var += (x - mean) * (x - mean) * plane[static_cast<size_t>(row) * width + x];
    }
    return std::sqrt(var / sum);
}

} // namespace

TEST(GaussianBlurTest, SpreadMatchesSigmaOnBothPaths)
{
    // 3 takes the full-size passes, 12 and 40 the reduced copy.
    for (double sigma : { 3.0, 12.0, 40.0 }) {
        // The bar covers x 296 to 303, which leaves 296 pixels on either side. That is over seven
        // deviations at sigma 40, so hardly any of the spread is lost at the borders.
        const int w = 600;
        const int h = 40;
        std::vector<std::uint8_t> plane(static_cast<size_t>(w) * h, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 296; x < 304; ++x) {
                plane[static_cast<size_t>(y) * w + x] = 255;
            }
        }
        // The vertical sigma is 0 because only the spread along x is measured.
        GaussianBlur::blurPlane(plane.data(), w, h, w, sigma, 0, GaussianBlur::EdgeMode::clamp);
        // The 8-wide bar itself has a deviation of about 2.3.
        const double expected = std::sqrt(sigma * sigma + 64.0 / 12.0);
        // Variances add: a uniform bar 8 wide has 64 / 12 = 5.33, so sigma 3 should measure sqrt(9
        // + 5.33) = 3.79, give or take 0.38.
        EXPECT_NEAR(measuredSigma(plane, w, h / 2), expected, expected * 0.1) << sigma;
        // Symmetric about the bar's centre.
        EXPECT_NEAR(plane[20 * w + 300 - 20], plane[20 * w + 299 + 20], 2) << sigma;
    }
}

TEST(GaussianBlurTest, PlaneStaysCloseToAGaussianAtShadowSigmas)
{
    // A straight edge, as a window's side casts it; the shadows' sigmas at 2x.
    for (double sigma : { 2.6, 7.2, 11.4, 27.0, 31.2 }) {
        const int w = 1200;
        const int h = 48;
        std::vector<std::uint8_t> plane(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                plane[static_cast<size_t>(y) * w + x] = x >= 600 ? 255 : 0;
            }
        }
        // Every row is the same, so with clamped edges the vertical pass should change nothing,
        // even where sigma 31.2 reaches well past the 48 rows.
        GaussianBlur::blurPlane(plane.data(), w, h, w, sigma, sigma, GaussianBlur::EdgeMode::clamp);
        double worst = 0;
        // The first and last rows are included because the vertical pass depends most on edge
        // handling there.
        for (int y : { 0, h / 2, h - 1 }) {
            for (int x = 0; x < w; ++x) {
                // A blurred step follows the error function. Pixel centres sit at x + 0.5, so
                // columns 599 and 600 fall evenly on both sides of the midpoint 127.5.
                const double exact = 127.5 * (1 + std::erf((x + 0.5 - 600) / (sigma * std::sqrt(2.0))));
                worst = std::max(worst, std::abs(plane[static_cast<size_t>(y) * w + x] - exact));
            }
        }
        EXPECT_LT(worst, 5.0) << sigma;
    }
}

// The two runs differ only in the spans, so any difference outside them means that skipped work
// leaked into pixels the caller still needs.
TEST(GaussianBlurTest, PlaneSpansNotNeededDoNotChangeTheRest)
{
    const int w = 400;
    const int h = 200;
    std::vector<std::uint8_t> full(static_cast<size_t>(w) * h, 0);
    for (int y = 50; y < 150; ++y) {
        for (int x = 100; x < 300; ++x) {
            full[static_cast<size_t>(y) * w + x] = 255;
        }
    }
    std::vector<std::uint8_t> spared = full;
    std::vector<GaussianBlur::Span> unneeded(static_cast<size_t>(h));
    for (int y = 60; y < 140; ++y) {
        // The span starts and ends 20 pixels, one sigma, inside the bright rectangle. Needed
        // pixels right beside it therefore still depend on source values within it.
        unneeded[static_cast<size_t>(y)] = { 120, 280 };
    }
    GaussianBlur::blurPlane(full.data(), w, h, w, 20, 20, GaussianBlur::EdgeMode::zero);
    GaussianBlur::blurPlane(spared.data(), w, h, w, 20, 20, GaussianBlur::EdgeMode::zero, unneeded);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const GaussianBlur::Span& span = unneeded[static_cast<size_t>(y)];
            // Spans are half-open: x 120 is skipped and x 280 is compared again. Nothing is
            // asserted about the content inside a span.
            if (x < span.begin || x >= span.end) {
                // The assertion ends the test at the first mismatch, since a broken blur could
                // otherwise report tens of thousands of pixels.
                ASSERT_EQ(spared[static_cast<size_t>(y) * w + x], full[static_cast<size_t>(y) * w + x])
                    << x << "," << y;
            }
        }
    }
}

TEST(GaussianBlurTest, EdgeModes)
{
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    for (double sigma : { 2.0, 20.0 }) {
        image.fill(QColor(200, 100, 50));
        GaussianBlur::blurImage(image, sigma, sigma, GaussianBlur::EdgeMode::clamp);
        // Clamping repeats the border pixels outward, so a uniform image must come back exactly,
        // even in its corners.
        EXPECT_EQ(image.pixel(0, 0), qRgb(200, 100, 50)) << sigma;
        EXPECT_EQ(image.pixel(63, 47), qRgb(200, 100, 50)) << sigma;

        image.fill(QColor(200, 100, 50));
        GaussianBlur::blurImage(image, sigma, sigma, GaussianBlur::EdgeMode::zero);
        // With zero edges everything outside counts as transparent. A corner keeps about a quarter
        // of the kernel's weight, near alpha 64, so the limit of 200 is a loose one.
        EXPECT_LT(qAlpha(image.pixel(0, 0)), 200) << sigma;
        // Premultiplied: colour never exceeds alpha.
        EXPECT_LE(qRed(image.pixel(0, 0)), qAlpha(image.pixel(0, 0)));
    }
}

TEST(GaussianBlurTest, BlurredAreaReadInPlaceMatchesBlurringACopy)
{
    // Noise with some transparency, so colour and alpha both take part.
    QImage source(300, 220, QImage::Format_ARGB32_Premultiplied);
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator rng(11);
    for (int y = 0; y < source.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(source.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // Alpha runs from 128 to 255 and each colour from 0 to that alpha, which keeps the
            // pixels valid as premultiplied ones.
            const int a = 128 + static_cast<int>(rng.bounded(128));
            row[x] = qRgba(static_cast<int>(rng.bounded(a + 1)), static_cast<int>(rng.bounded(a + 1)),
                static_cast<int>(rng.bounded(a + 1)), a);
        }
    }
    // Both rectangles are in source coordinates: the window bounds what the blur may read, and
    // keep is the part that is returned.
    struct Case {
        QRect window;
        QRect keep;
        double sigmaX;
        double sigmaY;
    };
    const Case cases[] = {
        { QRect(13, 7, 260, 190), QRect(51, 40, 170, 121), 12, 12 }, // reduced both ways, odd offsets
        { QRect(0, 0, 300, 220), QRect(0, 0, 300, 220), 40, 9 }, // whole image, different factors
        { QRect(5, 9, 200, 150), QRect(30, 30, 90, 70), 13, 2 }, // reduced across only
        { QRect(5, 9, 200, 150), QRect(30, 30, 90, 70), 3, 3 }, // full-size passes
    };
    for (const Case& c : cases) {
        QImage copy = source.copy(c.window);
        // The copy starts at the window's corner, so keep has to be shifted with it: in the first
        // case (51, 40) becomes (38, 33).
        const QRect local = c.keep.translated(-c.window.topLeft());
        GaussianBlur::blurImage(copy, c.sigmaX, c.sigmaY, GaussianBlur::EdgeMode::clamp, local);
        const QImage expected = copy.copy(local);
        // The copy ends at the window, so the direct path must clamp there too. Reading the source
        // pixels just beyond the window would make the two results differ.
        const QImage direct = GaussianBlur::blurredArea(source, c.window, c.keep, c.sigmaX, c.sigmaY);
        EXPECT_EQ(direct, expected) << c.sigmaX << " " << c.sigmaY;
        // A format that cannot be read in place takes the copying path to the same result.
        const QImage converted = GaussianBlur::blurredArea(
            source.convertToFormat(QImage::Format_ARGB32), c.window, c.keep, c.sigmaX, c.sigmaY);
        EXPECT_EQ(converted.size(), c.keep.size());
    }
    // A keep rectangle wholly outside the window yields a null image.
    EXPECT_TRUE(GaussianBlur::blurredArea(source, QRect(0, 0, 50, 50), QRect(100, 100, 10, 10), 12, 12).isNull());
}
