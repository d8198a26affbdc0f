/*
 * Checks the bars shown with the editor's toolbar: their layout, their limits and what they
 * report. Bars are built from seeds at a width worked out in advance, then driven by synthetic
 * clicks, and the callbacks append to local lists that are compared with the expected sequence.
 * Two rules recur: a value outside the limits is clamped in the slider, and choosing what is
 * already chosen is reported again, except for the mosaic style. The text and mosaic bars need
 * setup after construction. The last test covers plain geometry, where y grows upwards.
 */
#include "Editor/Controls/HUDCheckboxButton.h"
#include "Editor/Controls/HUDSlider.h"
#include "Editor/Window/ArrowStyleButtonView.h"
#include "Editor/Window/ColorSizeSubToolbar.h"
#include "Editor/Window/FloatingBarPlacement.h"
#include "Editor/Window/MosaicSubToolbar.h"
#include "Editor/Window/ShapeFillModeSegmentedControl.h"
#include "Editor/Window/SpotlightSubToolbar.h"
#include "Editor/Window/TextSubToolbar.h"
#include "Editor/Window/ToolButton.h"
#include "Utilities/EditorStyleDefaults.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

std::vector<QColor> palette()
{
    const auto& colors = EditorStyleDefaults::paletteColors();
    return { colors.begin(), colors.end() };
}

