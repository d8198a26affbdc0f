/*
 * Checks text annotations: line splitting and measuring, font choice, outline colour, callout
 * bubbles with up to two tails, and edits. Expected positions are derived from the annotation's
 * own measured rects, not written as pixel values, because glyph sizes depend on the installed
 * fonts. Callout tests first build a probe without tips to learn its body, place tips relative to
 * that, and then build the annotation under test. Rects are y-up, so QRectF's top() is the lowest
 * edge on screen and bottom() the highest.
 */
#include "Editor/Annotations/TextAnnotation.h"

#include "support/editor/AnnotationRendering.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <cmath>

using namespace AnnotationRendering;

namespace {

TextAnnotation callout(const QString& text, QPointF origin, std::optional<QPointF> tip,
    std::optional<QPointF> second = std::nullopt, double fontSize = 20)
{
    TextAnnotation t(text, origin, red, fontSize);
    t.hasCallout = true;
    t.calloutTip = tip;
    t.secondCalloutTip = second;
    return t;
}

// Pixels whose colour is far from white inside a surface rect.
int inkIn(const QImage& image, const QRectF& surfaceRect)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The pixel's centre is tested, with y flipped: in a 200 high image, row 0 lies at y =
            // 199.5. The ink is red, so green falls from 255 on white to 0, and 128 counts a pixel
            // that is at least about half covered.
            const QPointF p = YUpSurface::surfacePoint(QPointF(x + 0.5, y + 0.5), image.height());
            if (surfaceRect.contains(p) && image.pixelColor(x, y).green() < 128) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

TEST(TextAnnotation, LinesAndLayoutMeasures)
{
    EXPECT_EQ(TextAnnotation::lines(QStringLiteral("a\r\nb\rc")), (QStringList { "a", "b", "c" }));
    // Even empty text has one line, so its height is one line height and not zero.
    EXPECT_EQ(TextAnnotation::lines(QString()), QStringList { QString() });

    const QFont font = TextAnnotation::textFont(20, std::nullopt);
    const double lh = TextAnnotation::lineHeight(font);
    EXPECT_GT(lh, 20);
    EXPECT_EQ(lh, std::ceil(lh));

    const TextAnnotation empty(QString(), { 10, 20 }, red, 20);
    // The origin is the block's lower left corner. An empty text still gets a width of 20, which
    // gives the editor its 20 + 12 = 32 below.
    EXPECT_EQ(empty.textBlockRect(), QRectF(10, 20, 20, lh));
    const TextAnnotation m(QStringLiteral("M"), { 10, 20 }, red, 20);
    EXPECT_EQ(empty.textBounds(), m.textBounds()) << "an empty text is measured as M";
    EXPECT_TRUE(QRectF(10, 20, 40, lh).contains(m.textBounds()));

    EXPECT_EQ(TextAnnotation::editorSize(QString(), font), QSizeF(32, lh));
    EXPECT_EQ(TextAnnotation::editorSize(QStringLiteral("a\nb\nc"), font).height(), 3 * lh);
    const double wide = TextAnnotation::editorSize(QStringLiteral("WWWWWWWW"), font).width();
    const TextAnnotation wideText(QStringLiteral("WWWWWWWW"), { 0, 0 }, red, 20);
    // The editor is 12 wider than the text block but equally high per line; both must be measured
    // with the same font for this to hold exactly.
    EXPECT_EQ(wide, wideText.textBlockRect().width() + 12);

    // The blank middle line counts towards the height like the others.
    const TextAnnotation three(QStringLiteral("one\n\nthree"), { 0, 0 }, red, 20);
    EXPECT_EQ(three.textBlockRect().height(), 3 * lh);
}

TEST(TextAnnotation, FontRule)
{
    const QFont system = TextAnnotation::textFont(20, std::nullopt);
    EXPECT_EQ(system.weight(), QFont::Bold);
    EXPECT_EQ(TextAnnotation::textFont(20, QString()), system) << "empty name is the system font";
    // An unknown family must not reach Qt's own substitution, which could pick some other face; it
    // gives the same font as no name at all.
    EXPECT_EQ(TextAnnotation::textFont(20, QStringLiteral("No Such Family 123")), system);
    // The family comes with fonts-dejavu-core (scripts/install-deps).
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("DejaVu Serif")));
    const QFont serif = TextAnnotation::textFont(20, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(QFontInfo(serif).family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(serif.weight(), QFont::Bold);
}

TEST(TextAnnotation, StrokeColourContrastsWithTheTextColour)
{
    struct Case {
        QColor color;
        QColor expected;
    };
    // The second and fourth rows differ only in green, 0.8 against 0.75, and lie on either side of
    // the switch. A plain luminance limit does not satisfy the table: with Rec. 709 weights the
    // green in row three is about 0.64 and gets black, while row four is about 0.75 and gets
    // white. An invalid colour gets white.
    const Case cases[] = {
        { QColor::fromRgbF(1, 1, 1), Qt::black },
        { QColor::fromRgbF(1, 0.8f, 0), Qt::black },
        { QColor::fromRgbF(0.02f, 0.85f, 0.40f), Qt::black },
        { QColor::fromRgbF(1, 0.75f, 0), Qt::white },
        { QColor::fromRgbF(1, 0, 0), Qt::white },
        { QColor(), Qt::white },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextAnnotation::strokeColor(c.color), c.expected) << c.color.name().toStdString();
    }
}

