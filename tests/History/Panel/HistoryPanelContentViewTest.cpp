/*
 * Drives the history panel's content view from outside: a test fills a temporary store, builds the
 * view, activates it and then reads its state after clicks, keys, scrolling or store changes. The
 * pointer, clock, preview hotkey and pasteboard come from the test store, so hovering and search
 * delays are set by the test and not by real time. Loading, previews and deletion finish in the
 * background, so a test waits or settles before it checks their results. A view that has been
 * built but not activated stands for a hidden panel, which warms previews but loads no entries.
 */
#include "History/Panel/HistoryPanelActionButton.h"
#include "History/Panel/HistoryPanelCenteredTextView.h"
#include "History/Panel/HistoryPanelContentView.h"
#include "History/Panel/HistoryPanelDeleteButton.h"
#include "History/Panel/HistoryPanelEntryID.h"
#include "History/Panel/HistoryPanelFilterButton.h"
#include "History/Panel/HistoryPanelScrollView.h"
#include "History/Panel/HistoryPanelSearchField.h"
#include "History/Panel/HistoryPanelTileView.h"
#include "History/Preview/QuickLook/HistoryFileQuickLookPanel.h"
#include "History/Preview/QuickLook/HistoryFileQuickLookWindowController.h"
#include "History/Store/HistoryFileReferences.h"
#include "History/Store/HistoryManager.h"
#include "UI/YUpGeometry.h"
#include "support/TestSupport.h"
#include "support/historypanel/FakeHistoryPreviewPresenter.h"
#include "support/historypanel/HistoryPanelTestStore.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Holds the store, the view and what the view reported to its owner. `view` is declared after
// `env`, so it is destroyed first, while the services it was built with still exist.
class HistoryPanelContentViewTest : public ::testing::Test {
protected:
    // Ages grow by 10 with the index, so paths[0] is the newest image and `paths` runs in the
    // panel's own order. The names start at shot-000 on each call, so a second call in the same
    // test would use the same names again.
    void addImages(int count, int firstAge = 0)
    {
        for (int i = 0; i < count; ++i) {
            paths.push_back(env.addImage(
                QStringLiteral("shot-%1.png").arg(i, 3, 10, QChar('0')), QSize(64, 40), firstAge + i * 10));
        }
    }

    HistoryPanelContentView& makeView(HistoryPanelPresentation presentation = HistoryPanelPresentation::dialog)
    {
        return makeView(env.services(), presentation);
    }

    // Assigning to `view` builds the new view before the old one is destroyed. A test that needs
    // the old one gone first has to reset it. The view is shown but not yet active, and the fixed
    // size decides how many tiles are in view.
    HistoryPanelContentView& makeView(
        HistoryPanelServices services, HistoryPanelPresentation presentation = HistoryPanelPresentation::dialog)
    {
        view = std::make_unique<HistoryPanelContentView>(
            presentation, [this] { ++dismissRequests; }, [this](bool locked) { lockReports.push_back(locked); },
            [](const HistoryEntry&) {}, std::move(services));
        view->resize(1008, 222);
        view->show();
        return *view;
    }

    void activateAndLoad()
    {
        view->setActive(true);
        // A failed assertion leaves only this helper, not the test that called it, so the test
        // goes on with a view that has not loaded.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return view->hasLoadedEntries(); }));
        QCoreApplication::processEvents();
    }

    // Waits for the loader first and then handles events twice, so that an event posted while the
    // first round runs is delivered as well.
    void settlePreviews()
    {
        env.previews->waitUntilIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    bool cached(const QString& path) const
    {
        // The pixel size is part of the cache key. It is the one for the dialog presentation,
        // which makeView() uses by default; a test with another presentation could not rely on
        // this lookup.
        const int pixelSize = HistoryPanelPresentationMetrics::previewPixelSize(HistoryPanelPresentation::dialog);
        return env.previews
            ->cachedPreview(
                HistoryImagePreviewLoader::cacheKey(QStringLiteral("image"), QUrl::fromLocalFile(path), pixelSize))
            .has_value();
    }

    void scrollToEnd()
    {
        // A target far beyond any content, which the scroll view has to limit to its real end.
        // When reaching the end adds a page, the end moves, so the next call scrolls further.
        view->scrollView()->scrollToX(1e9);
        QCoreApplication::processEvents();
    }

    // Puts the fake pointer on the middle of the tile for the given entry. The index counts
    // entries, not tiles, and must be in range; the tile is found by its ID because only tiles in
    // view exist, and an entry out of view fails the assertion.
    void hoverTile(int index)
    {
        HistoryPanelTileView* tile = nullptr;
        for (HistoryPanelTileView* candidate : view->visibleTiles()) {
            if (candidate->entryID() == historyPanelEntryID(view->visibleEntries()[static_cast<size_t>(index)])) {
                tile = candidate;
            }
        }
        ASSERT_NE(tile, nullptr);
        env.pointer.moveTo(YUpGeometry::globalToScreen(QPointF(tile->mapToGlobal(tile->rect().center()))));
        // The view is told to look at the pointer again, since its hover state is taken from the
        // pointer's position.
        view->syncHoverStateWithCurrentMouse();
    }

    HistoryPanelTestStore env;
    std::vector<QString> paths;
    std::unique_ptr<HistoryPanelContentView> view;
    int dismissRequests = 0;
    std::vector<bool> lockReports;
};

} // namespace

