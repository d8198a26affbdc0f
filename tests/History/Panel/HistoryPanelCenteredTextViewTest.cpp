/*
 * Checks a text label and the layout cache behind it, through their public calls and through
 * rendered pixels. A label builds a key from its font, colour, alignment, break mode, insets,
 * bounds and text, and labels with equal keys share one cached measurement. The cache is one
 * shared object, so the fixture empties it before and after each test and the entry counts rely on
 * that empty start. textLayout() does the work on demand, so a test has to call it before a label
 * holds a layout that a setter could drop.
 */
#include "History/Panel/HistoryPanelCenteredTextView.h"
#include "History/Panel/HistoryPanelTextLayoutCache.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Mode = HistoryPanelCenteredTextView::LineBreakMode;

class HistoryPanelCenteredTextViewTest : public ::testing::Test {
protected:
    void SetUp() override { cache().clear(); }
    void TearDown() override { cache().clear(); }

    static HistoryPanelTextLayoutCache& cache() { return HistoryPanelTextLayoutCache::shared(); }

    // The label is sized before it gets its text and is not shown. Nothing is measured here: the
    // cache stays empty until a test asks for the layout.
    std::unique_ptr<HistoryPanelCenteredTextView> label(const QString& text, QSize size)
    {
        auto view = std::make_unique<HistoryPanelCenteredTextView>();
        view->resize(size);
        view->setStringValue(text);
        return view;
    }

    // Rows of the rendered label that hold any ink.
    static std::pair<int, int> inkRows(HistoryPanelCenteredTextView& view)
    {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Passing DrawChildren without DrawWindowBackground keeps the widget's background out of
        // the transparent image, so a non-zero alpha marks something that was painted on top.
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int first = -1;
        int last = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        }
        // Both rows are inclusive. A label that paints nothing gives { -1, -1 }, since neither
        // variable is set.
        return { first, last };
    }
};

} // namespace

TEST_F(HistoryPanelCenteredTextViewTest, TheCacheKeyHasNinePartsAndFollowsEveryInput)
{
    auto view = label("PNG  ·  12:30", { 100, 20 });
    // The side inset is 8 unless set otherwise, so a label 100 wide leaves 100 - 2 * 8 = 84 for
    // its text.
    const QRectF bounds(8, 0, 84, 20);
    const QStringList parts = view->textLayoutCacheKey(bounds).split(QChar(0x1F));
    ASSERT_EQ(parts.size(), 9);
    EXPECT_EQ(parts[0], view->font().key());
    EXPECT_EQ(parts[1], "13.0");
    EXPECT_EQ(parts[2], QString::number(QColor(Qt::white).rgba()));
    EXPECT_EQ(parts[3], QString::number(int(Qt::AlignHCenter)));
    EXPECT_EQ(parts[4], "4");
    EXPECT_EQ(parts[5], "8.0");
    EXPECT_EQ(parts[6], "0.0");
    EXPECT_EQ(parts[7], "{{8, 0}, {84, 20}}");
    EXPECT_EQ(parts[8], "PNG  ·  12:30");

    const std::vector<std::pair<const char*, std::function<void(HistoryPanelCenteredTextView&)>>> changes {
        { "font", [](auto& v) { v.setFont(QFont(v.font().family(), 9)); } },
        { "colour", [](auto& v) { v.setTextColor(QColor(255, 255, 255, 143)); } },
        { "alignment", [](auto& v) { v.setAlignment(Qt::AlignLeft); } },
        { "line break", [](auto& v) { v.setLineBreakMode(Mode::truncatingMiddle); } },
        { "horizontal inset", [](auto& v) { v.setHorizontalInset(12); } },
        { "vertical inset", [](auto& v) { v.setVerticalInset(9); } },
        { "text", [](auto& v) { v.setStringValue("GIF  ·  12:30"); } },
    };
    const QString original = view->textLayoutCacheKey(bounds);
    for (const auto& [name, change] : changes) {
        // A fresh label for each change, so that a different key can come only from the one setter
        // under test.
        auto changed = label("PNG  ·  12:30", { 100, 20 });
        // The layout must exist first: without it, the check after the change would pass even for
        // a setter that drops nothing.
        ASSERT_TRUE(changed->textLayout());
        change(*changed);
        EXPECT_FALSE(changed->hasCachedTextLayout()) << name << ": a setter drops the layout";
        EXPECT_NE(changed->textLayoutCacheKey(bounds), original) << name;
    }
    EXPECT_NE(view->textLayoutCacheKey(QRectF(8, 0, 80, 20)), original) << "bounds";
}