TEST(TextAnnotation, DrawsUprightTextInsideItsBounds)
{
    TextAnnotation text(QStringLiteral("L"), { 60, 30 }, red, 60);
    const QImage image = render(text);
    const QRectF bounds = text.textBounds();
    // One unit is added on each side for antialiased edges. Comparing this count with that of the
    // whole image shows that no ink lies elsewhere.
    const int inside = inkIn(image, bounds.adjusted(-1, -1, 1, 1));
    EXPECT_GT(inside, 100);
    EXPECT_EQ(inkIn(image, QRectF(0, 0, 200, 200)), inside) << "no ink outside the glyph bounds";
    // An upright L has its bar at the bottom: more ink in the lowest fifth than in the top fifth.
    const double fifth = bounds.height() / 5;
    // The rect begins at bounds.top(), the smallest y, which is the foot of the letter.
    const int low = inkIn(image, QRectF(bounds.left(), bounds.top(), bounds.width(), fifth));
    const int high = inkIn(image, QRectF(bounds.left(), bounds.bottom() - fifth, bounds.width(), fifth));
    EXPECT_GT(low, 2 * high);
    // Not mirrored left to right: the stem is at the left.
    const double third = bounds.width() / 3;
    const QRectF upperLeft(bounds.left(), bounds.center().y(), third, bounds.height() / 2);
    const QRectF upperRight(bounds.right() - third, bounds.center().y(), third, bounds.height() / 2);
    // The + 10 keeps the check meaningful when the right side has no ink at all: zero against zero
    // would not pass.
    EXPECT_GT(inkIn(image, upperLeft), 2 * inkIn(image, upperRight) + 10);

    const QImage blank = render({}, 200, 200);
    EXPECT_EQ(render(TextAnnotation(QString(), { 60, 30 }, red, 60)), blank) << "empty text draws nothing";
    EXPECT_EQ(render(TextAnnotation(QStringLiteral("\n"), { 60, 30 }, red, 60)), blank);
}

