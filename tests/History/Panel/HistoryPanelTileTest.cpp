/*
 * Exercises a single history tile, and the shortcut guide, as widgets without a controller:
 * captions, badges, hover state, link buttons, favourite star, drags and preview loading. The
 * tiles take their previews from the test store, and their callbacks write into local counters.
 * Mouse, hover and tool tip events are sent straight to the widget, so each takes effect before
 * the next line runs. Where looks matter, the widget is grabbed into an image and its pixels are
 * compared, usually over a black background. Many coordinates depend on the fixed size that
 * makeTile gives a tile.
 */
#include "History/Panel/HistoryFavoriteButton.h"
#include "History/Panel/HistoryPanelCenteredTextView.h"
#include "History/Panel/HistoryPanelContentView.h"
#include "History/Panel/HistoryPanelEntryID.h"
#include "History/Panel/HistoryPanelShortcutGuideView.h"
#include "History/Panel/HistoryPanelTileView.h"
#include "History/Store/HistoryFileReferences.h"
#include "History/Store/HistoryImagePreview.h"
#include "support/TestSupport.h"
#include "support/historypanel/HistoryPanelTestStore.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Gives every entry the same distant date and no file of its own, so captions are equal unless a
// test sets createdAt.
HistoryEntry entry(const QString& path, HistoryEntryKind kind)
{
    return { QUrl::fromLocalFile(path), historyDistantPast(), std::move(kind), std::nullopt };
}

// Builds events as Qt does: a move names no button of its own, and buttons holds those still down
// after the event, so a release of the left button passes NoButton.
void send(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

class HistoryPanelTileTest : public ::testing::Test {
protected:
    std::unique_ptr<HistoryPanelTileView> makeTile(
        const HistoryEntry& shown, HistoryPanelTileView::Callbacks callbacks = {})
    {
        auto tile = std::make_unique<HistoryPanelTileView>(
            shown, HistoryPanelPresentation::dialog, *env.previews, std::move(callbacks));
        // The dialog's tile size. The label rectangles and click points written out in the tests
        // hold for this size.
        tile->resize(180, 146);
        return tile;
    }

    HistoryPanelTestStore env;
};

} // namespace

