/*
 * Exercises the behaviour annotations share, using a probe subclass with a plain rect so that
 * pixels and transforms can be predicted exactly. Images are painted through a y-up surface and
 * read back in device pixels with y down, so expected rows have to be converted by hand. Drawing
 * and hit testing are checked as a pair: what the drawing turn does to the shape, unrotate has to
 * undo for the point. The remaining tests are numeric tables for segment distance and for how a
 * rough style normalises its seed, roughness and passes.
 */
#include "Editor/Annotations/Annotation.h"
#include "Editor/Annotations/RoughShapeStyle.h"
#include "Editor/Annotations/YUpSurface.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Paints its rect in its colour and records the transform it was drawn with.
class ProbeAnnotation final : public AnnotationValue<ProbeAnnotation> {
public:
    // The angle and the support flag are separate so that a nonzero angle can be paired with no
    // rotation support.
    ProbeAnnotation(QRectF r, double angle, bool rotates)
        : rect(r)
        , angle(angle)
        , rotates(rotates)
    {
    }
    QRectF rect;
    double angle;
    bool rotates;
    // Mutable because draw() is const; it holds the transform of the latest draw only.
    mutable QTransform seen;

    void draw(QPainter& painter, const QRectF&) const override
    {
        seen = painter.worldTransform();
        painter.fillRect(rect, Qt::red);
    }
    // The rect is stored unturned, so the point is turned back before the comparison.
    bool containsPoint(QPointF p) const override { return rect.contains(unrotate(p)); }
    AnnotationPtr translated(QPointF d) const override
    {
        return copyWith([d](ProbeAnnotation& a) { a.rect.translate(d); });
    }
    QRectF boundingRect() const override { return rect; }
    double rotation() const override { return angle; }
    bool supportsRotation() const override { return rotates; }
    // Ignores rotates and seen, so drawing an annotation does not change what it equals.
    bool operator==(const ProbeAnnotation& o) const { return rect == o.rect && angle == o.angle; }
};

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A QImage created from a size has uninitialised pixels, so the fill is needed before any
    // white pixel can be expected.
    image.fill(Qt::white);
    return image;
}

} // namespace

TEST(YUpSurface, PutsTheOriginAtTheBottomLeftAndKeepsTextUpright)
{
    // Arguments are point, surface height and scale: y becomes (100 - 0) * 2 = 200, and a point at
    // the full height lands on device row 0.
    EXPECT_EQ(YUpSurface::devicePoint({ 0, 0 }, 100, 2), QPointF(0, 200));
    EXPECT_EQ(YUpSurface::devicePoint({ 10, 100 }, 100, 2), QPointF(20, 0));
    EXPECT_EQ(YUpSurface::surfacePoint({ 20, 0 }, 100, 2), QPointF(10, 100));

    QImage image = blank(100, 80);
    QPainter painter;
    ASSERT_TRUE(YUpSurface::begin(painter, image));
    painter.fillRect(QRectF(0, 0, 10, 10), Qt::blue); // bottom-left corner of the surface
    painter.save();
    // After the flip, local y grows downward from the anchor, which sits on device row 80 - 40 =
    // 40. The green rect then covers rows 40 to 45; with a translation alone it would cover 35 to
    // 40 and colour the pixel at row 37.
    YUpSurface::flipLocally(painter, { 50, 40 });
    painter.fillRect(QRectF(0, 0, 10, 5), Qt::green); // below the anchor on screen
    painter.restore();
    painter.end();
    EXPECT_EQ(image.pixelColor(5, 75), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(55, 42), QColor(Qt::green)); // device y = 80 - 40 + 2
    EXPECT_EQ(image.pixelColor(55, 37), QColor(Qt::white));
}

TEST(Annotation, DrawsRotationAboutTheCentreOfItsBoundingRect)
{
    // A 40 x 10 bar centred at (50, 50), turned a quarter: it stands upright.
    for (const bool rotates : { true, false }) {
        // Unturned the bar covers x 30 to 70 and y 45 to 55; turned it covers x 45 to 55 and y 30
        // to 70. The two probes 17 from the centre therefore each lie in just one of the shapes.
        ProbeAnnotation bar(QRectF(30, 45, 40, 10), M_PI / 2, rotates);
        QImage image = blank(100, 100);
        QPainter painter;
        ASSERT_TRUE(YUpSurface::begin(painter, image));
        const QTransform before = painter.worldTransform();
        bar.drawApplyingTransforms(painter, QRectF(0, 0, 100, 100));
        EXPECT_EQ(painter.worldTransform(), before) << "state restored";
        painter.end();
        const QColor farAlongX = image.pixelColor(33, 50);
        const QColor farAlongY = image.pixelColor(50, 33);
        if (rotates) {
            EXPECT_EQ(farAlongX, QColor(Qt::white));
            EXPECT_EQ(farAlongY, QColor(Qt::red));
        } else {
            EXPECT_EQ(farAlongX, QColor(Qt::red));
            EXPECT_EQ(farAlongY, QColor(Qt::white));
        }
    }
    ProbeAnnotation flat(QRectF(30, 45, 40, 10), 0, true);
    QImage image = blank(10, 10);
    QPainter painter(&image);
    // A transform other than the identity shows that the caller's own transform reaches draw()
    // unchanged.
    painter.translate(3, 4);
    flat.drawApplyingTransforms(painter, QRectF());
    EXPECT_EQ(flat.seen, painter.worldTransform()) << "rotation 0 draws without a transform";
}