TEST(TextAnnotation, OutlineOnlyWithoutCallout)
{
    TextAnnotation plain(QStringLiteral("H"), { 60, 60 }, Qt::white, 60);
    // Grey is used so that white text, a black outline and the red bubble can each be told from
    // the background.
    QImage grey = render({ &plain }, 200, 200, QColor(128, 128, 128));
    const auto countBlack = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                n += image.pixelColor(x, y).lightness() < 30 ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_EQ(countBlack(grey), 0);
    // The same object is changed step by step, so hasStroke is still set when the callout is
    // switched on.
    TextAnnotation outlined = plain;
    outlined.hasStroke = true;
    EXPECT_GT(countBlack(render({ &outlined }, 200, 200, QColor(128, 128, 128))), 50) << "white text, black outline";
    outlined.hasCallout = true;
    outlined.color = red;
    const QImage bubble = render({ &outlined }, 200, 200, QColor(128, 128, 128));
    EXPECT_EQ(countBlack(bubble), 0) << "no outline on a bubble";
    const QRectF body = outlined.bodyRect();
    // 3 inside the edge is meant to hit the margin between bubble edge and glyphs, where the fill
    // is undisturbed.
    EXPECT_EQ(at(bubble, { body.left() + 3, body.center().y() }), red) << "bubble filled in the colour";
    EXPECT_EQ(at(bubble, { body.left() - 3, body.center().y() }), QColor(128, 128, 128));
    // The text itself takes the contrasting colour (white on red).
    int whiteInk = 0;
    // Neither the grey background nor the red bubble is pure white, so what is counted here can
    // only come from the text.
    for (int y = 0; y < bubble.height(); ++y) {
        for (int x = 0; x < bubble.width(); ++x) {
            whiteInk += bubble.pixelColor(x, y) == white ? 1 : 0;
        }
    }
    EXPECT_GT(whiteInk, 50);
}

TEST(TextAnnotation, CalloutTipsAndTails)
{
    const TextAnnotation probe = callout(QStringLiteral("Hello callout"), { 40, 100 }, std::nullopt);
    const QRectF body = probe.bodyRect();
    // top() is the lower edge in y-up coordinates, so subtracting moves the tip below the bubble.
    const QPointF below(body.center().x(), body.top() - 60);

    // A tip is active when the callout is on, the tip lies more than 2 outside the body, and it is
    // at least 18 from its anchor. The three rejected points fail these in turn: inside, 1.5 out,
    // and 10 out.
    EXPECT_FALSE(probe.isActiveTip(body.center())) << "inside the body";
    EXPECT_FALSE(probe.isActiveTip(QPointF(body.center().x(), body.top() - 1.5))) << "within 2 of it";
    EXPECT_FALSE(probe.isActiveTip(QPointF(body.center().x(), body.top() - 10))) << "closer than 18 to its anchor";
    EXPECT_TRUE(probe.isActiveTip(below));

    // Same tip and same body; only the callout flag differs.
    TextAnnotation plain = probe;
    plain.hasCallout = false;
    EXPECT_FALSE(plain.isActiveTip(below));

    const TextAnnotation::CalloutTailBase base = probe.calloutTailBase(below, body);
    EXPECT_EQ(base.side, TextAnnotation::CalloutTailSide::bottom);
    EXPECT_NEAR(base.midpoint.x(), body.center().x(), 1e-9);
    EXPECT_NEAR(base.midpoint.y(), body.top(), 1e-9);
    EXPECT_NEAR(base.halfWidth, 9, 1e-9) << "font size 20: q = 15.6 < 18";
    EXPECT_LT(base.firstEnd.x(), base.secondEnd.x()) << "counter-clockwise along the bottom edge";

    // The bubble with its tail: the tail reaches toward the tip and is filled.
    const TextAnnotation one = callout(QStringLiteral("Hello callout"), { 40, 100 }, below);
    const QImage image = render(one);
    // Probed 8 back from the tip, because the tail narrows towards it and may not fill a whole
    // pixel at the very end.
    EXPECT_EQ(at(image, { below.x(), below.y() + 8 }), red) << "tail near its tip";
    EXPECT_EQ(at(image, { below.x() + 30, below.y() + 8 }), white);
    EXPECT_TRUE(one.containsPoint({ below.x(), below.y() + 8 }));
    EXPECT_FALSE(one.containsPoint({ below.x() + 30, below.y() + 8 }));
    // The bounds include the tail down to its tip; bounds of the body alone would miss 60 units of
    // drawing.
    EXPECT_LE(one.boundingRect().top(), below.y());

    // A tip at a corner picks the edge by whether it lies further out sideways or vertically.
    const QPointF corner(body.right(), body.top());
    // From the corner this tip goes 100 sideways and 10 down, so the right edge wins. The next one
    // is 100 below the body and not beyond its right edge, so the bottom wins.
    EXPECT_EQ(TextAnnotation::calloutTailSide(corner, corner + QPointF(100, -10), body),
        TextAnnotation::CalloutTailSide::right);
    EXPECT_EQ(TextAnnotation::calloutTailSide(corner, QPointF(body.center().x() + 10, body.top() - 100), body),
        TextAnnotation::CalloutTailSide::bottom);
    // Without a tip the anchor falls back to the middle of the bottom edge.
    EXPECT_EQ(TextAnnotation::calloutAnchorPoint(std::nullopt, body), QPointF(body.center().x(), body.top()));
}