// Events go straight to the widget, so it need not be visible and the point may lie outside it.
// The release carries no held button because Qt's buttons value describes the state after the
// event.
void click(QWidget* widget, QPointF local)
{
    for (const auto type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

void click(QWidget* widget)
{
    click(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0));
}

// The right end of the last control: the bar's content width less its 12-point end inset.
int contentRight(const QWidget& bar)
{
    // Direct children suffice, since deeper ones have positions relative to their own parent.
    // Adding x and width avoids QRect::right, which is one less than the true edge.
    int right = 0;
    for (const QWidget* child : bar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        right = std::max(right, child->geometry().x() + child->geometry().width());
    }
    return right;
}

// The smallest common set: sizes and colours, with the arrow, stroke, fill and picked-colour parts
// left unset so that a test can switch on just what it needs.
ColorSizeSubToolbar::Seeds plainSeeds()
{
    ColorSizeSubToolbar::Seeds seeds;
    seeds.sizes = { 2, 4, 6 };
    seeds.currentColor = palette()[0];
    seeds.baseColors = palette();
    return seeds;
}

TEST(ColorSizeSubToolbarTest, SectionsFillExactlyTheWidthTheOwnerComputes)
{
    TestSupport::ScopedDefaults defaults;
    struct Case {
        const char* name;
        std::function<void(ColorSizeSubToolbar::Seeds&)> seed;
        int width;
    };
    // The width of the fill control is asked for at run time, so it is added to the expected sums
    // instead of being written out as a number.
    const int fill = static_cast<int>(ShapeFillModeSegmentedControl::totalWidth());
    // The picked colour costs 23 points, 357 to 380: one 18-point swatch and its 5-point gap. The
    // rectangle's sum has the same parts, with 8 x 18 + 7 x 5 for the eight palette swatches.
    const Case cases[] = {
        { "plain", [](auto&) {}, 357 },
        { "picked", [](auto& s) { s.dynamicColor = QColor(10, 20, 30); }, 380 },
        { "arrow", [](auto& s) { s.currentArrowStyle = ArrowStyle::line; }, 492 },
        { "rectangle",
            [](auto& s) {
                s.showsShapeFillModes = s.showsShapeStrokeStyles = true;
                s.currentShapeStrokeStyle = ShapeStrokeStyle::rounded;
            },
            2 * 4 + 3 * 27 + 181 + 7 * 5 + 8 * 18 + 15 + fill + 12 },
        { "ellipse",
            [](auto& s) {
                // An ellipse offers two stroke styles instead of three, so its sum is one 27-point
                // button and one 4-point gap smaller, 31 in all.
                s.showsShapeFillModes = s.showsShapeStrokeStyles = true;
                s.shapeStrokePreviewShape = ShapeStrokePreviewShape::ellipse;
            },
            4 + 2 * 27 + 181 + 7 * 5 + 8 * 18 + 15 + fill + 12 },
    };
    for (const Case& c : cases) {
        auto seeds = plainSeeds();
        c.seed(seeds);
        ColorSizeSubToolbar bar(QRect(0, 0, c.width, 36), seeds);
        // Content that ends exactly 12 points before the given width shows that the bar's layout
        // and the owner's figure agree; a new section must change both.
        EXPECT_EQ(contentRight(bar) + 12, c.width) << c.name;
    }
}

TEST(ColorSizeSubToolbarTest, SectionsShowOnlyForTheirTools)
{
    TestSupport::ScopedDefaults defaults;
    ColorSizeSubToolbar plain(QRect(0, 0, 357, 36), plainSeeds());
    ASSERT_NE(plain.sizeSlider(), nullptr);
    EXPECT_EQ(plain.sizeSlider()->x(), 12);
    EXPECT_TRUE(plain.arrowStyleButtons().empty());
    EXPECT_EQ(plain.shapeFillModeControl(), nullptr);
    EXPECT_EQ(plain.colorButtons().size(), 8u);

    auto noSizes = plainSeeds();
    // Without sizes there is no slider, and the first swatch moves up to the 12-point start inset
    // that the slider had.
    noSizes.sizes.clear();
    ColorSizeSubToolbar bare(QRect(0, 0, 200, 36), noSizes);
    EXPECT_EQ(bare.sizeSlider(), nullptr);
    EXPECT_EQ(bare.colorButtons().front()->x(), 12);

    auto ellipse = plainSeeds();
    ellipse.showsShapeStrokeStyles = ellipse.showsShapeFillModes = true;
    ellipse.shapeStrokePreviewShape = ShapeStrokePreviewShape::ellipse;
    ColorSizeSubToolbar ellipseBar(QRect(0, 0, 500, 36), ellipse);
    ASSERT_EQ(ellipseBar.shapeStrokeStyleButtons().size(), 2u);
    EXPECT_EQ(ellipseBar.shapeStrokeStyleButtons()[1]->style(), ShapeStrokeStyle::handDrawn);
    // No fill mode seeded: the control shows none, the bar keeps nothing.
    EXPECT_EQ(ellipseBar.shapeFillModeControl()->selectedMode(), ShapeFillMode::none);
    EXPECT_FALSE(ellipseBar.currentShapeFillMode().has_value());
    EXPECT_EQ(ColorSizeSubToolbar::shapeStrokeStyles(ShapeStrokePreviewShape::rectangle).size(), 3u);
}

TEST(ColorSizeSubToolbarTest, SizesAreClampedAndReportedBetweenBeganAndEnded)
{
    TestSupport::ScopedDefaults defaults;
    // The limits are 1 and 16 and do not depend on the seeded sizes 2, 4 and 6: 40 is shown as 16
    // and 0.2 as 1.
    for (const auto& [seeded, shown] : { std::pair { 40.0, 16.0 }, std::pair { 0.2, 1.0 }, std::pair { 6.0, 6.0 } }) {
        auto seeds = plainSeeds();
        seeds.currentSize = seeded;
        ColorSizeSubToolbar bar(QRect(0, 0, 357, 36), seeds);
        EXPECT_EQ(bar.sizeSlider()->doubleValue(), shown) << seeded;
    }
    ColorSizeSubToolbar bar(QRect(0, 0, 357, 36), plainSeeds());
    std::vector<std::string> log;
    bar.onSizeBegan = [&log] { log.push_back("began"); };
    bar.onSizeChanged = [&log](double v) { log.push_back(std::to_string(static_cast<int>(v))); };
    bar.onSizeEnded = [&log] { log.push_back("ended"); };
    HUDSlider* slider = bar.sizeSlider();
    const QRectF track = slider->trackRect();
    // 20 points past the end of the track, so the value is clamped to 16. Press and release both
    // report it, which is why 16 appears twice between began and ended.
    click(slider, QPointF(track.right() + 20, 12));
    EXPECT_EQ(log, (std::vector<std::string> { "began", "16", "16", "ended" }));
    EXPECT_EQ(bar.currentSize(), 16);
}

TEST(ColorSizeSubToolbarTest, StyleAndFillChoicesAreReportedAgainWhenUnchanged)
{
    TestSupport::ScopedDefaults defaults;
    auto seeds = plainSeeds();
    seeds.currentArrowStyle = ArrowStyle::tapered;
    ColorSizeSubToolbar arrows(QRect(0, 0, 492, 36), seeds);
    std::vector<ArrowStyle> styles;
    arrows.onArrowStyleChanged = [&styles](ArrowStyle s) { styles.push_back(s); };
    // The second click hits a style that is already selected and must still call back, as the two
    // equal entries below require.
    click(arrows.arrowStyleButtons()[3]);
    click(arrows.arrowStyleButtons()[3]);
    EXPECT_EQ(styles, (std::vector<ArrowStyle> { ArrowStyle::dotTail, ArrowStyle::dotTail }));
    EXPECT_TRUE(arrows.arrowStyleButtons()[3]->isSelected());
    EXPECT_FALSE(arrows.arrowStyleButtons()[0]->isSelected());

    ShapeFillModeSegmentedControl control(
        QRect(0, 0, int(ShapeFillModeSegmentedControl::totalWidth()), 24), ShapeFillMode::opaque);
    std::vector<ShapeFillMode> modes;
    control.onSelect = [&modes](ShapeFillMode m) { modes.push_back(m); };
    const auto widths = ShapeFillModeSegmentedControl::segmentWidths();
    for (const double w : widths) {
        EXPECT_GE(w, 54);
    }
    // A boundary belongs to the segment on its left: x equal to the first width is still none, and
    // half a point further is opaque.
    EXPECT_EQ(control.mode(widths[0]), ShapeFillMode::none);
    EXPECT_EQ(control.mode(widths[0] + 0.5), ShapeFillMode::opaque);
    // One point beyond the three segments hits no mode.
    EXPECT_FALSE(control.mode(widths[0] + widths[1] + widths[2] + 1).has_value());
    // The control was created with opaque selected, so even the first click is a repeated choice.
    click(&control, QPointF(widths[0] + 5, 12));
    click(&control, QPointF(widths[0] + 5, 12));
    EXPECT_EQ(modes, (std::vector<ShapeFillMode> { ShapeFillMode::opaque, ShapeFillMode::opaque }));
}

TEST(ColorRowTest, PickedColourIsAnInkBottleAndMatchesWithinOnePercent)
{
    TestSupport::ScopedDefaults defaults;
    auto seeds = plainSeeds();
    // Blue within tolerance and with another alpha: palette dot and bottle both selected.
    QColor picked = palette()[1];
    // A shift of 0.005 stays under the one percent tolerance, and the changed alpha must not
    // matter, so the picked colour still counts as equal to the palette entry.
    picked.setRedF(picked.redF() + 0.005f);
    picked.setAlphaF(0.5f);
    seeds.dynamicColor = picked;
    seeds.currentColor = palette()[1];
    ColorSizeSubToolbar bar(QRect(0, 0, 380, 36), seeds);
    const auto& swatches = bar.colorButtons();
    // Eight palette swatches and the picked colour, which comes last at index 8.
    ASSERT_EQ(swatches.size(), 9u);
    EXPECT_EQ(swatches.back()->style(), ColorSwatchView::Style::pickedInkBottle);
    EXPECT_FALSE(swatches.back()->hoverTip().isEmpty());
    EXPECT_TRUE(swatches[1]->isSelected());
    EXPECT_TRUE(swatches[8]->isSelected());
    EXPECT_FALSE(swatches[0]->isSelected());
    // Invalid colours match nothing, not even each other, so an unset colour cannot select a
    // swatch.
    EXPECT_FALSE(ColorSwatchView::colorsMatch(QColor(), QColor()));

    std::vector<QColor> reported;
    bar.onColorChanged = [&reported](const QColor& c) { reported.push_back(c); };
    // Choosing a colour away from the picked one must also clear the ink bottle's selection, not
    // just that of the old palette dot.
    click(swatches[0]);
    click(swatches[0]);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1], palette()[0]);
    EXPECT_TRUE(swatches[0]->isSelected());
    EXPECT_FALSE(swatches[8]->isSelected());
}