TEST_F(HistoryPanelCenteredTextViewTest, EntriesCostTheirSizeUpToACap)
{
    // A cost is twice the text's length plus 256, up to 131072. The cap is met exactly at 65408
    // letters, 2 * 65408 + 256 = 131072, and one letter less gives 131070. The é counts as two, as
    // much as MD.
    EXPECT_EQ(HistoryPanelTextLayoutCache::cost("MD"), 2 * 2 + 256);
    EXPECT_EQ(HistoryPanelTextLayoutCache::cost(QString::fromUtf8("é")), 2 * 2 + 256);
    EXPECT_EQ(HistoryPanelTextLayoutCache::cost(QString(65407, 'x')), 131070);
    EXPECT_EQ(HistoryPanelTextLayoutCache::cost(QString(65408, 'x')), 131072);
    EXPECT_EQ(HistoryPanelTextLayoutCache::cost(QString(600000, 'x')), 131072);

    auto longText = label(QString(300000, 'x'), { 200, 100 });
    ASSERT_TRUE(longText->textLayout());
    EXPECT_EQ(cache().totalCost(), 131072);

    // Thirty-three texts at the cap outgrow 4 MiB: the oldest goes.
    cache().clear();
    for (int i = 0; i < 33; ++i) {
        cache().insert(QString::number(i), {}, HistoryPanelTextLayoutCache::entryCostLimit);
    }
    // 32 * 131072 is exactly 4 MiB, so 32 entries still fit and the 33rd pushes one out.
    EXPECT_EQ(cache().count(), 32);
    EXPECT_FALSE(cache().contains("0"));
    // So do more than 512 short ones; a use keeps an entry.
    cache().clear();
    for (int i = 0; i < 512; ++i) {
        cache().insert(QString::number(i), {}, 300);
    }
    // Reading "0" makes it the latest used, which leaves "1" as the oldest when the 513th entry
    // arrives. At 300 each the total is about 150000, far below 4 MiB, so it is the number of
    // entries that forces one out.
    ASSERT_TRUE(cache().object("0"));
    cache().insert("new", {}, 300);
    EXPECT_EQ(cache().count(), 512);
    EXPECT_TRUE(cache().contains("0"));
    EXPECT_FALSE(cache().contains("1"));
}

TEST_F(HistoryPanelCenteredTextViewTest, EqualLabelsShareOneMeasurement)
{
    auto first = label("Screenshot  ·  12:30", { 150, 18 });
    auto second = label("Screenshot  ·  12:30", { 150, 18 });
    ASSERT_TRUE(first->textLayout());
    ASSERT_EQ(cache().count(), 1);
    const auto shared = second->textLayout();
    ASSERT_TRUE(shared);
    EXPECT_EQ(cache().count(), 1);
    EXPECT_EQ(shared->textRect, first->textLayout()->textRect);

    // A new width drops the view's layout and measures for the new bounds.
    second->resize(120, 18);
    EXPECT_FALSE(second->hasCachedTextLayout());
    ASSERT_TRUE(second->textLayout());
    // 120 - 2 * 8 = 104. The entry for the old width stays in the cache, hence the count of two.
    EXPECT_EQ(second->textLayout()->textBounds, QRectF(8, 0, 104, 18));
    EXPECT_EQ(cache().count(), 2);

    // Hit testing is no part of the layout.
    second->setIgnoresHitTesting(true);
    EXPECT_TRUE(second->hasCachedTextLayout());
}

