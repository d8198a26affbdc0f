/*
 * Checks edits that begin from an image instead of a fresh selection, and the drafts that let an
 * edit be left and resumed. The layout test calls the controller's static sizing functions
 * directly. The preset tests open an image through ImageEditLauncher, park it with a double click
 * on the mask and rebuild a controller from the suspended draft. The history tests start from a
 * real capture and step through saved images with comma (older) and period (newer), reading the
 * newest editor setup to see what is shown.
 */
#include "OverlaySessionFixture.h"

#include "Capture/Overlay/ImageEditLauncher.h"
#include "Utilities/Defaults.h"

#include <QTemporaryDir>
#include <QTest>

namespace OverlaySessionTest {
namespace {

using Presets = OverlaySessionFixture;

TEST(PresetLayout, ImagesAreScaledToSeventyPercentOfTheVisibleWidthNeverEnlarged)
{
    const QRectF visible(0, 0, 1600, 875);
    struct Case {
        // The selection is the frame on screen and display is the size the image is drawn at; they
        // differ when a tall image does not fit the frame.
        QSizeF image;
        QSizeF selection;
        QSizeF display;
        std::optional<QString> label;
    };
    // The width limit is 0.7 * 1600 = 1120. 4000 wide shrinks to 1120, a factor of 0.28, so the
    // height becomes 280. 400 x 3000 is narrow enough to keep its size, but its selection is cut
    // to 755 high, 120 less than the visible 875. 3000 x 2000 gives 1120 x 746.67, with the height
    // cut down to 746. The percentage appears only when the image is drawn smaller than it is.
    const Case cases[] = {
        { { 4000, 1000 }, { 1120, 280 }, { 1120, 280 }, QStringLiteral("4000 x 1000 (28%)") },
        { { 400, 3000 }, { 400, 755 }, { 400, 3000 }, QStringLiteral("400 x 3000") },
        { { 100, 50 }, { 100, 50 }, { 100, 50 }, QStringLiteral("100 x 50") },
        { { 3000, 2000 }, { 1120, 746 }, { 1120, 746 }, QStringLiteral("3000 x 2000 (37%)") },
    };
    for (const Case& c : cases) {
        const auto metrics = OverlayWindowController::displayMetrics(c.image, visible);
        EXPECT_EQ(metrics.selectionSize, c.selection);
        EXPECT_EQ(metrics.displaySize, c.display);
        EXPECT_EQ(OverlayWindowController::scaleLabelText(c.image, metrics.displaySize), c.label);
    }
    EXPECT_EQ(
        OverlayWindowController::scaleLabelText({ 3000, 2000 }, { 1200, 800 }), QStringLiteral("3000 x 2000 (40%)"));
    // An image without width has no scale to compute, so there is no label.
    EXPECT_EQ(OverlayWindowController::scaleLabelText({ 0, 10 }, { 10, 10 }), std::nullopt);
}

TEST_F(Presets, AnOpenedImageGoesStraightToTheEditorAndAMaskDoubleClickParksIt)
{
    const PointImage image = PointImage::fromPixels(QImage(400, 300, QImage::Format_ARGB32));
    session = ImageEditLauncher::present(
        services(), image, OverlayWindowController::PresetSource::clipboard, false, callbacks());
    // The image takes the place of a screen snapshot, so none is requested.
    EXPECT_EQ(snapshots.captures, 0);
    // This session was not made by start(), which normally records the panels. Without them
    // panelsRecycled() would return false.
    for (const auto& panel : session->windows()) {
        leasedPanels.push_back(panel);
    }
    ASSERT_EQ(editors->setups.size(), 1u);
    const EditWindowControllerSetup& setup = editors->setups[0];
    ASSERT_TRUE(setup.overrideBaseImage);
    EXPECT_EQ(setup.overrideBaseImage->pixelSize(), QSize(400, 300));
    EXPECT_EQ(setup.selectionViewRect.size(), QSizeF(400, 300));
    SelectionView* view = setup.hostSelectionView;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->selectionLocked());
    EXPECT_EQ(view->selectionSizeLabelOverride(), QStringLiteral("400 x 300"));

    // A marker that has to travel through the draft into the resumed editor below.
    editors->current->annotationCount = 3;
    // A double click on the dimmed mask outside the selection parks the edit.
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, view->widgetPoint({ 5, 5 }).toPoint());
    // Focus is given back before the owner receives the draft; the log keeps that order.
    EXPECT_EQ(ownerCalls, (std::vector<std::string> { "focus", "suspend" }));
    ASSERT_EQ(suspensions.size(), 1u);
    // Refers into the suspensions vector, so it holds only as long as no further suspend is
    // recorded.
    const auto& draft = suspensions[0];
    EXPECT_EQ(draft.selectionViewRect, setup.selectionViewRect);
    EXPECT_TRUE(draft.selectionLocked);
    ASSERT_TRUE(draft.overrideBaseImage);
    EXPECT_TRUE(panelsRecycled());

