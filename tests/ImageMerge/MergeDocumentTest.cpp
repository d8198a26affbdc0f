/*
 * Checks the merge document's state rules: how it starts from stored settings, how colours go to
 * and from hex text, how items are added, removed, moved and adjusted, and how clipboard images
 * and files become items. Several tests run a table of inputs and expected results. Constructing a
 * document reads the stored settings, so the tests that build one install a scoped defaults store
 * first, and settings must be stored before the construction.
 */
#include "ImageMerge/ImageMergeDocument.h"
#include "ImageMerge/MergeTestSupport.h"
#include "Platform/UserDefaults.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "support/ClipboardTestImages.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using MergeTest::item;
using MergeTest::names;

// An unknown template number falls back to horizontal, while a number outside its range is pulled
// to the nearest end: margin 500 becomes 120, spacing -4 becomes 0 and corner 99 becomes 80. A
// stored colour counts only when the solid flag is set, and then unusable text gives white.
TEST(MergeDocumentTest, StartsFromTheStoredSettingsClampedAndDefaulted)
{
    struct Case {
        const char* what;
        std::function<void(InMemoryUserDefaults&)> store;
        ImageMergeTemplate expectedTemplate;
        double spacing, margin, corner;
        std::optional<QColor> solid;
    };
    const Case cases[] = {
        { "nothing stored", [](auto&) {}, ImageMergeTemplate::horizontal, 12, 24, 0, std::nullopt },
        { "template 7", [](auto& db) { db.setInteger("imageMergeTemplate", 7); }, ImageMergeTemplate::horizontal, 12,
            24, 0, std::nullopt },
        { "template -1", [](auto& db) { db.setInteger("imageMergeTemplate", -1); }, ImageMergeTemplate::horizontal, 12,
            24, 0, std::nullopt },
        { "template 3", [](auto& db) { db.setInteger("imageMergeTemplate", 3); }, ImageMergeTemplate::longStitch, 12,
            24, 0, std::nullopt },
        { "margin 500, spacing -4, corner 99",
            [](auto& db) {
                db.setDouble("imageMergeMargin", 500);
                db.setDouble("imageMergeSpacing", -4);
                db.setDouble("imageMergeCornerRadius", 99);
            },
            ImageMergeTemplate::horizontal, 0, 120, 80, std::nullopt },
        { "margin -3", [](auto& db) { db.setDouble("imageMergeMargin", -3); }, ImageMergeTemplate::horizontal, 12, 0, 0,
            std::nullopt },
        { "solid with a colour",
            [](auto& db) {
                db.setBool("imageMergeBackgroundIsSolid", true);
                db.setString("imageMergeBackgroundColorHex", " #1a2b3c ");
            },
            ImageMergeTemplate::horizontal, 12, 24, 0, QColor(0x1a, 0x2b, 0x3c) },
        { "solid with no usable colour",
            [](auto& db) {
                db.setBool("imageMergeBackgroundIsSolid", true);
                db.setString("imageMergeBackgroundColorHex", "#GGGGGG");
            },
            ImageMergeTemplate::horizontal, 12, 24, 0, QColor(Qt::white) },
        { "a colour without solid", [](auto& db) { db.setString("imageMergeBackgroundColorHex", "#000000"); },
            ImageMergeTemplate::horizontal, 12, 24, 0, std::nullopt },
    };
    for (const Case& c : cases) {
        // A new scope for each row keeps one row's settings from reaching the next: the margin -3
        // row expects corner 0 although the row before stored 99.
        TestSupport::ScopedDefaults defaults;
        c.store(defaults.db());
        const ImageMergeDocument document;
        EXPECT_EQ(document.layoutTemplate, c.expectedTemplate) << c.what;
        EXPECT_EQ(document.spacing, c.spacing) << c.what;
        EXPECT_EQ(document.margin, c.margin) << c.what;
        EXPECT_EQ(document.cornerRadius, c.corner) << c.what;
        EXPECT_EQ(document.background.solidColor, c.solid) << c.what;
    }
}