TEST_F(HistoryPanelTileTest, BadgesCaptionsAndColours)
{
    const auto gif = makeTile(entry("/h/anim.GIF", HistoryEntryKind::image()));
    ASSERT_TRUE(HistoryPanelTileView::mediaBadge(gif->entry()));
    // The badge ignores the case of the extension. For a video it goes by the kind, so a .mov is
    // labelled MP4 too.
    EXPECT_EQ(HistoryPanelTileView::mediaBadge(gif->entry())->label, "GIF");
    EXPECT_FALSE(HistoryPanelTileView::mediaBadge(entry("/h/a.png", HistoryEntryKind::image())));
    EXPECT_EQ(HistoryPanelTileView::mediaBadge(entry("/h/a.mov", HistoryEntryKind::video()))->label, "MP4");

    const HistoryPanelTileView::MediaBadge plain { "GIF", false };
    const HistoryPanelTileView::MediaBadge files { "PDF", true };
    // 14 is the padding around a plain label. What remains is the text width, which must be
    // rounded up to whole points so that the last letter is not clipped.
    const double gifText = HistoryPanelTileView::mediaBadgeWidth(plain) - 14;
    EXPECT_EQ(gifText, std::ceil(gifText));
    EXPECT_GT(gifText, 0);
    // With an icon the fixed part is 29 instead of 14; the text must again come out whole.
    EXPECT_EQ(std::fmod(HistoryPanelTileView::mediaBadgeWidth(files) - 29, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(gif->frames().mediaBadge.width(), HistoryPanelTileView::mediaBadgeWidth(plain));

    // The hash sign is optional and white space around the value is ignored, but exactly six
    // hexadecimal digits are required: five, seven or other letters give no colour.
    const struct {
        const char* text;
        std::optional<QColor> colour;
    } colours[] = { { "#a1b2c3", QColor(0xa1, 0xb2, 0xc3) }, { "A1B2C3", QColor(0xa1, 0xb2, 0xc3) },
        { " #a1b2c3\n", QColor(0xa1, 0xb2, 0xc3) }, { "#a1b2c", std::nullopt }, { "#a1b2c3d", std::nullopt },
        { "#zzzzzz", std::nullopt } };
    for (const auto& c : colours) {
        EXPECT_EQ(HistoryPanelTileView::colorFromHex(c.text), c.colour) << c.text;
    }
    const auto colour = makeTile(entry("/h/c.color", HistoryEntryKind::color("#a1b2c3")));
    // A colour has no file to offer, so its hint leaves out the line about dragging.
    EXPECT_EQ(colour->hint(), "Click to copy");
    EXPECT_EQ(gif->hint(), "Click to copy\nDrag into another app");
}

TEST_F(HistoryPanelTileTest, EveryCaptionEndsWithTheEntrysDateButAFileListsName)
{
    const QDateTime created(QDate(2026, 3, 4), QTime(15, 7));
    // Takes whatever follows the first separator of a real caption, so the expected date follows
    // the locale's own format.
    const QString date = HistoryImagePreview::metadata(0, 0, created).section(QStringLiteral("  \u00B7  "), 1);
    // Guards the expectation itself: an empty section would let the captions below match without a
    // date.
    ASSERT_TRUE(date.contains("07")) << date.toStdString();
    const auto dated = [&](const QString& path, HistoryEntryKind kind) {
        HistoryEntry shown = entry(path, std::move(kind));
        shown.createdAt = HistoryDate(std::chrono::milliseconds(created.toMSecsSinceEpoch()));
        return shown;
    };
    auto files = std::make_shared<HistoryFileReferences>(std::vector<HistoryFileReferences::Reference> {
        HistoryFileReferences::Reference(QUrl::fromLocalFile("/nowhere/report.pdf")) });
    // The order matters, as the loaded captions further down pick entries 1, 2 and 4 by index.
    const struct {
        const char* what;
        HistoryEntry shown;
        QString caption;
    } cases[] = {
        { "colour", dated("/h/c.color", HistoryEntryKind::color("#a1b2c3")), "#A1B2C3  \u00B7  " + date },
        { "text", dated("/h/t.txt", HistoryEntryKind::textContent(nullptr)), "Text  \u00B7  " + date },
        { "screenshot", dated("/h/a.png", HistoryEntryKind::image()), "Screenshots  \u00B7  " + date },
        { "GIF", dated("/h/a.GIF", HistoryEntryKind::image()), "GIF  \u00B7  " + date },
        { "recording", dated("/h/a.mp4", HistoryEntryKind::video()), "MP4  \u00B7  " + date },
        { "file list", dated("/h/f.fileref", HistoryEntryKind::fileList(files)), files->displayName() },
    };
    for (const auto& c : cases) {
        const auto tile = makeTile(c.shown);
        // Compared as standard strings so that a failure prints readable text.
        EXPECT_EQ(tile->caption().toStdString(), c.caption.toStdString()) << c.what;
        EXPECT_EQ(tile->metaLabel()->stringValue().toStdString(), c.caption.toStdString()) << c.what;
    }

    // Once loaded: a text keeps its caption, a picture shows its size, a
    // recording of unknown size keeps its placeholder caption.
    const auto text = makeTile(cases[1].shown);
    text->configureTextPreview("hello");
    EXPECT_EQ(text->caption(), cases[1].caption);
    const auto image = makeTile(cases[2].shown);
    // The caption uses the size passed in, not that of the image, so a null image is enough here.
    image->configureImagePreview(QImage(), QSize(400, 300));
    EXPECT_EQ(image->caption(), "400 x 300  \u00B7  " + date);
    const auto video = makeTile(cases[4].shown);
    // A zero size means the dimensions are not known, and it must not appear as "0 x 0".
    video->configureVideoPreview(QImage(), QSize(0, 0));
    EXPECT_EQ(video->caption(), cases[4].caption);
    video->configureVideoPreview(QImage(), QSize(1280, 720));
    EXPECT_EQ(video->caption(), "1280 x 720  \u00B7  " + date);
}

TEST_F(HistoryPanelTileTest, TheLinkBarActsOnlyWhereThePressEnds)
{
    HistoryEntry uploaded = entry("/h/up.png", HistoryEntryKind::image());
    // A cloud address is what gives the tile its link bar.
    uploaded.cloudURL = QUrl("https://files.example.com/up.png");
    std::vector<HistoryPanelTileView::CloudAction> actions;
    int clicks = 0;
    HistoryPanelTileView::Callbacks callbacks;
    callbacks.onCloudAction
        = [&](HistoryPanelTileView&, HistoryPanelTileView::CloudAction action) { actions.push_back(action); };
    callbacks.onPrimaryClick = [&](HistoryPanelTileView&, Qt::KeyboardModifiers) { ++clicks; };
    const auto tile = makeTile(uploaded, std::move(callbacks));
    tile->show();
    EXPECT_TRUE(tile->markdownLabel()->isHidden()) << "the bar shows only while hovered";
    tile->setHovered(true);
    ASSERT_FALSE(tile->markdownLabel()->isHidden());
    EXPECT_EQ(tile->markdownLabel()->stringValue(), "MD");
    const QRectF bar = tile->frames().cloudActionBar;
    // 12 from the left edge falls in the Markdown button and 40, another 28 along, in the link
    // button.
    const QPointF markdown(bar.left() + 12, bar.center().y());
    const QPointF link(bar.left() + 40, bar.center().y());
    EXPECT_EQ(tile->markdownLabel()->geometry(), QRect(35, 7, 24, 22));

    send(*tile, QEvent::MouseButtonPress, markdown, Qt::LeftButton);
    EXPECT_EQ(tile->markdownLabel()->textColor(), QColor(Qt::black)) << "pressed";
    // Pressed on one button and released on the other: neither acts, and the pressed colour goes
    // away.
    send(*tile, QEvent::MouseMove, link, Qt::LeftButton);
    send(*tile, QEvent::MouseButtonRelease, link, Qt::NoButton);
    EXPECT_TRUE(actions.empty()) << "released over the other button";
    EXPECT_EQ(tile->markdownLabel()->textColor(), QColor(Qt::white));

    // Complete presses on each button, so two actions arrive in the order of the presses.
    send(*tile, QEvent::MouseButtonPress, markdown, Qt::LeftButton);
    send(*tile, QEvent::MouseButtonRelease, markdown, Qt::NoButton);
    send(*tile, QEvent::MouseButtonPress, link, Qt::LeftButton);
    send(*tile, QEvent::MouseButtonRelease, link, Qt::NoButton);
    EXPECT_EQ(actions,
        (std::vector { HistoryPanelTileView::CloudAction::markdown, HistoryPanelTileView::CloudAction::plainLink }));
    EXPECT_EQ(clicks, 0) << "the bar's presses are not clicks on the tile";
}

TEST_F(HistoryPanelTileTest, TheLinkButtonsAndTheStarSayWhatTheyDo)
{
    HistoryEntry uploaded = entry("/h/up.png", HistoryEntryKind::image());
    uploaded.cloudURL = QUrl("https://files.example.com/up.png");
    bool favourite = false;
    int toggles = 0;
    int clicks = 0;
    HistoryPanelTileView::Callbacks callbacks;
    // Reads the local variable on each call, but the tile learns of a change when
    // refreshFavoriteState() asks again.
    callbacks.isFavorite = [&](const QUrl&) { return favourite; };
    callbacks.onFavoriteToggle = [&](HistoryPanelTileView&) { ++toggles; };
    callbacks.onPrimaryClick = [&](HistoryPanelTileView&, Qt::KeyboardModifiers) { ++clicks; };
    const auto tile = makeTile(uploaded, std::move(callbacks));
    // Drawn over black, as over the panel.
    QPalette dark = tile->palette();
    // The button shades are partly transparent, so a known dark background is needed for their
    // brightness to be comparable.
    dark.setColor(QPalette::Window, Qt::black);
    tile->setPalette(dark);
    tile->setAutoFillBackground(true);
    tile->show();
    tile->setHovered(true);
    const HistoryPanelTileView::Frames f = tile->frames();
    const QPoint markdown(qRound(f.cloudActionBar.left()) + 12, qRound(f.cloudActionBar.center().y()));
    const QPoint link = markdown + QPoint(28, 0);

    // Tool tips.
    const struct {
        QPoint at;
        const char* tip;
    } tips[] = { { markdown, "Copy as Markdown image" }, { link, "Copy link" } };
    for (const auto& t : tips) {
        // Sent directly, which avoids waiting for the tool tip delay.
        QHelpEvent help(QEvent::ToolTip, t.at, tile->mapToGlobal(t.at));
        QApplication::sendEvent(tile.get(), &help);
        EXPECT_TRUE(QToolTip::isVisible()) << t.tip;
        EXPECT_EQ(QToolTip::text(), t.tip);
        // Cleared so that the next round does not find this tip still on show.
        QToolTip::hideText();
    }

    // The button under the pointer is lighter; the other stays as it was.
    const QPoint linkCorner = link + QPoint(-9, -8);
    // Every call paints the tile afresh, so it sees the current hover state. Tile coordinates are
    // used as image pixels, which holds at a device pixel ratio of 1.
    const auto shade = [&](QPoint at) { return qGray(tile->grab().toImage().pixel(at)); };
    const int restingShade = shade(linkCorner);
    QHoverEvent overLink(QEvent::HoverMove, link, tile->mapToGlobal(link), markdown);
    QApplication::sendEvent(tile.get(), &overLink);
    EXPECT_EQ(tile->hoveredCloudAction(), HistoryPanelTileView::CloudAction::plainLink);
    EXPECT_GT(shade(linkCorner), restingShade + 10);
    EXPECT_EQ(shade(markdown + QPoint(-9, -8)), restingShade);
    // A point in the middle of the tile, off the bar, must clear the hovered button again.
    QHoverEvent away(QEvent::HoverMove, QPoint(90, 70), tile->mapToGlobal(QPoint(90, 70)), link);
    QApplication::sendEvent(tile.get(), &away);
    EXPECT_EQ(tile->hoveredCloudAction(), std::nullopt);
    EXPECT_EQ(shade(linkCorner), restingShade);

    // The star: shown on hover, named for what a press does, a press on it
    // toggles and is no click on the tile.
    HistoryFavoriteButton* star = tile->favoriteButton();
    const QPoint starCentre = f.favorite.center().toPoint();
    // The star has to be the widget that receives the mouse at this point; the tile's labels, by
    // contrast, let presses through.
    EXPECT_EQ(tile->childAt(starCentre), star);
    EXPECT_EQ(star->toolTip(), "Favourites");
    EXPECT_EQ(star->accessibleName(), "Favourites");
    // These coordinates are the star's own, not the tile's.
    send(*star, QEvent::MouseButtonPress, QPointF(9, 9), Qt::LeftButton);
    send(*star, QEvent::MouseButtonRelease, QPointF(9, 9), Qt::NoButton);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(clicks, 0);
    // Not hovered and not a favourite, so there is no reason left to show the star.
    tile->setHovered(false);
    EXPECT_TRUE(star->isHidden());
    favourite = true;
    tile->refreshFavoriteState();
    EXPECT_FALSE(star->isHidden()) << "a favourite's star always shows";
    EXPECT_EQ(star->toolTip(), "Remove from favourites");
    EXPECT_EQ(star->accessibleName(), "Remove from favourites");
}

TEST_F(HistoryPanelTileTest, SeveralFilesDragAsAStackWithACount)
{
    QImage base(200, 100, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::red);
    const QImage stacked = HistoryPanelTileView::multiDragImage(base, 3);
    // The stack adds 12 points in each direction to the 200 by 100 base.
    EXPECT_EQ(stacked.size(), QSize(212, 112));
    // The bubble's origin is at (182, 82) y-up: its centre at (196, 96) y-up, (196, 16) in the image;
    // 12 points above the centre it is clear of the cards.
    const QColor bubble = stacked.pixelColor(196, 16 - 12);
    EXPECT_NEAR(bubble.green(), 212, 2) << "the green bubble";
    EXPECT_LT(bubble.red(), 10);
    // From the centre at (196, 16) this is 9 across and 14 up, about 16.6 away and so beyond the
    // bubble's radius of 14.
    EXPECT_EQ(stacked.pixelColor(205, 2).alpha(), 0) << "outside the bubble";
    // A null image falls back to a base of 120 by 80, to which the same 12 are added.
    EXPECT_EQ(HistoryPanelTileView::multiDragImage(QImage(), 2).size(), QSize(132, 92));
}

TEST_F(HistoryPanelTileTest, AReusedTileNeverShowsTheOldThumbnail)
{
    const QString first = env.addImage("first.png", QSize(400, 300), 1, Qt::red);
    const QString second = env.addImage("second.png", QSize(400, 300), 2, Qt::blue);
    const auto tile = makeTile(entry(first, HistoryEntryKind::image()));
    tile->setPreviewLoadState(HistoryPanelTileView::PreviewLoadState::loading);
    // The load is tagged with a generation number. Reusing the tile makes that number out of date,
    // so the result must be dropped when it arrives.
    tile->loadEntryPreview(tile->advancePreviewLoadGeneration());
    tile->reconfigure(entry(second, HistoryEntryKind::image()));
    // Both steps are needed: the first lets the decoding finish, the second delivers its result to
    // the tile. Without them the preview would be empty merely because nothing had arrived yet.
    env.previews->waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(tile->previewImage().isNull()) << "the first load finished after the reuse";
    EXPECT_EQ(tile->previewLoadState(), HistoryPanelTileView::PreviewLoadState::idle);
    // A load with a fresh generation is accepted, which shows that reuse does not block the tile
    // for good.
    tile->setPreviewLoadState(HistoryPanelTileView::PreviewLoadState::loading);
    tile->loadEntryPreview(tile->advancePreviewLoadGeneration());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !tile->previewImage().isNull(); }));
    // Blue is the second picture; red here would mean the old one had slipped in.
    EXPECT_EQ(QColor(tile->previewImage().pixel(5, 5)), QColor(Qt::blue));
    EXPECT_EQ(tile->caption().left(9), "400 x 300");
}