TEST_F(HistoryPanelContentViewTest, RendersPagesOfThirtyWhileScrolling)
{
    addImages(75);
    makeView();
    activateAndLoad();
    ASSERT_EQ(view->visibleEntries().size(), 75u);
    EXPECT_EQ(view->renderedEntryCount(), 30);
    // The newest entry comes first.
    EXPECT_EQ(view->visibleEntries().front().fileURL.path(), paths.front());

    scrollToEnd();
    // Pages add up as 30, 60 and then 75, because the last page has only 15 entries left. A
    // further scroll to the end changes nothing.
    EXPECT_EQ(view->renderedEntryCount(), 60);
    scrollToEnd();
    EXPECT_EQ(view->renderedEntryCount(), 75);
    scrollToEnd();
    EXPECT_EQ(view->renderedEntryCount(), 75);
    // Only the tiles in view exist as widgets.
    EXPECT_LE(view->visibleTiles().size(), 7u);
}

TEST_F(HistoryPanelContentViewTest, AShortListRendersWhole)
{
    addImages(4);
    makeView();
    activateAndLoad();
    EXPECT_EQ(view->renderedEntryCount(), 4);
    EXPECT_EQ(view->visibleTiles().size(), 4u);
    EXPECT_TRUE(view->emptyLabel()->isHidden());
}

TEST_F(HistoryPanelContentViewTest, AHiddenPanelOnlyWarmsEighteenPreviews)
{
    addImages(30);
    makeView();
    // Waiting for at least 18 and then settling gives a surplus decode time to show up, so the
    // exact count below means that warming really stopped.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return env.imageDecodes.load() >= 18; }));
    settlePreviews();
    EXPECT_EQ(env.imageDecodes.load(), 18);
    EXPECT_FALSE(view->hasLoadedEntries());
    EXPECT_TRUE(view->allEntries().empty());
    // The images are listed newest first, so the warmed ones are 0 to 17 and the older twelve stay
    // uncached.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(cached(paths[static_cast<size_t>(i)]), i < 18) << i;
    }

    // A history change while hidden warms again and loads nothing.
    env.addImage("newest.png", QSize(30, 30), -10);
    env.center.post(QStringLiteral("vistel.historyDidUpdate"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->hasLoadedEntries());
    // The change is remembered as a pending reload, to be done once the panel is active.
    EXPECT_TRUE(view->needsEntriesReload());
}

TEST_F(HistoryPanelContentViewTest, PrefetchesEighteenThenNineAheadOfTheScroll)
{
    addImages(75);
    makeView();
    settlePreviews(); // the warm start of the hidden panel
    activateAndLoad();
    settlePreviews();
    // Loading renders 30 entries but adds no previews beyond the 18 that were already warm.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(cached(paths[static_cast<size_t>(i)]), i < 18) << i;
    }
    // Four tiles to the right: the visible range becomes 4...9 (a partly shown 10th).
    view->scrollView()->scrollToX(4 * 194);
    QCoreApplication::processEvents();
    const auto range = view->visibleIndexRange();
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, 4);
    settlePreviews();
    for (int i = 0; i < 30; ++i) {
        // With the range at 4...9 the limit is 9 + 9 = 18, so image 18 joins 0 to 17 and image 19
        // stays uncached. The first half of the condition covers previews that were cached earlier
        // and are kept.
        EXPECT_EQ(cached(paths[static_cast<size_t>(i)]), i < 18 || i <= range->second + 9) << i;
    }
    // Back to the start: nothing before the first entry, every prefetch withdrawn.
    view->scrollView()->scrollToX(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->prefetchedEntryIDs().empty());
}