TEST(TextAnnotation, TailBaseWidthFollowsTheFontSize)
{
    struct Case {
        double fontSize;
        double fullWidth;
    };
    // The full width is 0.78 x font size, held between 18 and 30: size 10 gives 7.8 and is raised
    // to 18, 30 gives 23.4, and 40 gives 31.2 and is cut to 30.
    const Case cases[] = { { 10, 18 }, { 30, 23.4 }, { 40, 30 }, { 80, 30 } };
    const QRectF wideBody(0, 0, 400, 300);
    for (const auto& c : cases) {
        const TextAnnotation t = callout(QStringLiteral("x"), { 0, 0 }, std::nullopt, std::nullopt, c.fontSize);
        const auto base = t.calloutTailBase(QPointF(200, -100), wideBody);
        EXPECT_NEAR(2 * base.halfWidth, c.fullWidth, 1e-9) << c.fontSize;
        EXPECT_GE(base.firstEnd.x(), 8 - 1e-9);
    }
    // A short edge narrows the base to edge length − 16, but never below 2.
    const TextAnnotation big = callout(QStringLiteral("x"), { 0, 0 }, std::nullopt, std::nullopt, 40);
    // The tip is to the right, so the 30 high side counts: 30 - 16 = 14 instead of the 30 that
    // font size 40 asks for. The 16 is a margin of 8 at each corner. A height of 10 would give -6,
    // which is raised to 2.
    EXPECT_NEAR(2 * big.calloutTailBase(QPointF(500, 10), QRectF(0, 0, 400, 30)).halfWidth, 14, 1e-9);
    EXPECT_NEAR(2 * big.calloutTailBase(QPointF(500, 5), QRectF(0, 0, 400, 10)).halfWidth, 2, 1e-9);
}

TEST(TextAnnotation, TwoTipsGiveTwoSeparateTails)
{
    const TextAnnotation probe = callout(QStringLiteral("Two tails"), { 60, 90 }, std::nullopt);
    const QRectF body = probe.bodyRect();
    const QPointF left(body.left() - 40, body.center().y());
    const QPointF right(body.right() + 40, body.center().y());
    const TextAnnotation both = callout(QStringLiteral("Two tails"), { 60, 90 }, left, right);
    // Wider than the default surface, so that the right tip, 40 beyond the text, is still on the
    // image.
    const QImage image = render({ &both }, 320, 200);
    EXPECT_EQ(at(image, left + QPointF(6, 0)), red);
    EXPECT_EQ(at(image, right - QPointF(6, 0)), red);
    EXPECT_TRUE(both.containsPoint(left + QPointF(6, 0)));
    EXPECT_TRUE(both.containsPoint(right - QPointF(6, 0)));
    // Only the second tip set: it alone gets the tail.
    const TextAnnotation secondOnly = callout(QStringLiteral("Two tails"), { 60, 90 }, std::nullopt, right);
    // The second tip must not depend on the first being set; the left side stays empty both when
    // drawn and when hit.
    EXPECT_TRUE(secondOnly.containsPoint(right - QPointF(6, 0)));
    EXPECT_FALSE(secondOnly.containsPoint(left + QPointF(6, 0)));
}