TEST_F(HistoryPanelTileTest, AFileListWithADeletedFileIsDimmed)
{
    QStringList sources;
    std::vector<HistoryFileReferences::Reference> references;
    for (int i = 0; i < 2; ++i) {
        sources << env.addFile(QStringLiteral("doc-%1.pdf.keep").arg(i), "%PDF", 10);
        references.emplace_back(QUrl::fromLocalFile(sources.back()));
    }
    auto files = std::make_shared<HistoryFileReferences>(references);
    QFile::remove(sources[1]);
    // Resolved after the deletion and before the tile is made, so the references already know that
    // a file is gone. One missing file out of two is enough to make the whole list unavailable.
    files->resolve();
    const auto tile = makeTile(entry("/h/list.fileref", HistoryEntryKind::fileList(files)));
    EXPECT_FALSE(tile->isSourceAvailable());
    EXPECT_DOUBLE_EQ(tile->previewAlpha(), 0.3);
    EXPECT_TRUE(tile->showsUnavailableNotice());
    EXPECT_FALSE(tile->textPreviewLabel()->isHidden());
    EXPECT_EQ(tile->textPreviewLabel()->stringValue(), "The original file is no longer available");
    EXPECT_EQ(tile->hint(), "The copied file was moved, deleted or is not reachable");
    // Cutting the middle of a long file name keeps its beginning and its extension readable.
    EXPECT_EQ(tile->metaLabel()->lineBreakMode(), HistoryPanelCenteredTextView::LineBreakMode::truncatingMiddle);
    // The notice and the hover hint share the same area, so showing one has to hide the other.
    tile->setHovered(true);
    EXPECT_FALSE(tile->showsUnavailableNotice()) << "the hover hint replaces the notice";
    EXPECT_TRUE(tile->textPreviewLabel()->isHidden());
    EXPECT_FALSE(tile->overlayLabel()->isHidden());
    EXPECT_EQ(tile->overlayLabel()->stringValue(), tile->hint());
}