TEST_F(HistoryPanelContentViewTest, FilterChipsFollowTheEntries)
{
    addImages(2);
    // The upper-case extension checks that a GIF is recognised whatever the case of its name.
    env.addFile("anim.GIF", QByteArray("GIF89a"), 500);
    env.addColor("#a1b2c3", 600);
    makeView();
    // Before loading there are no entries to derive chips from, so even a filter that will be
    // offered is hidden.
    EXPECT_FALSE(view->filterButton(HistoryPanelFilter::gif)->isVisibleTo(view.get()));
    activateAndLoad();
    const std::set<HistoryPanelFilter> expected { HistoryPanelFilter::all, HistoryPanelFilter::screenshots,
        HistoryPanelFilter::gif, HistoryPanelFilter::colors };
    EXPECT_EQ(view->offeredFilters(), expected);
    for (HistoryPanelFilter filter : HistoryPanelFilters::allCases) {
        EXPECT_EQ(view->filterButton(filter)->isVisibleTo(view.get()), expected.count(filter) > 0);
    }
    view->selectFilter(HistoryPanelFilter::colors);
    ASSERT_EQ(view->visibleEntries().size(), 1u);
    EXPECT_EQ(view->visibleEntries().front().kind.hex, "#a1b2c3");
    EXPECT_TRUE(view->filterButton(HistoryPanelFilter::colors)->isSelected());
    EXPECT_FALSE(view->filterButton(HistoryPanelFilter::all)->isSelected());

    view->cycleFilter(true); // wraps past the last offered filter
    EXPECT_EQ(view->selectedFilter(), HistoryPanelFilter::all);
    // Going back from the first filter wraps to the last offered one. This also leaves colours
    // selected, which the removal below depends on: the front entry is then the only colour.
    view->cycleFilter(false);
    EXPECT_EQ(view->selectedFilter(), HistoryPanelFilter::colors);

    // The chosen filter loses its last entry: its chip goes and the choice falls back to all.
    env.store().remove({ view->visibleEntries().front() });
    env.settle();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->selectedFilter() == HistoryPanelFilter::all; }));
    EXPECT_FALSE(view->filterButton(HistoryPanelFilter::colors)->isVisibleTo(view.get()));
}

TEST_F(HistoryPanelContentViewTest, ThreeQuickKeystrokesRunOneSearch)
{
    addImages(3);
    env.addText("red apples", 100);
    env.addText("green pears", 110);
    env.addColor("#ff0000", 120);
    makeView();
    activateAndLoad();
    // Start from a media filter on purpose, so that the switch made by search mode can be seen.
    view->selectFilter(HistoryPanelFilter::screenshots);
    view->beginSearchMode();
    EXPECT_TRUE(view->isSearchMode());
    // A media filter takes no search: entering search mode switches to all.
    EXPECT_EQ(view->selectedFilter(), HistoryPanelFilter::all);
    EXPECT_TRUE(view->isSearchInputActive());
    EXPECT_EQ(env.pointer.warpCount(), 1);
    // Taken after search mode has started, so that a pass caused by entering it or by the filter
    // switch is not counted.
    const int passesBefore = view->searchPassCount();

    view->searchTextDidChange("r");
    env.clock.advance(0.03);
    view->searchTextDidChange("re");
    env.clock.advance(0.03);
    view->searchTextDidChange("red");
    // Each keystroke restarts a delay of 0.08. The last one came at 0.06, so at 0.139 nothing has
    // run, although the first keystroke is long past its own delay; at 0.141 the one search for
    // "red" starts.
    env.clock.advance(0.079);
    EXPECT_EQ(view->searchPassCount(), passesBefore);
    env.clock.advance(0.002);
    EXPECT_EQ(view->searchPassCount(), passesBefore + 1);
    // The colour #ff0000 is red to the eye but does not match the word, so the text file is the
    // only result.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->visibleEntries().size() == 1; }));
    EXPECT_TRUE(view->visibleEntries().front().fileURL.path().endsWith(".txt"));

    // Spaces alone are an empty query: every entry, the empty-history text.
    view->clearSearchText();
    // Clearing takes effect without advancing the clock. The six are three images, two texts and
    // one colour.
    EXPECT_EQ(view->visibleEntries().size(), 6u);
    EXPECT_EQ(view->emptyLabel()->text(), "Nothing in the history yet");

    view->endSearchMode(false, true);
    EXPECT_FALSE(view->isSearchMode());
    EXPECT_TRUE(view->searchQuery().isEmpty());
}

TEST_F(HistoryPanelContentViewTest, StaleSearchResultsAreNeverShown)
{
    env.addText("red apples", 100);
    env.addText("blue sky", 110);
    env.addText("green pears", 120);
    makeView();
    activateAndLoad();
    view->beginSearchMode();
    view->searchTextDidChange("red");
    env.clock.advance(0.08); // the pass for "red" is queued
    view->searchTextDidChange("blue"); // typed on before it came back
    // Lets the pass for "red" finish and deliver its result. All three entries must still be
    // shown, because the query had changed by then and the delay for "blue" has not run out.
    env.settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->visibleEntries().size(), 3u);
    env.clock.advance(0.08);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->visibleEntries().size() == 1; }));
    // The file is recognised by the age in its name: "blue sky" was added with 110.
    EXPECT_TRUE(view->visibleEntries().front().fileURL.path().contains("110"));

    // Leaving search mode while a pass runs drops that pass too.
    view->searchTextDidChange("green");
    env.clock.advance(0.08);
    view->endSearchMode(false, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->visibleEntries().size(), 3u);
    // This wait is meant to time out. It gives a late result for "green" the chance to arrive and
    // shrink the list to one entry.
    ASSERT_FALSE(TestSupport::waitUntil([&] { return view->visibleEntries().size() == 1; }, 200));
}