    // The parked edit comes back on its display with its annotations.
    ownerCalls.clear();
    session = std::make_unique<OverlayWindowController>(services(), draft, callbacks());
    session->activate();
    ASSERT_EQ(editors->setups.size(), 2u);
    EXPECT_EQ(editors->setups[1].selectionViewRect, draft.selectionViewRect);
    EXPECT_EQ(editors->current->annotationCount, 3);
    // The log was cleared before resuming, so this covers the resumed session alone: coming back
    // must not report anything to the owner.
    EXPECT_TRUE(ownerCalls.empty());
}

TEST_F(Presets, ABusyEditorCannotBeParked)
{
    const PointImage image = PointImage::fromPixels(QImage(200, 100, QImage::Format_ARGB32));
    session
        = ImageEditLauncher::present(services(), image, OverlayWindowController::PresetSource::pin, true, callbacks());
    // An unfinished crop makes the editor busy. The double click is then dropped, not remembered:
    // parking takes a second one after the crop has ended.
    editors->current->cropping = true;
    SelectionView* view = editors->setups[0].hostSelectionView;
    session->selectionMaskDidDoubleClick(view);
    EXPECT_TRUE(suspensions.empty());
    editors->current->cropping = false;
    session->selectionMaskDidDoubleClick(view);
    ASSERT_EQ(suspensions.size(), 1u);
    EXPECT_TRUE(suspensions[0].keepsEditorAcrossSpaces);
}

// Saves three images 100, 110 and 120 points of pixels wide, so that a width alone tells which one
// is shown, then opens an editor on a real capture. Entry 0 is the first one reached when stepping
// back from the capture.
class History : public OverlaySessionFixture {
protected:
    void SetUp() override
    {
        OverlaySessionFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        for (int i = 0; i < 3; ++i) {
            const QString path = folder.filePath(QStringLiteral("shot%1.png").arg(i));
            QImage image(100 + i * 10, 50, QImage::Format_ARGB32);
            image.fill(Qt::yellow);
            ASSERT_TRUE(image.save(path));
            historyEntries.push_back(HistoryEntry { QUrl::fromLocalFile(path), {}, HistoryEntryKind {}, {} });
        }
        start(Action::edit);
        deliverSnapshots();
        drag(viewOn(1), { 10, 10 }, { 210, 110 });
        // Marks the capture's own edit, to be recognised when the walk returns to it.
        editors->current->annotationCount = 1;
    }
    // Gives -1 when the newest editor has no override image, which means it is working on the
    // capture itself.
    int shownWidth() const
    {
        const auto& image = editors->setups.back().overrideBaseImage;
        return image ? image->pixelSize().width() : -1;
    }

    // Deletes the image files when it is destroyed, which is after the base TearDown() has ended
    // the session.
    QTemporaryDir folder;
};

TEST_F(History, SteppingThroughEarlierCapturesKeepsEachImagesEdits)
{
    sendKey(Qt::Key_Period);
    EXPECT_EQ(editors->setups.size(), 1u) << "nothing is newer than the capture";
    sendKey(Qt::Key_Comma);
    EXPECT_EQ(shownWidth(), 100);
    editors->current->annotationCount = 7;
    sendKey(Qt::Key_Comma);
    EXPECT_EQ(shownWidth(), 110);
    sendKey(Qt::Key_Period);
    EXPECT_EQ(shownWidth(), 100);
    // The 7 annotations set on this image before stepping away were parked with it and restored.
    EXPECT_EQ(editors->current->annotationCount, 7);
    sendKey(Qt::Key_Period);
    // Back on the capture itself, rebuilt from its parked draft.
    EXPECT_FALSE(editors->setups.back().overrideBaseImage);
    EXPECT_TRUE(editors->setups.back().preSnapshot);
    EXPECT_EQ(editors->current->annotationCount, 1);
    EXPECT_TRUE(completions.empty());
}

TEST_F(History, PastTheOldestImageTheKeyIsTakenAndNothingChanges)
{
    for (int i = 0; i < 5; ++i) {
        sendKey(Qt::Key_Comma);
    }
    // Three presses reach the oldest image, 120 wide; the fourth and fifth leave it in place.
    EXPECT_EQ(shownWidth(), 120);
}

TEST_F(History, WithTheHistoryCacheOffOnlyFavouritesAreOffered)
{
    Defaults::setHistoryCacheEnabled(false);
    // Favourites are compared as local paths, so the entry's URL is converted. Only the middle
    // image qualifies, which makes the first step land on 110 and leaves the second nowhere to go.
    favourites = { historyEntries[1].fileURL.toLocalFile() };
    sendKey(Qt::Key_Comma);
    EXPECT_EQ(shownWidth(), 110);
    sendKey(Qt::Key_Comma);
    EXPECT_EQ(shownWidth(), 110);
}

TEST_F(History, MovingTheSelectionMakesTheShownImageTheLiveEdit)
{
    sendKey(Qt::Key_Comma);
    const size_t editorsBefore = editors->setups.size();
    SelectionView* view = editors->setups.back().hostSelectionView;
    // Reports the change straight to the session, as the view would after a move, without
    // simulating a drag.
    session->selectionDidChange(QRectF(20, 20, 100, 40), view);
    EXPECT_EQ(editors->calls.back(), "updateLayout");
    sendKey(Qt::Key_Period);
    EXPECT_EQ(editors->setups.size(), editorsBefore) << "no draft to go back to";
}

} // namespace
} // namespace OverlaySessionTest