TEST_F(HistoryPanelTileTest, CaptionsTextsAndHintsAreLabelsThatLetClicksThrough)
{
    const auto text = makeTile(entry("/h/note.txt", HistoryEntryKind::textContent(nullptr)));
    text->show();
    // Five characters repeated 200 times make 1000, well over the limit.
    text->configureTextPreview(QString("word ").repeated(200));
    EXPECT_FALSE(text->textPreviewLabel()->isHidden());
    EXPECT_EQ(text->textPreviewLabel()->stringValue().size(), 600) << "cut to 600 characters";
    EXPECT_EQ(text->textPreviewLabel()->lineBreakMode(), HistoryPanelCenteredTextView::LineBreakMode::wordWrapping);
    EXPECT_EQ(text->metaLabel()->stringValue(), text->caption());
    EXPECT_TRUE(text->overlayLabel()->isHidden());
    text->setHovered(true);
    EXPECT_FALSE(text->overlayLabel()->isHidden());
    EXPECT_EQ(text->overlayLabel()->stringValue(), "Click to copy");
    // childAt() skips children that are transparent to the mouse, so null here means the label
    // does not intercept the click.
    EXPECT_EQ(text->childAt(90, 60), nullptr) << "a click on the text reaches the tile";
    // A clipboard text may hold markup: its tool tip shows it as written.
    const QString markup = "<b>bold</b> & <a href='x'>link</a>\nsecond line";
    text->configureTextPreview(markup);
    QTextDocument shown;
    // The tip is read back as rich text. Getting the same plain text out proves that tags, the
    // ampersand and the line break were escaped.
    shown.setHtml(text->toolTip());
    EXPECT_EQ(shown.toPlainText(), markup);
    text->setHovered(false);
    EXPECT_TRUE(text->overlayLabel()->isHidden());

    // Reused for a GIF: no text, the GIF caption cut at its end.
    text->reconfigure(entry("/h/anim.gif", HistoryEntryKind::image()));
    // The reuse must also take away the text preview and its label, not just change the caption.
    EXPECT_TRUE(text->textPreviewLabel()->isHidden());
    EXPECT_TRUE(text->metaLabel()->stringValue().startsWith("GIF  \u00B7  "));
    EXPECT_EQ(text->metaLabel()->lineBreakMode(), HistoryPanelCenteredTextView::LineBreakMode::truncatingTail);
    // The caption is inset by 12 on both sides, 180 - 24 = 156, and ends at 137, above the bottom
    // edge at 146.
    EXPECT_EQ(text->metaLabel()->geometry(), QRect(12, 119, 156, 18));

    // Two tiles with one caption measure it once.
    HistoryPanelTextLayoutCache::shared().clear();
    // Both GIF entries have the same date, so caption, font and width agree and one cache entry
    // serves both tiles.
    const auto other = makeTile(entry("/h/other.gif", HistoryEntryKind::image()));
    other->show();
    ASSERT_TRUE(text->metaLabel()->textLayout());
    ASSERT_TRUE(other->metaLabel()->textLayout());
    EXPECT_EQ(HistoryPanelTextLayoutCache::shared().count(), 1);
}

