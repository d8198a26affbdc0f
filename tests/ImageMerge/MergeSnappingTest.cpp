/*
 * Checks how far a dragged image is pulled onto nearby lines and which guides are drawn for it. A
 * scene places rectangles in a layout by hand, and snapResult gives the shift and guides for one
 * of them within a distance of 8. Other tests call the steps beneath it directly: comparing two
 * candidates, the threshold for a view scale and the search for equal gaps.
 */
#include "ImageMerge/ImageMergeSnapping.h"

#include <gtest/gtest.h>

namespace {

using namespace ImageMergeSnapping;

// A layout of image rectangles whose template slots all lie far away, on a
// canvas whose centre is far away too, unless a test wants them.
struct Scene {
    ImageMergeLayout layout;

    explicit Scene(QSizeF canvas = { 20000, 20000 }) { layout.canvasSize = canvas; }

    QUuid add(const QRectF& imageRect, const QRectF& slotRect = { 15000, 15000, 10, 10 })
    {
        const QUuid id = QUuid::createUuid();
        // The slot goes before the image rectangle here, the reverse of the parameters. Image and
        // preview stay empty.
        layout.itemLayouts.push_back({ id, slotRect, imageRect, {}, {} });
        return id;
    }
};

TEST(MergeSnappingTest, AnEdgeNearbySnapsWithAGuideOverhangingBothImages)
{
    Scene scene;
    scene.add({ 0, 0, 100, 100 });
    const QUuid moving = scene.add({ 3, 150, 50, 50 });
    const SnapResult result = snapResult(moving, scene.layout, 8);
    EXPECT_EQ(result.delta, QPointF(-3, 0));
    ASSERT_EQ(result.guides.size(), 1u);
    EXPECT_EQ(result.guides[0], (SnapGuide { { 0, -28 }, { 0, 228 }, SnapGuideStyle::alignment }));
}

TEST(MergeSnappingTest, AnEqualGapSnapsWithGuidesForBothGaps)
{
    Scene scene;
    scene.add({ 0, 0, 100, 100 });
    scene.add({ 150, 0, 100, 100 });
    const QUuid moving = scene.add({ 303, 0, 100, 100 });
    const SnapResult result = snapResult(moving, scene.layout, 8);
    EXPECT_EQ(result.delta.x(), -3);
    ASSERT_GE(result.guides.size(), 2u);
    // The gap already there is 150 - 100 = 50, so the moving left edge wants 250 + 50 = 300 and
    // shifts by -3. The new gap's guide comes first, then the one it copies, both at y 50, halfway
    // down the images.
    EXPECT_EQ(result.guides[0], (SnapGuide { { 250, 50 }, { 300, 50 }, SnapGuideStyle::spacing }));
    EXPECT_EQ(result.guides[1], (SnapGuide { { 100, 50 }, { 150, 50 }, SnapGuideStyle::spacing }));
}

TEST(MergeSnappingTest, AnImageBetweenTwoNeighboursSnapsToTheMiddle)
{
    Scene scene;
    scene.add({ 0, 0, 100, 100 });
    scene.add({ 300, 0, 100, 100 });
    const QUuid moving = scene.add({ 148, 0, 100, 100 });
    const SnapResult result = snapResult(moving, scene.layout, 8);
    // The free space from 100 to 300 is 200 wide; less the image's 100 it leaves 50 on each side,
    // so the left edge goes from 148 to 150.
    EXPECT_EQ(result.delta.x(), 2);
    ASSERT_GE(result.guides.size(), 2u);
    EXPECT_EQ(result.guides[0], (SnapGuide { { 100, 50 }, { 150, 50 }, SnapGuideStyle::spacing }));
    EXPECT_EQ(result.guides[1], (SnapGuide { { 250, 50 }, { 300, 50 }, SnapGuideStyle::spacing }));
}

TEST(MergeSnappingTest, TheCanvasCentreWinsAnEqualDistanceButNotALongerOne)
{
    // Canvas centre x 500; the moving image is 200 wide, its centre at 497.
    for (const auto& [referenceLeft, expectedDelta] : { std::pair { 394.0, 3.0 }, std::pair { 395.0, -2.0 } }) {
        Scene scene({ 1000, 1000 });
        // The left edge at 397 is 3 from 394, as far as the centre at 497 is from 500, and the
        // canvas wins. With 395 the edge needs only 2, and the shorter distance wins.
        scene.add({ referenceLeft, 0, 50, 50 });
        const QUuid moving = scene.add({ 397, 600, 200, 100 });
        const SnapResult result = snapResult(moving, scene.layout, 8);
        EXPECT_EQ(result.delta.x(), expectedDelta) << referenceLeft;
        ASSERT_EQ(result.guides.size(), 1u);
        if (expectedDelta == 3) {
            EXPECT_EQ(result.guides[0], (SnapGuide { { 500, 0 }, { 500, 1000 }, SnapGuideStyle::alignment }));
        }
    }
}

TEST(MergeSnappingTest, DistancesWithinATenThousandthTieAndPriorityDecides)
{
    const SnapAxisCandidate near { 5, 5, 1, {} };
    const SnapAxisCandidate strong { 5, 5.001, 4, {} };
    // 5.00005 is within 0.0001 of 5, so the third value, the priority, decides: 2 beats 1, while
    // an equal 1 does not. 5.001 is outside the tie, so even priority 4 loses.
    EXPECT_TRUE(isBetter(SnapAxisCandidate { 5.00005, 5.00005, 2, {} }, near));
    EXPECT_FALSE(isBetter(SnapAxisCandidate { 5.00005, 5.00005, 1, {} }, near));
    EXPECT_FALSE(isBetter(strong, near));
    EXPECT_TRUE(isBetter(near, strong));
    EXPECT_TRUE(isBetter(near, std::nullopt));
}

TEST(MergeSnappingTest, TheThresholdIsEightViewPointsInCanvasUnits)
{
    EXPECT_DOUBLE_EQ(threshold(1), 8);
    EXPECT_DOUBLE_EQ(threshold(0.5), 16);
    // 8 / 20 would be 0.4, but the result is held at 1. A scale of 0 gives 80000, which is 8 /
    // 0.0001, and not a division by zero.
    EXPECT_DOUBLE_EQ(threshold(20), 1);
    EXPECT_DOUBLE_EQ(threshold(0), 80000);
}

TEST(MergeSnappingTest, BothAxesSnapTogetherAndTheOwnSlotIsAReference)
{
    Scene scene;
    const QUuid moving = scene.add({ 205, 96, 100, 100 }, { 200, 100, 100, 100 });
    const SnapResult result = snapResult(moving, scene.layout, 8);
    EXPECT_EQ(result.delta, QPointF(-5, 4));
    ASSERT_EQ(result.guides.size(), 2u);
    EXPECT_EQ(result.guides[0].start.x(), result.guides[0].end.x()) << "a vertical line for the x axis";
    EXPECT_EQ(result.guides[1].start.y(), result.guides[1].end.y()) << "a horizontal line for the y axis";
}

TEST(MergeSnappingTest, ImagesThatDoNotOverlapAcrossTheAxisGiveNoSpacing)
{
    // B sits lower than A and C, so neither a gap nor a middle is taken from it.
    Scene scene;
    scene.add({ 0, 0, 100, 100 });
    scene.add({ 150, 500, 100, 100 });
    const QUuid moving = scene.add({ 303, 0, 100, 100 });
    EXPECT_TRUE(
        spacingCandidates(Axis::horizontal, { 303, 0, 100, 100 }, { { 0, 0, 100, 100 }, { 150, 500, 100, 100 } }, 8)
            .empty());
    EXPECT_EQ(snapResult(moving, scene.layout, 8).delta.x(), 0);

    EXPECT_TRUE(gapReferences(Axis::horizontal, { { 0, 0, 100, 100 }, { 100.5, 0, 100, 100 } }).empty())
        << "a gap under 1 unit";
}

} // namespace
