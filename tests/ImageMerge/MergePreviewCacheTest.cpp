#include "ImageMerge/ImageMergeDocument.h"
#include "ImageMerge/ImageMergePreviewCache.h"
#include "ImageMerge/ImageMergeRenderer.h"
#include "ImageMerge/MergeTestSupport.h"
#include "support/TestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

// Black and white alternating pixels, larger than the small copy: any
// filtered copy of it turns grey, so only the full image shows the pattern.
QImage checker(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            line[x] = (x + y) % 2 ? 0xff000000 : 0xffffffff;
        }
    }
    return image;
}

ImageMergeItemLayout layoutOf(const QImage& image)
{
    const QRectF rect(QPointF(), QSizeF(image.size()));
    return { QUuid::createUuid(), rect, rect, image, ImageMergeDocument::previewImage(image) };
}

TEST(MergePreviewCacheTest, AFullImageIsScaledInTheBackgroundAndOnlyTheLatestSizeIsShown)
{
    const QImage full = checker(QSize(1600, 800));
    const ImageMergeItemLayout itemLayout = layoutOf(full);
    ASSERT_FALSE(itemLayout.preview.isNull());
    QObject context;
    int changes = 0;
    ImageMergePreviewCache cache(&context, [&] { ++changes; });

    // At once: the small copy stretched to the size asked for.
    const QImage standIn = cache.image(itemLayout, QSize(1000, 500));
    EXPECT_EQ(standIn.size(), QSize(1000, 500));
    EXPECT_TRUE(cache.isScaling());
    // The size changes before the first scaling is done: that result is stale.
    EXPECT_EQ(cache.image(itemLayout, full.size()).size(), full.size());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !cache.isScaling(); }, 30000));
    EXPECT_GE(changes, 1);
    EXPECT_EQ(cache.image(itemLayout, full.size()), full) << "the full image at its own size, pixel for pixel";
    EXPECT_FALSE(cache.isScaling());

    // Sizes within the small copy are made on the spot.
    EXPECT_EQ(cache.image(itemLayout, QSize(320, 160)).size(), QSize(320, 160));
    EXPECT_FALSE(cache.isScaling());
}

TEST(MergePreviewCacheTest, TheMergedOutputUsesTheFullImageNotTheSmallCopy)
{
    const QImage full = checker(QSize(1000, 700));
    ImageMergeItem large = MergeTest::item("large", full.size());
    large.image = full;
    large.preview = ImageMergeDocument::previewImage(full);
    ASSERT_FALSE(large.preview.isNull());
    ImageMergeDocument document({ large, MergeTest::item("small", QSize(10, 700), Qt::red) });
    document.layoutTemplate = ImageMergeTemplate::horizontal;
    document.margin = 0;
    document.spacing = 0;
    document.cornerRadius = 0;
    const auto rendered = ImageMergeRenderer::render(document);
    ASSERT_TRUE(rendered);
    const QImage pixels
        = rendered->pixels.copy(QRect(QPoint(), full.size())).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(pixels, full);
}

} // namespace