TEST_F(HistoryPanelTileTest, AHoveredTextTileDimsItsTextUnderTheHint)
{
    const auto tile = makeTile(entry("/h/note.txt", HistoryEntryKind::textContent(nullptr)));
    tile->show();
    // Eight lines of wide letters fill the label, so its first line certainly has bright pixels to
    // measure.
    tile->configureTextPreview(QString("MMMMMMMMMMMM\n").repeated(8));
    // The first line of the text, well above the centred hint.
    const QRect firstLine(24, 21, 80, 16);
    // The highest grey value in the rectangle. A maximum does not depend on how much of the area
    // the letters cover, as a mean would.
    const auto brightest = [&] {
        const QImage image = tile->grab().toImage();
        int best = 0;
        for (int y = firstLine.top(); y <= firstLine.bottom(); ++y) {
            for (int x = firstLine.left(); x <= firstLine.right(); ++x) {
                best = std::max(best, qGray(image.pixel(x, y)));
            }
        }
        return best;
    };
    const int resting = brightest();
    // Without visible text at rest, the comparison after hovering would prove nothing.
    ASSERT_GT(resting, 160) << "the text is drawn there";
    tile->setHovered(true);
    ASSERT_FALSE(tile->overlayLabel()->isHidden());
    EXPECT_LT(brightest(), resting * 0.6) << "the hint's backing lies over the text";
}