TEST(TextAnnotation, BodyDragsLeaveActiveTipsInPlace)
{
    const TextAnnotation probe = callout(QStringLiteral("Drag"), { 40, 100 }, std::nullopt);
    const QRectF body = probe.bodyRect();
    const QPointF active(body.center().x(), body.top() - 60);
    // The centre of the body is never an active tip, so this one has no tail to hold in place.
    const QPointF inactive = body.center();
    const TextAnnotation t = callout(QStringLiteral("Drag"), { 40, 100 }, active, inactive);
    const TextAnnotation moved = t.translatedBodyPreservingCalloutTip({ 10, 5 });
    // The active tip keeps pointing at its target while the body moves away from under it. The
    // inactive one travels along, or it could end up outside the moved body and suddenly grow a
    // tail.
    EXPECT_EQ(moved.origin, QPointF(50, 105));
    EXPECT_EQ(moved.calloutTip, active);
    EXPECT_EQ(moved.secondCalloutTip, inactive + QPointF(10, 5));

    // A plain move shifts body and both tips together, active or not.
    const auto plainMove = std::dynamic_pointer_cast<const TextAnnotation>(t.translated({ 10, 5 }));
    EXPECT_EQ(plainMove->calloutTip, active + QPointF(10, 5));
    EXPECT_EQ(plainMove->secondCalloutTip, inactive + QPointF(10, 5));
}

TEST(TextAnnotation, FontEditsKeepTheTopEdge)
{
    const TextAnnotation t(QStringLiteral("Top\nedge"), { 30, 40 }, red, 20);
    const double top = t.textBlockRect().bottom(); // y-up: the largest y
    const auto bigger = std::dynamic_pointer_cast<const TextAnnotation>(t.withFontSize(40));
    EXPECT_EQ(bigger->fontSize, 40);
    // The origin is at the bottom of the block, so growing text with a fixed top has to lower it.
    // For these two lines it drops by twice the growth in line height.
    EXPECT_LT(bigger->origin.y(), t.origin.y());
    EXPECT_NEAR(bigger->textBlockRect().bottom(), top, 1e-9);
    const TextAnnotation serif = t.withFontName(QStringLiteral("DejaVu Serif"));
    EXPECT_NEAR(serif.textBlockRect().bottom(), top, 1e-9);
    EXPECT_EQ(serif.fontName, QStringLiteral("DejaVu Serif"));
    // Line width and fill mode mean nothing to text, so these edits return an equal value.
    EXPECT_TRUE(*t.withLineWidth(9) == t);
    EXPECT_TRUE(*t.withShapeFillMode(ShapeFillMode::opaque) == t);
    EXPECT_EQ(std::dynamic_pointer_cast<const TextAnnotation>(t.withColor(Qt::blue))->color, QColor(Qt::blue));
}

TEST(TextAnnotation, HitAreaAndRotation)
{
    const TextAnnotation t(QStringLiteral("Hit"), { 50, 80 }, red, 20);
    const QRectF b = t.textBounds();
    const double y = b.center().y();
    // The hit area extends the glyph bounds by 10 at the sides and 15 above; the probes lie 0.5 to
    // either side of each limit.
    EXPECT_TRUE(t.containsPoint({ b.left() - 9.5, y }));
    EXPECT_FALSE(t.containsPoint({ b.left() - 10.5, y }));
    EXPECT_TRUE(t.containsPoint({ b.center().x(), b.bottom() + 14.5 })) << "0.75 x 20 = 15 above";
    EXPECT_FALSE(t.containsPoint({ b.center().x(), b.bottom() + 15.5 }));

    // Turned a quarter: a point far out along x is no longer on it, one along y is.
    const TextAnnotation wide(QStringLiteral("A long line of text"), { 20, 90 }, red, 20);
    const auto turned = wide.withRotation(M_PI / 2);
    // The turn is about the centre of the bounding rect, so offsets from this point can be swapped
    // between x and y to compare the two texts.
    const QPointF c = wide.boundingRect().center();
    // 5 short of the end of the text, so that the point is within it and not merely within the hit
    // margin.
    const double reach = wide.textBounds().width() / 2 - 5;
    EXPECT_TRUE(wide.containsPoint(c + QPointF(reach, 0)));
    EXPECT_FALSE(turned->containsPoint(c + QPointF(reach, 0)));
    EXPECT_TRUE(turned->containsPoint(c + QPointF(0, reach)));
    const QImage image = render(*turned);
    EXPECT_GT(inkIn(image, QRectF(c.x() - 15, c.y() - reach, 30, 2 * reach)), 100);
    // Starts 20 from the centre, clear of the upright text, and covers the strip where the
    // unturned line would have its right half.
    EXPECT_EQ(inkIn(image, QRectF(c.x() + 20, c.y() - 15, reach, 30)), 0);
}