TEST_F(HistoryPanelContentViewTest, SearchInputEndsWhenThePointerMoves)
{
    addImages(2);
    makeView();
    activateAndLoad();
    view->beginSearchMode();
    ASSERT_TRUE(view->isSearchInputActive());
    // The first move of 0.3 is small enough to be ignored as jitter. The second brings the pointer
    // 0.6 away from where it started, and that ends typing. Each clock step of 1/60 lets the view
    // look at the pointer again.
    env.pointer.moveTo(env.pointer.location() + QPointF(0.3, 0));
    env.clock.advance(1.0 / 60);
    EXPECT_TRUE(view->isSearchInputActive());
    env.pointer.moveTo(env.pointer.location() + QPointF(0.3, 0));
    env.clock.advance(1.0 / 60);
    EXPECT_FALSE(view->isSearchInputActive());
    // Only the typing ends: the search itself stays open with its query.
    EXPECT_TRUE(view->isSearchMode());
}

TEST_F(HistoryPanelContentViewTest, ThePreviewKeyIsHeldOnlyWhileAPreviewableTileIsHovered)
{
    addImages(8);
    // The negative age makes the colour the newest entry, so tile 0 is the colour and tile 1 the
    // first image.
    env.addColor("#00ff00", -5);
    makeView();
    activateAndLoad();
    ASSERT_TRUE(view->visibleEntries().front().kind.type == HistoryEntryKind::Type::color);

    hoverTile(0);
    EXPECT_NE(view->activeHoverTile(), nullptr);
    EXPECT_FALSE(env.hotkey.isRegistered()) << "a colour has no preview";

    // Each row is one way to lose the hotkey. The lambdas use the fixture's `view` at the time
    // they run, so they also work on a view that was rebuilt after the table was made.
    const std::vector<std::pair<const char*, std::function<void()>>> releases {
        { "pointer off the tile",
            [&] {
                env.pointer.moveTo({ -500, -500 });
                view->syncHoverStateWithCurrentMouse();
            } },
        { "search input", [&] { view->beginSearchMode(); } },
        { "shortcut guide", [&] { view->setShortcutGuideVisible(true); } },
        { "panel hidden", [&] { view->setActive(false); } },
        { "transient reset", [&] { view->resetTransientState(false); } },
        { "scrolling", [&] { view->scrollView()->scrollToX(50); } },
        { "destruction", [&] { view.reset(); } },
    };
    for (const auto& [name, release] : releases) {
        // A row that destroys the view leaves none for the next one. This rebuild keeps the rows
        // independent of their order.
        if (!view) {
            makeView();
            activateAndLoad();
        }
        // Undoes what an earlier row may have left behind: search, the guide, an inactive panel or
        // a scrolled list. Without it the hotkey might be missing before the release under test
        // even runs.
        view->endSearchMode(false, true);
        view->setShortcutGuideVisible(false);
        view->setActive(true);
        view->scrollView()->scrollToX(0);
        env.clock.advance(0.1);
        QCoreApplication::processEvents();
        // Tile 1 is an image. The hotkey must be held at this point, or the check after the
        // release would prove nothing.
        hoverTile(1);
        ASSERT_TRUE(env.hotkey.isRegistered()) << name;
        release();
        EXPECT_FALSE(env.hotkey.isRegistered()) << name;
    }
}

TEST_F(HistoryPanelContentViewTest, SpaceBelongsToAnOpenPreviewUntilItCloses)
{
    addImages(4);
    env.addText("note", -5);
    env.addImage("anim.gif", { 64, 48 }, 500);
    env.addFile("screen.mp4", "not a real recording", 600);
    FakeHistoryPreviewPresenter presenter;
    auto services = env.services();
    services.previewPresenter = &presenter;
    makeView(services);
    activateAndLoad();

    // Index 0 is the text, which was added with the lowest age, so index 1 is the first image.
    hoverTile(1);
    ASSERT_TRUE(env.hotkey.isRegistered());
    env.hotkey.press();
    ASSERT_EQ(presenter.presented.size(), 1u);
    // Images browse images only: screenshots and GIFs, no recording or text.
    const auto& browse = presenter.presented[0].first;
    // Four screenshots and the GIF. The list is taken from all the entries and not only from those
    // near the hovered tile.
    EXPECT_EQ(browse.size(), 5u);
    EXPECT_TRUE(std::all_of(browse.begin(), browse.end(),
        [](const HistoryEntry& entry) { return entry.kind.type == HistoryEntryKind::Type::image; }));
    EXPECT_FALSE(env.hotkey.isRegistered());
    hoverTile(2);
    EXPECT_FALSE(env.hotkey.isRegistered()) << "the key stays with the open preview";

    presenter.closePreview();
    EXPECT_TRUE(env.hotkey.isRegistered()) << "closing brings the key back over the hovered tile";
}