TEST_F(HistoryPanelTileTest, FourPointsStartNoDragAndMoreDo)
{
    int asked = 0;
    HistoryPanelTileView::Callbacks callbacks;
    // The tile asks this when a drag begins, so the counter records the moment the threshold is
    // crossed. Returning nothing also keeps a real drag session from starting, which would block
    // the test.
    callbacks.dragEntriesProvider = [&](const HistoryPanelTileView&) {
        ++asked;
        return std::vector<HistoryEntry> {}; // nothing to drag: no session starts
    };
    int clicks = 0;
    callbacks.onPrimaryClick = [&](HistoryPanelTileView&, Qt::KeyboardModifiers) { ++clicks; };
    const auto tile = makeTile(entry("/h/c.color", HistoryEntryKind::color("#ffffff")), std::move(callbacks));
    tile->show();
    const QPointF start(60, 60);
    send(*tile, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The distance has to exceed 4: exactly 4.0 still counts as a click, while 4.1 below starts a
    // drag.
    send(*tile, QEvent::MouseMove, start + QPointF(4.0, 0), Qt::LeftButton);
    EXPECT_EQ(asked, 0);
    send(*tile, QEvent::MouseButtonRelease, start + QPointF(4.0, 0), Qt::NoButton);
    EXPECT_EQ(clicks, 1);

    send(*tile, QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(*tile, QEvent::MouseMove, start + QPointF(4.1, 0), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    send(*tile, QEvent::MouseButtonRelease, start + QPointF(4.1, 0), Qt::NoButton);
    // The click stays suppressed even though the provider returned nothing and no session ran;
    // crossing the threshold is what decides.
    EXPECT_EQ(clicks, 1) << "a drag is no click";
}

TEST_F(HistoryPanelTileTest, TheGuideHasSixCardsAndScrollsWhenNarrow)
{
    const auto groups = HistoryPanelShortcutGuideView::itemGroups();
    std::vector<size_t> sizes;
    for (const auto& group : groups) {
        sizes.push_back(group.size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t> { 4, 3, 3, 3, 3, 3 }));
    EXPECT_EQ(groups[1][1].shortcut, "\u21E7 Click");

    HistoryPanelShortcutGuideView island(HistoryPanelPresentation::notch);
    island.resize(800, 150);
    island.show();
    // The cards need 948 in a view of 800, so there is room to scroll by the 100 used below.
    EXPECT_DOUBLE_EQ(island.documentWidth(), 948);
    // Every row is a key label in its capsule and a description label; they scroll with the cards.
    ASSERT_EQ(island.rowLabels().size(), 6u);
    ASSERT_EQ(island.rowLabels()[0].size(), 4u);
    const auto& search = island.rowLabels()[0][0];
    EXPECT_EQ(search.shortcut->stringValue(), "Ctrl K");
    EXPECT_EQ(search.description->stringValue(), groups[0][0].description);
    // The labels let the mouse through, so the guide itself receives presses and scrolling over
    // them.
    EXPECT_EQ(island.childAt(search.description->geometry().center()), nullptr);
    EXPECT_EQ(island.rowLabels()[3][2].shortcut->stringValue(), "C");
    EXPECT_EQ(island.rowLabels()[3][2].shortcut->width(), 38) << "a one-letter key gets the narrowest capsule";
    const int left = search.description->x();
    // Scrolling moves the label widgets themselves, so their x falls by the same amount.
    island.scrollToX(100);
    EXPECT_EQ(search.description->x(), left - 100);
    island.reload();
    EXPECT_EQ(island.offsetX(), 0);
    // The row is looked up again after reload() instead of through the reference taken before it.
    EXPECT_EQ(island.rowLabels()[0][0].description->x(), left);
    HistoryPanelShortcutGuideView dialog(HistoryPanelPresentation::dialog);
    dialog.resize(1200, 160);
    // Three columns with two gaps of 12 share the width: (1200 - 24) / 3 = 392. Card 4 therefore
    // starts a second row's middle column, below card 1.
    EXPECT_DOUBLE_EQ(dialog.cardFrame(0).width(), (1200.0 - 24) / 3);
    EXPECT_DOUBLE_EQ(dialog.cardFrame(4).x(), dialog.cardFrame(1).x());
    EXPECT_DOUBLE_EQ(HistoryPanelShortcutGuideView::capsuleFrame("C", QSizeF(200, 30)).width(), 38);
    // A long shortcut is held to 88, so it cannot crowd out the description next to it.
    EXPECT_LE(HistoryPanelShortcutGuideView::capsuleFrame(groups[0][2].shortcut, QSizeF(200, 30)).width(), 88);
}

namespace {

// Where two images differ, and the mean colour of the first one there.
struct Ink {
    QRect bounds;
    QColor mean;
};

// Collects the pixels the predicate accepts into a bounding box and averages their colour in the
// given image. When none is accepted, the box stays empty and the colour invalid, so callers check
// the box first.
Ink inkOf(const QImage& image, const std::function<bool(QPoint)>& inked)
{
    QRect bounds;
    double r = 0, g = 0, b = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (inked({ x, y })) {
                // Uniting with a null rectangle yields the other one, so the first pixel needs no
                // special case.
                bounds |= QRect(x, y, 1, 1);
                const QColor c = image.pixelColor(x, y);
                r += c.red();
                g += c.green();
                b += c.blue();
                ++count;
            }
        }
    }
    return { bounds, count ? QColor(qRound(r / count), qRound(g / count), qRound(b / count)) : QColor() };
}

} // namespace

TEST_F(HistoryPanelTileTest, TheCloudBadgeIsTheColourEmojiDrawnAboveTheHint)
{
    // The emoji drawn alone, in the colour emoji font, over black.
    const QStringList families = QFontDatabase::families().filter("Color Emoji", Qt::CaseInsensitive);
    ASSERT_FALSE(families.isEmpty()) << "a colour emoji font is installed with the build dependencies";
    QFont emoji(families.first());
    emoji.setPixelSize(15);
    QImage alone(40, 40, QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::black);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&alone);
        painter.setFont(emoji);
        // The point is the left end of the baseline, so 25 leaves room above for a 15 pixel glyph.
        // The second character is the variation selector that asks for the emoji form.
        painter.drawText(QPointF(5, 25), QStringLiteral("\u2601\uFE0F"));
    }
    // The threshold ignores the faint pixels at the glyph's soft edges; over black, brightness
    // alone marks the emoji.
    const Ink expected = inkOf(alone, [&](QPoint p) { return qGray(alone.pixel(p)) > 60; });
    ASSERT_FALSE(expected.bounds.isEmpty());

    HistoryEntry plain = entry("/h/up.png", HistoryEntryKind::image());
    HistoryEntry uploaded = plain;
    uploaded.cloudURL = QUrl("https://files.example.com/up.png");
    // Renders a new tile and cuts out the badge's frame. Two tiles that differ just in their cloud
    // address then differ there by the badge alone, whatever else is painted beneath it.
    const auto drawn = [&](const HistoryEntry& shown, bool hovered) {
        const auto tile = makeTile(shown);
        QPalette dark = tile->palette();
        dark.setColor(QPalette::Window, Qt::black);
        tile->setPalette(dark);
        tile->setAutoFillBackground(true);
        tile->setHovered(hovered);
        return tile->grab(tile->frames().cloudBadge.toAlignedRect()).toImage();
    };
    for (const bool hovered : { false, true }) {
        const QImage with = drawn(uploaded, hovered);
        const QImage without = drawn(plain, hovered);
        // The largest difference in any channel counts, so a coloured pixel is found even where
        // its brightness matches the background.
        const Ink badge = inkOf(with, [&](QPoint p) {
            const QColor a = with.pixelColor(p), b = without.pixelColor(p);
            return std::max(
                       { std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) })
                > 60;
        });
        ASSERT_FALSE(badge.bounds.isEmpty()) << "hovered " << hovered;
        // One pixel of tolerance allows for a different subpixel position in the tile than in the
        // emoji drawn alone.
        EXPECT_NEAR(badge.bounds.width(), expected.bounds.width(), 1) << "hovered " << hovered;
        EXPECT_NEAR(badge.bounds.height(), expected.bounds.height(), 1) << "hovered " << hovered;
        // The hint's shade does not cover it.
        EXPECT_NEAR(badge.mean.red(), expected.mean.red(), 20) << "hovered " << hovered;
        // If the hover shade lay over the badge, these means would fall well below those of the
        // emoji drawn over black.
        EXPECT_NEAR(badge.mean.green(), expected.mean.green(), 20) << "hovered " << hovered;
        EXPECT_NEAR(badge.mean.blue(), expected.mean.blue(), 20) << "hovered " << hovered;
    }
}

TEST_F(HistoryPanelTileTest, ASmallScreenshotsSizeAndDateFitTheDialogsCaption)
{
    // Drawn in the system font, only the digits lining up: in a monospaced
    // font this caption was cut.
    HistoryEntry shown = entry("/h/a.png", HistoryEntryKind::image());
    shown.createdAt
        = HistoryDate(std::chrono::milliseconds(QDateTime(QDate(2026, 3, 1), QTime(11, 59)).toMSecsSinceEpoch()));
    const auto tile = makeTile(shown);
    tile->show();
    // The size is enough for the caption; no picture is needed.
    tile->configureImagePreview(QImage(), QSize(64, 64));
    const auto layout = tile->metaLabel()->textLayout();
    ASSERT_TRUE(layout);
    // A caption that did not fit would have been shortened with an ellipsis in its layout, so
    // equal text means that it was shown whole.
    EXPECT_EQ(layout->text.text().toStdString(), tile->caption().toStdString());
    EXPECT_TRUE(tile->caption().startsWith("64 x 64  \u00B7  ")) << tile->caption().toStdString();
}