TEST_F(HistoryPanelCenteredTextViewTest, NothingToDrawStoresNothing)
{
    auto empty = label("", { 100, 20 });
    EXPECT_FALSE(empty->textLayout());
    // The two side insets of 8 use up all 16 pixels. Below, two vertical insets of 10 do the same
    // to a height of 20.
    auto narrow = label("text", { 16, 20 });
    EXPECT_FALSE(narrow->textLayout());
    auto flat = label("text", { 100, 20 });
    flat->setVerticalInset(10);
    EXPECT_FALSE(flat->textLayout());
    EXPECT_EQ(cache().count(), 0);
    EXPECT_EQ(inkRows(*narrow).first, -1);
}

TEST_F(HistoryPanelCenteredTextViewTest, LinesAreCutOrWrappedAndCentredVertically)
{
    // One line too wide ends in an ellipsis and stays centred.
    auto line = label("a caption much wider than the little label can hold", { 80, 30 });
    const auto cut = line->textLayout();
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->text.text().endsWith(QChar(0x2026)));
    EXPECT_DOUBLE_EQ(cut->textRect.center().y(), 15);
    EXPECT_LT(cut->textRect.height(), 30);

    // A wrapped text that needs more height starts at the top and is cut at the bottom.
    auto tall = label(QString("many words ").repeated(40), { 150, 60 });
    tall->setLineBreakMode(Mode::wordWrapping);
    tall->setVerticalInset(9);
    const auto clipped = tall->textLayout();
    ASSERT_TRUE(clipped);
    // The bounds are 60 - 2 * 9 = 42 high. Centring a taller text in them would push its first
    // lines above the top, so its rectangle is held to the bounds instead.
    EXPECT_EQ(clipped->textRect, clipped->textBounds);
    const auto [top, bottom] = inkRows(*tall);
    EXPECT_GE(top, 9);
    EXPECT_LE(bottom, 60 - 9 - 1) << "nothing drawn in the bottom inset";

    // A short wrapped text sits in the middle.
    auto shortText = label("two words", { 150, 60 });
    shortText->setLineBreakMode(Mode::wordWrapping);
    const auto centred = shortText->textLayout();
    ASSERT_TRUE(centred);
    EXPECT_LT(centred->textRect.height(), 60);
    EXPECT_DOUBLE_EQ(centred->textRect.center().y(), 30);
    const auto [inkTop, inkBottom] = inkRows(*shortText);
    // Rows 15 and 45 mark off the middle half of the 60, so text drawn at the top or bottom would
    // fail even if its rectangle were right.
    EXPECT_GT(inkTop, 15);
    EXPECT_LT(inkBottom, 45);

    // A line feed starts a new line.
    auto hint = label("Click to copy\nDrag into another app", { 156, 98 });
    hint->setLineBreakMode(Mode::wordWrapping);
    const auto twoLines = hint->textLayout();
    ASSERT_TRUE(twoLines);
    // Only a lower limit, with one pixel of slack: a second line that wraps once more in a wider
    // font passes too.
    EXPECT_GE(twoLines->textRect.height(), 2 * QFontMetricsF(hint->font()).height() - 1);
}

TEST_F(HistoryPanelCenteredTextViewTest, ALabelThatIgnoresHitsLetsClicksReachItsParent)
{
    QWidget tile;
    tile.resize(180, 146);
    auto* text = new HistoryPanelCenteredTextView(&tile);
    text->setGeometry(12, 12, 156, 98);
    // The point lies inside the label, which covers 12 to 168 across and 12 to 110 down.
    EXPECT_EQ(tile.childAt(50, 50), text);
    text->setIgnoresHitTesting(true);
    EXPECT_EQ(tile.childAt(50, 50), nullptr);
}