TEST_F(HistoryPanelContentViewTest, AFailedFileCopyDimsTheClickedTile)
{
    std::vector<HistoryFileReferences::Reference> references;
    // These two are the files the list entry points to. They do not show up as entries themselves,
    // which is why one tile is expected below.
    for (const char* name : { "kept.txt.keep", "moved.txt.keep" }) {
        references.emplace_back(QUrl::fromLocalFile(env.addFile(QString::fromLatin1(name), "x", 900)));
    }
    env.addFile("copied.fileref", HistoryFileReferences::encode(references), 1);
    makeView();
    activateAndLoad();
    ASSERT_EQ(view->visibleTiles().size(), 1u);
    HistoryPanelTileView* tile = view->visibleTiles().front();
    // The tile has to finish loading while both files exist. After that, only the click can be
    // what finds the missing one.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return tile->previewLoadState() == HistoryPanelTileView::PreviewLoadState::loaded; }));
    ASSERT_TRUE(tile->isSourceAvailable());

    // One missing file of two is enough to fail the whole copy: nothing reaches the pasteboard and
    // the panel stays open.
    QFile::remove(references[1].path);
    view->handlePrimaryClick(*tile, Qt::NoModifier);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !tile->isSourceAvailable(); }));
    EXPECT_DOUBLE_EQ(tile->previewAlpha(), 0.3);
    EXPECT_EQ(tile->hint(), "The copied file was moved, deleted or is not reachable");
    EXPECT_EQ(env.pasteboard.writeCount(), 0);
    EXPECT_EQ(dismissRequests, 0);
}

TEST_F(HistoryPanelContentViewTest, SpaceOverAFileListBrowsesTheShownFilesOnce)
{
    std::vector<QString> sources;
    for (const char* name : { "a.txt.keep", "shared.txt.keep", "c.txt.keep" }) {
        sources.push_back(env.addFile(QString::fromLatin1(name), "x", 900));
    }
    // Encodes a file list from indexes into `sources`: { 0, 1 } gives a.txt.keep and
    // shared.txt.keep. Index 1 is used in both lists to create the duplicate.
    const auto listOf = [&](std::initializer_list<int> picks) {
        std::vector<HistoryFileReferences::Reference> references;
        for (int pick : picks) {
            references.emplace_back(QUrl::fromLocalFile(sources[size_t(pick)]));
        }
        return HistoryFileReferences::encode(references);
    };
    // Newest first: [a, shared], then an image, then [shared, c].
    env.addFile("newer.fileref", listOf({ 0, 1 }), 1);
    addImages(1, 5);
    env.addFile("older.fileref", listOf({ 1, 2 }), 50);
    FakeHistoryPreviewPresenter presenter;
    auto services = env.services();
    services.previewPresenter = &presenter;
    makeView(services);
    activateAndLoad();
    ASSERT_EQ(view->visibleEntries().size(), 3u);

    // An image preview is open; the file list replaces it.
    hoverTile(1);
    env.hotkey.press();
    ASSERT_TRUE(presenter.isOpen());
    hoverTile(2);
    // Called directly, because the hotkey is not held while the image preview is open and so
    // cannot be pressed here.
    view->presentPreview(view->visibleEntries()[2]);
    EXPECT_FALSE(presenter.isOpen());
    HistoryFileQuickLookWindowController* quickLook = view->filePreviewController();
    ASSERT_NE(quickLook, nullptr);
    EXPECT_EQ(HistoryFileQuickLookWindowController::current(), quickLook);
    // a, shared, c: the shared file once, opened where it first appears.
    EXPECT_EQ(quickLook->currentIndex(), 1);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return quickLook->positionText() == "2 / 3"; }));
    EXPECT_FALSE(env.hotkey.isRegistered()) << "Space belongs to the open window";

    QPointer<HistoryFileQuickLookWindowController> watched(quickLook);
    quickLook->close();
    EXPECT_EQ(view->filePreviewController(), nullptr);
    EXPECT_TRUE(env.hotkey.isRegistered()) << "closing brings the key back over the hovered tile";
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        // Deferred deletes are not handled by a plain processEvents() at this level, so they are
        // sent by hand. The view forgets the controller at once; the object itself goes later,
        // which the QPointer shows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    })) << "a closed window is freed";

    // Showing the guide closes an open file preview.
    env.hotkey.press();
    ASSERT_NE(view->filePreviewController(), nullptr);
    view->setShortcutGuideVisible(true);
    EXPECT_EQ(view->filePreviewController(), nullptr);
    EXPECT_EQ(HistoryFileQuickLookWindowController::current(), nullptr);
}

TEST_F(HistoryPanelContentViewTest, TheSettingsButtonOpensTheSettingsAndDismisses)
{
    addImages(2);
    int opened = 0;
    auto services = env.services();
    services.openSettings = [&] { ++opened; };
    makeView(services);
    activateAndLoad();
    // Arms the delete button first, so that the test can see the settings action disarm it.
    view->deleteHistoryClicked();
    ASSERT_TRUE(view->isConfirmingDelete());
    view->settingsButton()->onAction();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(dismissRequests, 1);
    EXPECT_FALSE(view->isConfirmingDelete());
}