// Surrounding white space is trimmed and at most one # is removed; what is left must be six hex
// digits. ##1A2B3C fails because seven characters remain.
TEST(MergeDocumentTest, ColourFromHexTextAcceptsOnlySixHexDigits)
{
    const std::pair<const char*, std::optional<QColor>> cases[] = {
        { " #1a2B3c\n", QColor(0x1a, 0x2b, 0x3c) },
        { "1A2B3C", QColor(0x1a, 0x2b, 0x3c) },
        { "#1A2B3", std::nullopt },
        { "#1A2B3C4", std::nullopt },
        { "#GGGGGG", std::nullopt },
        { "##1A2B3C", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ImageMergeDocument::colorFromHex(QString::fromLatin1(text)), expected) << text;
    }
}

TEST(MergeDocumentTest, HexTextRoundsComponentsHalfAwayFromZero)
{
    // 0.5 * 255 = 127.5, which rounds up to 128, hex 80.
    EXPECT_EQ(ImageMergeDocument::hexString(QColor::fromRgbF(1, 0.5, 0)), QStringLiteral("#FF8000"));
    // Alpha is left out of the text, so a nearly transparent colour reads the same as an opaque
    // one.
    EXPECT_EQ(ImageMergeDocument::hexString(QColor(0x1a, 0x2b, 0x3c, 10)), QStringLiteral("#1A2B3C"));
    EXPECT_EQ(ImageMergeDocument::hexString(QColor()), std::nullopt);
}

TEST(MergeDocumentTest, SelectionFollowsAppendsAndRemovals)
{
    TestSupport::ScopedDefaults defaults;
    ImageMergeDocument empty;
    EXPECT_FALSE(empty.selectedItemID);
    const ImageMergeItem first = item("A", { 10, 10 });
    empty.append({ first, item("B", { 10, 10 }) });
    EXPECT_EQ(empty.selectedItemID, first.id);

    // Removing the selected item selects the one that takes over its index, or the new last item
    // if there is none: without B, index 1 is C; without C, the selection falls back to B. Other
    // removals leave the selection alone.
    struct Case {
        const char* what;
        int selected; // index in [A, B, C], -1 for none
        int removed; // index, or -1 for an id that is not there
        std::vector<QString> remaining;
        std::optional<QString> selectedAfter;
    };
    const Case cases[] = {
        { "selected last", 2, 2, { "A", "B" }, "B" },
        { "selected middle", 1, 1, { "A", "C" }, "C" },
        { "unselected", 0, 2, { "A", "B" }, "A" },
        { "absent id", 1, -1, { "A", "B", "C" }, "B" },
    };
    for (const Case& c : cases) {
        ImageMergeDocument document({ item("A", { 10, 10 }), item("B", { 10, 10 }), item("C", { 10, 10 }) });
        document.selectedItemID = document.items[static_cast<size_t>(c.selected)].id;
        document.removeItem(c.removed < 0 ? QUuid::createUuid() : document.items[static_cast<size_t>(c.removed)].id);
        EXPECT_EQ(names(document), c.remaining) << c.what;
        ASSERT_TRUE(document.selectedItemID) << c.what;
        EXPECT_EQ(document.item(*document.selectedItemID)->displayName, *c.selectedAfter) << c.what;
    }

    ImageMergeDocument single({ item("A", { 10, 10 }) });
    single.removeItem(single.items.front().id);
    EXPECT_TRUE(single.items.empty());
    EXPECT_FALSE(single.selectedItemID);
}

// The target is the index the item has afterwards, not a gap to insert before: moving A from 0 to
// 2 gives B, C, A rather than B, A, C. An index outside the list makes the call do nothing; 5 is
// not clamped to 2.
TEST(MergeDocumentTest, ReorderMovesAnItemToItsFinalIndex)
{
    TestSupport::ScopedDefaults defaults;
    const std::tuple<int, int, std::vector<QString>> cases[] = {
        { 2, 0, { "C", "A", "B" } },
        { 0, 2, { "B", "C", "A" } },
        { 1, 5, { "A", "B", "C" } },
        { -1, 0, { "A", "B", "C" } },
        { 1, 1, { "A", "B", "C" } },
    };
    for (const auto& [from, to, expected] : cases) {
        ImageMergeDocument document({ item("A", { 1, 1 }), item("B", { 1, 1 }), item("C", { 1, 1 }) });
        const QUuid selected = *document.selectedItemID;
        document.reorderItem(from, to);
        EXPECT_EQ(names(document), expected) << from << " -> " << to;
        // The selection is held by id, so A stays selected wherever it ends up.
        EXPECT_EQ(document.selectedItemID, selected);
    }
}