TEST(TextSubToolbarTest, WidthSizesCheckboxesAndFontMenu)
{
    TestSupport::ScopedDefaults defaults;
    // The checkbox widths depend on their labels, so the expected total is a fixed 528 plus the
    // two values from the bar's own helper.
    const double w1 = TextSubToolbar::checkboxWidth(QStringLiteral("Outline"));
    const double w2 = TextSubToolbar::checkboxWidth(QStringLiteral("Callout"));
    EXPECT_EQ(TextSubToolbar::preferredWidth(std::nullopt), 528 + w1 + w2);
    // A picked colour adds the same 23 points as in the colour and size bar.
    EXPECT_EQ(TextSubToolbar::preferredWidth(QColor(1, 2, 3)), 528 + w1 + w2 + 23);

    // Font sizes are held between 10 and 100, so 8 is shown as 10 and 120 as 100.
    for (const auto& [seeded, shown] : { std::pair { 8.0, 10.0 }, std::pair { 120.0, 100.0 } }) {
        TextSubToolbar::Seeds seeds;
        seeds.currentFontSize = seeded;
        seeds.baseColors = palette();
        TextSubToolbar bar(QRect(0, 0, int(528 + w1 + w2), 36), seeds);
        bar.setup();
        EXPECT_EQ(bar.slider()->doubleValue(), shown);
        EXPECT_EQ(contentRight(bar) + 12, int(528 + w1 + w2));
    }

    TextSubToolbar::Seeds seeds;
    seeds.baseColors = palette();
    TextSubToolbar bar(QRect(0, 0, int(528 + w1 + w2), 36), seeds);
    bar.setup();
    std::vector<bool> strokes;
    bar.onStrokeChanged = [&strokes](bool on) { strokes.push_back(on); };
    // The checkbox starts unchecked, so two clicks report on and then off.
    bar.strokeCheckbox()->click();
    bar.strokeCheckbox()->click();
    EXPECT_EQ(strokes, (std::vector<bool> { true, false }));

    auto menu = bar.makeFontMenu();
    const auto actions = menu->actions();
    // The system default, a separator and the installed families.
    ASSERT_GT(actions.size(), 2);
    // No font name was seeded, which stands for the system default; the families start at index 2,
    // after the separator.
    EXPECT_TRUE(actions[0]->isChecked());
    for (int i = 2; i < actions.size(); ++i) {
        EXPECT_FALSE(actions[i]->isChecked());
    }
    // Choosing the chosen family again reports it again.
    std::vector<std::optional<QString>> names;
    bar.onFontNameChanged = [&names](const std::optional<QString>& n) { names.push_back(n); };
    actions[2]->trigger();
    actions[2]->trigger();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], names[1]);
    // The menu is built anew here, so the check mark shows that the bar itself remembered the
    // chosen family.
    EXPECT_EQ(bar.makeFontMenu()->actions()[2]->isChecked(), true);
    // The default entry is reported as no name, not as the name of some font.
    actions[0]->trigger();
    EXPECT_FALSE(names.back().has_value());
}