TEST(Annotation, UnrotateIsTheInverseOfTheDrawingTurn)
{
    ProbeAnnotation around0(QRectF(-1, -1, 2, 2), M_PI / 2, true);
    // Drawing turns (1, 0) a quarter to (0, 1) about the origin, so the inverse brings (0, 1) back
    // to (1, 0).
    const QPointF mapped = around0.unrotate({ 0, 1 });
    EXPECT_NEAR(mapped.x(), 1, 1e-12);
    EXPECT_NEAR(mapped.y(), 0, 1e-12);
    for (const double angle : { 0.0, 0.3, -2.0, M_PI }) {
        ProbeAnnotation a(QRectF(10, 20, 30, 40), angle, true);
        // (25, 40) is the centre of the rect and has to stay fixed for each angle.
        const QPointF c = a.unrotate(QPointF(25, 40));
        EXPECT_NEAR(c.x(), 25, 1e-12);
        EXPECT_NEAR(c.y(), 40, 1e-12);
    }
    // A hit test through unrotate follows the drawn, turned shape.
    ProbeAnnotation bar(QRectF(30, 45, 40, 10), M_PI / 2, true);
    // Turning (50, 33) back about (50, 50) gives (33, 50), inside the stored rect; (33, 50) goes
    // to (50, 67), outside it.
    EXPECT_TRUE(bar.containsPoint({ 50, 33 }));
    EXPECT_FALSE(bar.containsPoint({ 33, 50 }));
}

TEST(Annotation, UnchangedEditsAndValueEquality)
{
    const ProbeAnnotation a(QRectF(0, 0, 5, 5), 0, false);
    // The probe does not override withColor, so the result is a separate object that still
    // compares equal.
    const AnnotationPtr recoloured = a.withColor(Qt::blue);
    EXPECT_TRUE(*recoloured == a);
    EXPECT_NE(recoloured.get(), &a);
    EXPECT_FALSE(*a.translated({ 1, 0 }) == a);
    // Equality includes the angle, so this shows that the angle stayed 0.
    EXPECT_TRUE(*a.withRotation(1.0) == a);
}

TEST(Annotation, DistanceToSegmentMeasuresToTheNearestPointOfTheSegment)
{
    struct Case {
        QPointF p, a, b;
        double expected;
    };
    // The 3-4-5 offsets separate segment from line: for (13, 4) the nearest point is b, giving 5,
    // where the endless line would give 4.
    const Case cases[] = {
        { { 3, 4 }, { 0, 0 }, { 0, 0 }, 5 }, // a == b: distance to a
        { { 5, 3 }, { 0, 0 }, { 10, 0 }, 3 }, // over the segment
        { { 13, 4 }, { 0, 0 }, { 10, 0 }, 5 }, // beyond b: to b, not to the extension
        { { -3, -4 }, { 0, 0 }, { 10, 0 }, 5 }, // before a
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(distanceFrom(c.p, c.a, c.b), c.expected);
    }
}

TEST(RoughShapeStyle, SeedsAndRoughness)
{
    // Seed 0 is replaced by a fixed nonzero constant, while other seeds, such as 42, are kept.
    EXPECT_EQ(RoughShapeStyle::make(0, QRectF(0, 0, 10, 10), 1).seed, 0x9E3779B97F4A7C15ULL);
    EXPECT_EQ(RoughShapeStyle::make(42, QRectF(0, 0, 10, 10), 1).seed, 42u);
    EXPECT_EQ(RoughShapeStyle::make(42, QRectF(0, 0, 10, 10), 1).passes, 1);

    struct Case {
        QRectF rect;
        double lineWidth;
        double roughness;
    };
    // The last two rows share a rect and lie between the limits 0.15 and 0.55, so doubling the
    // line width shows up as doubled roughness.
    const Case cases[] = {
        { QRectF(0, 0, 10, 2000), 1, 0.15 }, // 0.04 raised to the floor
        { QRectF(0, 0, 1000, 1000), 4, 0.55 }, // 1.0 lowered to the ceiling
        { QRectF(0, 0, 300, 200), 5, 0.2 },
        { QRectF(0, 0, 300, 200), 10, 0.4 },
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RoughShapeStyle::make(7, c.rect, c.lineWidth).roughness, c.roughness);
    }

    RoughShapeStyle style { 0, 0.5, 0 };
    // The old roughness 0.5 is recomputed from rect and line width, not blended in. The
    // parentheses around the braced value keep the macro from splitting it at its commas.
    EXPECT_EQ(style.tuned(QRectF(0, 0, 300, 200), 5), (RoughShapeStyle { 0x9E3779B97F4A7C15ULL, 0.2, 1 }));
    // Passes are clamped to 1 through 3, so -2 becomes 1 and 7 becomes 3.
    for (const auto& [given, kept] :
        { std::pair { 0, 1 }, std::pair { -2, 1 }, std::pair { 7, 3 }, std::pair { 2, 2 } }) {
        style = RoughShapeStyle { 99, 0.3, given };
        const RoughShapeStyle tuned = style.tuned(QRectF(0, 0, 300, 200), 10);
        EXPECT_EQ(tuned.seed, 99u);
        EXPECT_EQ(tuned.passes, kept);
        EXPECT_DOUBLE_EQ(tuned.roughness, 0.4);
    }
    EXPECT_NE((RoughShapeStyle { 1, 0.2, 1 }), (RoughShapeStyle { 2, 0.2, 1 }));
}