TEST(MergeDocumentTest, AdjustmentsClampTheScaleAndLeaveOutWhatIsNotGiven)
{
    TestSupport::ScopedDefaults defaults;
    ImageMergeDocument document({ item("A", { 10, 10 }) });
    const QUuid id = document.items.front().id;
    // Scales are held to 0.2 ... 4, so 0.05 and 9 end on the limits. An empty optional leaves its
    // value as it is, which is why the offset call below still finds scale 4.
    document.updateAdjustment(id, std::nullopt, 0.05);
    EXPECT_DOUBLE_EQ(document.items.front().scale, 0.2);
    document.updateAdjustment(id, std::nullopt, 9);
    EXPECT_DOUBLE_EQ(document.items.front().scale, 4);
    document.updateAdjustment(id, QPointF(5, -7), std::nullopt);
    EXPECT_EQ(document.items.front().offset, QPointF(5, -7));
    EXPECT_DOUBLE_EQ(document.items.front().scale, 4);
    document.updateAdjustment(QUuid::createUuid(), QPointF(1, 1), 1);
    EXPECT_EQ(document.items.front().offset, QPointF(5, -7));
    document.resetAdjustments();
    EXPECT_EQ(document.items.front().offset, QPointF());
    EXPECT_DOUBLE_EQ(document.items.front().scale, 1);
}

TEST(MergeDocumentTest, AClipboardImageKeepsItsPixelsAndIsNamedByTheClipboard)
{
    QImage pixels(200, 100, QImage::Format_ARGB32);
    pixels.fill(Qt::blue);
    // The point size is half the pixel size in each direction, as on a 2x screen; the item has to
    // take its size from the pixels.
    const auto made = ImageMergeDocument::itemFromClipboardImage(PointImage(pixels, QSizeF(100, 50)));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->originalSize, QSizeF(200, 100));
    EXPECT_EQ(made->image.size(), QSize(200, 100));
    EXPECT_EQ(made->displayName, Localizer::string("imageMergeClipboardSourceName"));
    // Catches a lookup that returns the key itself, which the comparison above would let through.
    EXPECT_NE(made->displayName, QStringLiteral("imageMergeClipboardSourceName"));
    EXPECT_FALSE(ImageMergeDocument::itemFromClipboardImage(PointImage(pixels, QSizeF(0, 50))));
}

TEST(MergeDocumentTest, OnlyReadableImageFilesWithinTheLimitsBecomeItems)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file object is destroyed on return, which flushes and closes it before the URL is used.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName());
    };
    const QUrl png
        = write("shot.png", ClipboardTestImages::encoded(ClipboardTestImages::filled(30, 20, Qt::red), "PNG"));
    const QUrl text = write("notes.txt", "hello");
    const QUrl disguised = write("fake.png", "not an image at all");
    // The header claims 100000 x 100000, ten billion pixels, so the file is turned down for its
    // size.
    const QUrl bomb = write("bomb.png", ClipboardTestImages::pngHeaderClaiming(100000, 100000));
    const QString fifoPath = dir.filePath("pipe.png");
    // Opening a pipe for reading blocks until a writer appears, so a loader that opened it before
    // checking the file type would hang the test.
    ASSERT_EQ(::mkfifo(fifoPath.toLocal8Bit().constData(), 0600), 0);
    QDir(dir.path()).mkdir("folder.png");

    const auto made = ImageMergeDocument::itemFromFileURL(png);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->displayName, QStringLiteral("shot.png"));
    EXPECT_EQ(made->originalSize, QSizeF(30, 20));
    EXPECT_EQ(made->image.pixelColor(5, 5), QColor(Qt::red));

    const QList<QUrl> all = { text, png, disguised, bomb, QUrl::fromLocalFile(fifoPath),
        QUrl::fromLocalFile(dir.filePath("folder.png")), QUrl::fromLocalFile(dir.filePath("missing.png")), png };
    const auto loaded = ImageMergeDocument::itemsFromFileURLs(all);
    // These are the text file, the fake image, the oversized one, the pipe, the folder and the
    // missing path. Refused items are a separate tally.
    EXPECT_EQ(loaded.skipped, 6);
    EXPECT_EQ(loaded.refused, 0);
    ASSERT_EQ(loaded.items.size(), 2u);
    // The same file given twice makes two independent items.
    EXPECT_NE(loaded.items[0].id, loaded.items[1].id);
    EXPECT_EQ(loaded.items[1].displayName, QStringLiteral("shot.png"));
}

} // namespace