TEST(MosaicSubToolbarTest, StyleSwitchIsOneBracketedAdjustmentKeepingBothStrengths)
{
    TestSupport::ScopedDefaults defaults;
    // The block size 12 and the blur radius 20 are kept side by side, while the single slider
    // shows the one that belongs to the current style.
    MosaicSubToolbar bar(QRect(0, 0, 252, 36), MosaicStyle::pixelate, 12, 20);
    bar.setup();
    EXPECT_EQ(contentRight(bar) + 12, 252);
    std::vector<std::string> log;
    bar.onAdjustmentBegan = [&log] { log.push_back("began"); };
    bar.onSettingsChanged = [&log](MosaicStyle style, double block, double blur) {
        log.push_back(QStringLiteral("%1 %2 %3")
                          .arg(style == MosaicStyle::blur ? "blur" : "pixelate")
                          .arg(block)
                          .arg(blur)
                          .toStdString());
    };
    bar.onAdjustmentEnded = [&log] { log.push_back("ended"); };
    // Pixelate is already active, so this click must report nothing, not even an empty began and
    // ended pair.
    bar.styleButtons()[0]->click();
    EXPECT_TRUE(log.empty());
    // The switch reports one change between began and ended, and passes both strengths on
    // unchanged.
    bar.styleButtons()[1]->click();
    EXPECT_EQ(log, (std::vector<std::string> { "began", "blur 12 20", "ended" }));
    EXPECT_TRUE(bar.styleButtons()[1]->isSelected());
    // The slider now serves the blur, so its range and value have been exchanged: it starts at 1
    // and shows 20.
    EXPECT_EQ(bar.slider()->minValue(), 1);
    EXPECT_EQ(bar.slider()->doubleValue(), 20);

    MosaicSubToolbar seeded(QRect(0, 0, 252, 36), MosaicStyle::pixelate, 2, 0.5);
    seeded.setup();
    // The slider shows the nearest allowed value, 4, but the seeded 2 is kept. Clamping for
    // display must not alter the setting before the user moves anything.
    EXPECT_EQ(seeded.slider()->doubleValue(), 4);
    EXPECT_EQ(seeded.currentBlockSize(), 2);
    // Index 1 is the blur style; its seeded 0.5 lies below the minimum and is shown as 1.
    seeded.styleChanged(1);
    EXPECT_EQ(seeded.slider()->doubleValue(), 1);
}