TEST(HistoryPanelDeleteButton, TheConfirmationTextIsDrawnOnceByTheLabel)
{
    HistoryPanelDeleteButton button;
    button.setLabelText("Delete all");
    // The button must have its expanded width, or the confirmation text would not have room to be
    // drawn.
    button.resize(static_cast<int>(button.expandedWidth()), 28);
    button.setConfirming(true, false);
    button.show();
    // Rounds outwards to whole pixels, so that the edges of the letters are counted too.
    const QRect text = button.labelFrame().toAlignedRect();
    const auto whitePixels = [&](QWidget::RenderFlags flags) {
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        button.render(&image, QPoint(), QRegion(), flags);
        int count = 0;
        for (int y = text.top(); y <= text.bottom(); ++y) {
            for (int x = text.left(); x <= text.right(); ++x) {
                // The image starts black, so a bright pixel inside the label's rectangle is taken
                // as text.
                count += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(whitePixels(QWidget::DrawChildren), 20) << "the label shows the text";
    // With no flags only the button paints itself, without its children. A bright pixel here would
    // mean that the text is drawn twice, once under the label.
    EXPECT_EQ(whitePixels({}), 0) << "the button's own painting leaves the text to the label";
}

TEST_F(HistoryPanelContentViewTest, DeleteAsksTwiceAndLockReportsToTheOwner)
{
    addImages(3);
    const QString recording = env.addRecording("clip.mp4", 40);
    makeView();
    activateAndLoad();
    // Three images and the recording. The history folder holds only the three images, as the file
    // count below shows, because the recording is stored elsewhere.
    ASSERT_EQ(view->visibleEntries().size(), 4u);
    HistoryPanelDeleteButton* button = view->deleteButton();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->labelText(), "Delete all");

    view->deleteHistoryClicked();
    EXPECT_TRUE(view->isConfirmingDelete());
    EXPECT_EQ(dismissRequests, 0);
    // The confirmation fades in as the button's label.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !button->label()->isHidden(); }));
    EXPECT_EQ(button->label()->stringValue(), button->labelText());
    // Gives a deletion that was wrongly started by the first press time to finish before the files
    // are counted.
    env.settle();
    EXPECT_EQ(QDir(env.historyDir).entryList(QDir::Files).size(), 3);

    // Escape disarms; the next press arms again and the one after deletes.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(view->handleKeyPress(&escape));
    EXPECT_FALSE(view->isConfirmingDelete());
    EXPECT_TRUE(button->label()->isHidden());
    // After Escape the count starts afresh: two more presses are needed, and only the second one
    // deletes and asks to dismiss.
    view->deleteHistoryClicked();
    view->deleteHistoryClicked();
    EXPECT_FALSE(view->isConfirmingDelete());
    EXPECT_EQ(dismissRequests, 1);
    env.settle();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->visibleEntries().empty(); }));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_DOUBLE_EQ(button->displayAlpha(), 0.35);
    EXPECT_FALSE(view->emptyLabel()->isHidden());
    EXPECT_TRUE(QDir(env.historyDir).entryList(QDir::Files).isEmpty());
    // A recording is the user's own file: it goes to the trash, not away.
    EXPECT_FALSE(QFile::exists(recording));
    EXPECT_TRUE(QFile::exists(env.trash->trashRoot() + "/files/clip.mp4"));
    // The trash keeps a .trashinfo record next to the file, as the desktop's trash layout requires
    // for restoring it.
    EXPECT_TRUE(QFile::exists(env.trash->trashRoot() + "/info/clip.mp4.trashinfo"));

    view->toggleLockClicked();
    view->toggleLockClicked();
    EXPECT_EQ(lockReports, (std::vector<bool> { true, false }));
}

TEST(HistoryPanelRemovalToast, SaysWhatTheStoreDid)
{
    const struct {
        bool clearAll;
        int removed;
        int kept;
        const char* text;
    } cases[] = {
        { false, 0, 0, "" },
        { false, 1, 0, "Deleted 1 item" },
        { false, 3, 0, "Deleted 3 items" },
        { false, 2, 1, "Deleted 2 items, kept 1 favourites" },
        { true, 0, 0, "History cleared" },
        { true, 5, 2, "Deleted 5 items, kept 2 favourites" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistoryPanelContentView::removalToastText(c.clearAll, c.removed, c.kept), c.text);
    }
}

TEST_F(HistoryPanelContentViewTest, ShiftRangesAddAndSelectAllReachesUnrenderedEntries)
{
    addImages(40);
    makeView();
    activateAndLoad();
    const auto id = [&](int i) { return historyPanelEntryID(view->visibleEntries()[static_cast<size_t>(i)]); };
    view->toggleSelection(view->visibleEntries()[9]);
    view->toggleSelection(view->visibleEntries()[5]);
    view->selectRange(id(7), id(3));
    // The order is the order of selection. The range runs from the higher index to the lower but
    // is added in list order as 3, 4, 6, 7; 5 is in it too and keeps its earlier place.
    EXPECT_EQ(view->selectedEntryIDs(), (std::vector<QString> { id(9), id(5), id(3), id(4), id(6), id(7) }));
    // An anchor that is not listed: the target is toggled instead.
    view->selectRange("/nowhere", id(3));
    // Entry 3 was selected, so toggling it takes it out: six become five.
    EXPECT_EQ(view->selectedEntryIDs().size(), 5u);

    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(view->handleKeyPress(&selectAll));
    EXPECT_EQ(view->selectedEntryIDs().size(), 40u);
    // Selecting works on the entries and not on the tiles, so the ten beyond the first page are
    // included without being rendered.
    EXPECT_EQ(view->renderedEntryCount(), 30);
    EXPECT_EQ(view->lastSelectionAnchorID(), id(0));

    // Escape disarms the delete button first, then clears the selection, then passes.
    view->deleteHistoryClicked();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(view->handleKeyPress(&escape));
    EXPECT_FALSE(view->isConfirmingDelete());
    EXPECT_EQ(view->selectedEntryIDs().size(), 40u);
    EXPECT_TRUE(view->handleKeyPress(&escape));
    EXPECT_TRUE(view->selectedEntryIDs().empty());
    // Returning false leaves the key to the owner, which can then act on it.
    EXPECT_FALSE(view->handleKeyPress(&escape));
}

TEST_F(HistoryPanelContentViewTest, AClickCopiesAndCtrlOrShiftClicksSelect)
{
    addImages(3);
    env.addColor("#a1b2c3", -5);
    makeView();
    activateAndLoad();
    std::vector<HistoryPanelTileView*> tiles = view->visibleTiles();
    ASSERT_EQ(tiles.size(), 4u);
    view->handlePrimaryClick(*tiles[1], Qt::ControlModifier);
    // The Ctrl click on tile 1 also set the anchor, so the Shift click selects 1 to 3. Tile 2 was
    // added after tile 1 and gets order 2.
    view->handlePrimaryClick(*tiles[3], Qt::ShiftModifier);
    EXPECT_EQ(view->selectedEntryIDs().size(), 3u);
    EXPECT_EQ(tiles[2]->selectionOrder(), 2);
    EXPECT_EQ(dismissRequests, 0);

    // A plain click on a selected image copies every selected image as files.
    view->handlePrimaryClick(*tiles[2], Qt::NoModifier);
    EXPECT_EQ(dismissRequests, 1);
    // Each address in the list ends with a line feed, so three of them mean three files.
    EXPECT_EQ(env.pasteboard.data(PasteboardType::uriList).value_or("").count('\n'), 3);
    // A click on the colour copies the colour alone.
    view->handlePrimaryClick(*tiles[0], Qt::NoModifier);
    EXPECT_EQ(dismissRequests, 2);
    // The colour was added in lower case and is copied in upper case.
    EXPECT_EQ(env.pasteboard.data(PasteboardType::plainText), QByteArray("#A1B2C3"));
}