TEST(SpotlightSubToolbarTest, SliderFollowsTheCaption)
{
    TestSupport::ScopedDefaults defaults;
    // The seeded 140 is above what the slider shows, so it appears as 100.
    SpotlightSubToolbar bar(140);
    // The + 1 makes up for QRect::right being x + width - 1. The slider follows the caption by 10
    // points, and the bar ends 12 points after the slider, so its width follows the caption's.
    EXPECT_EQ(bar.slider()->x(), bar.caption()->geometry().right() + 1 + 10);
    EXPECT_EQ(bar.width(), bar.slider()->geometry().right() + 1 + 12);
    EXPECT_EQ(bar.height(), 36);
    EXPECT_EQ(bar.slider()->doubleValue(), 100);
    EXPECT_EQ(bar.slider()->valueSuffix(), QStringLiteral("%"));
}

TEST(FloatingBarPlacementTest, UnderTheToolbarOverItWithoutRoomAndInsideTheHost)
{
    using FloatingBarPlacement::frame;
    const QRectF host(0, 0, 1000, 800);
    const QSizeF bar(357, 36);
    // y-up: the toolbar's bottom at 300, so the bar sits 4 points under it.
    EXPECT_EQ(frame(QRectF(400, 300, 400, 52), host, bar, 0), QRectF(600 - 178.5, 260, 357, 36));
    // The bar is centred on the toolbar: 400 + 200 is 600, less half of 357. Its y is 300 - 4 - 36
    // = 260, and the last argument pushes it another 40 away, to 220.
    EXPECT_EQ(frame(QRectF(400, 300, 400, 52), host, bar, 40), QRectF(600 - 178.5, 220, 357, 36));
    // No room under the toolbar: over it.
    EXPECT_EQ(frame(QRectF(400, 20, 400, 52), host, bar, 0).y(), 76);
    // Under the toolbar the bar would start at 20 - 4 - 36 = -20, outside the host. Over it, y is
    // 20 + 52 + 4 = 76, and the extra 40 now counts upwards, giving 116.
    EXPECT_EQ(frame(QRectF(400, 20, 400, 52), host, bar, 40).y(), 116);
    // Wider than the host: pinned at 8.
    EXPECT_EQ(frame(QRectF(0, 300, 100, 52), QRectF(0, 0, 300, 800), bar, 0).x(), 8);
}

} // namespace