namespace {

// A key as the X server reports it: its keycode, Qt's key and the modifiers.
struct XKey {
    quint32 keycode;
    int qtKey;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
XKey xKey(quint32 x11Keycode, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return { x11Keycode, qtKey, modifiers };
}

} // namespace

TEST_F(HistoryPanelContentViewTest, KeysByTheirXKeycodeWithCtrlAsCommand)
{
    addImages(5);
    env.addColor("#00ff00", -5);
    makeView();
    activateAndLoad();
    FakeHistoryPreviewPresenter presenter;
    const auto& previews = presenter.presented;
    // A fake presenter stands in for the preview window.
    auto services = env.services();

    struct Row {
        const char* name;
        std::function<void()> setUp;
        XKey key;
        bool consumed;
        std::function<bool()> effect;
    };
    // The rows run in order on one view, and each starts from the state the one before it left.
    // Moving or removing a row can therefore break those after it. `setUp` changes only what a row
    // needs to be different.
    const std::vector<Row> rows {
        { "Ctrl+/ shows the guide", [] {}, xKey(61, Qt::Key_Slash, Qt::ControlModifier), true,
            [&] { return view->isShowingShortcutGuide(); } },
        { "Ctrl+Shift+/ hides it", [] {}, xKey(61, Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier), true,
            [&] { return !view->isShowingShortcutGuide(); } },
        { "Escape closes a shown guide", [&] { view->setShortcutGuideVisible(true); }, xKey(9, Qt::Key_Escape), true,
            [&] { return !view->isShowingShortcutGuide(); } },
        { "arrows do nothing under the guide", [&] { view->setShortcutGuideVisible(true); }, xKey(114, Qt::Key_Right),
            false, [&] { return !view->keyboardEntryID(); } },
        { "Ctrl+K enters search", [&] { view->setShortcutGuideVisible(false); },
            xKey(45, Qt::Key_K, Qt::ControlModifier), true, [&] { return view->isSearchMode(); } },
        { "Shift+Left cycles the filter back while typing", [] {}, xKey(113, Qt::Key_Left, Qt::ShiftModifier), true,
            [&] { return view->selectedFilter() == HistoryPanelFilter::colors && view->isSearchMode(); } },
        { "Escape leaves search", [] {}, xKey(9, Qt::Key_Escape), true, [&] { return !view->isSearchMode(); } },
        { "Ctrl+Shift+K is not search", [] {}, xKey(45, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier), false,
            [&] { return !view->isSearchMode(); } },
        { "Right puts the cursor on the first tile", [&] { view->selectFilter(HistoryPanelFilter::all); },
            xKey(114, Qt::Key_Right), true,
            [&] { return view->keyboardEntryID() == historyPanelEntryID(view->visibleEntries()[0]); } },
        { "Left stops at the first tile", [] {}, xKey(113, Qt::Key_Left), true,
            [&] { return view->keyboardEntryID() == historyPanelEntryID(view->visibleEntries()[0]); } },
        { "Space over a colour passes", [] {}, xKey(65, Qt::Key_Space), false, [&] { return previews.empty(); } },
        { "Space over an image opens its preview", [&] { view->moveEntry(true); }, xKey(65, Qt::Key_Space), true,
            [&] { return previews.size() == 1 && previews[0].first.size() == 5; } },
        { "Ctrl+A selects every entry", [] {}, xKey(38, Qt::Key_A, Qt::ControlModifier), true,
            [&] { return view->selectedEntryIDs().size() == 6; } },
        { "Escape clears the selection", [] {}, xKey(9, Qt::Key_Escape), true,
            [&] { return view->selectedEntryIDs().empty(); } },
        { "Escape with nothing to do passes", [] {}, xKey(9, Qt::Key_Escape), false, [] { return true; } },
    };
    // The hook is read from the view's services: rebuild the view with it.
    view.reset();
    services.previewPresenter = &presenter;
    makeView(services);
    activateAndLoad();
    for (const Row& row : rows) {
        row.setUp();
        // The fourth argument is the native scan code, the field in which Qt gives the X keycode.
        QKeyEvent key(QEvent::KeyPress, row.key.qtKey, row.key.modifiers, row.key.keycode, 0, 0);
        EXPECT_EQ(view->handleKeyPress(&key), row.consumed) << row.name;
        EXPECT_TRUE(row.effect()) << row.name;
    }
    // The view goes before the presenter: its tear-down closes the preview it opened.
    ASSERT_TRUE(presenter.isOpen());
    view.reset();
    EXPECT_FALSE(presenter.isOpen());
}

TEST_F(HistoryPanelContentViewTest, TheStarActsOnTheSelectionOnlyWhenTwoOrMoreAreSelected)
{
    addImages(4);
    makeView();
    activateAndLoad();
    const auto favorite = [&](int i) {
        return HistoryManager::isFavorite(view->visibleEntries()[static_cast<size_t>(i)].fileURL, env.attributes);
    };
    // Looks the tile up again on each call, by entry ID. An entry that is not in view gives null,
    // which the callers here do not expect: the four entries all fit. The cast gives both returns
    // the same type, which the lambda needs.
    const auto tileFor = [&](int i) {
        for (HistoryPanelTileView* tile : view->visibleTiles()) {
            if (tile->entryID() == historyPanelEntryID(view->visibleEntries()[static_cast<size_t>(i)])) {
                return tile;
            }
        }
        return static_cast<HistoryPanelTileView*>(nullptr);
    };
    // Nothing selected: the clicked tile.
    view->handleFavoriteToggle(*tileFor(0));
    EXPECT_TRUE(favorite(0));
    EXPECT_TRUE(view->offeredFilters().count(HistoryPanelFilter::favorites));
    // One other selected: still the clicked tile alone.
    view->toggleSelection(view->visibleEntries()[1]);
    view->handleFavoriteToggle(*tileFor(2));
    EXPECT_TRUE(favorite(2));
    // A selection of one is not used, so entry 1 stays as it was although it is the selected one.
    EXPECT_FALSE(favorite(1));
    // Two others selected: those two, not the clicked tile; one already a favourite makes both favourites.
    view->toggleSelection(view->visibleEntries()[2]);
    // Entry 2 is a favourite and entry 1 is not. Favourites are cleared only when all targets
    // already have the star, so a mixed pair gets it added.
    view->handleFavoriteToggle(*tileFor(3));
    EXPECT_TRUE(favorite(1));
    EXPECT_TRUE(favorite(2));
    EXPECT_FALSE(favorite(3));
    // Again: every target is a favourite, so both are cleared.
    view->handleFavoriteToggle(*tileFor(3));
    EXPECT_FALSE(favorite(1));
    EXPECT_FALSE(favorite(2));
    // Entry 0 was starred at the start and was in neither group, so it keeps its star.
    EXPECT_TRUE(tileFor(0)->isFavorite());
}
