/*
 * Drives a canvas view with synthetic mouse, key and drop events and checks what they do to a
 * merge document. Test and view share one document, so a test may edit it directly and the view's
 * next geometry reflects the edit. Tests give most points in canvas units, which are converted to
 * view pixels through the geometry of that moment, so a step that resizes the canvas also changes
 * where later points land. The document has to be shown before any pointer helper is used, because
 * the helpers dereference that geometry.
 */
#include "ImageMerge/ImageMergeCanvasView.h"
#include "ImageMerge/ImageMergeDocument.h"
#include "ImageMerge/ImageMergeRenderer.h"
#include "ImageMerge/MergeTestSupport.h"
#include "support/TestSupport.h"

#include <QKeyEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using MergeTest::item;
using MergeTest::mouse;

class MergeCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        canvas.resize(556, 556);
        canvas.onDocumentChanged = [this] { ++changes; };
    }

    void show(std::vector<ImageMergeItem> items, double margin = 0, double spacing = 0)
    {
        document = std::make_shared<ImageMergeDocument>(std::move(items));
        document->margin = margin;
        document->spacing = spacing;
        canvas.setDocument(document);
    }

    // A canvas point in the view, with the geometry of this moment.
    QPointF at(QPointF canvasPoint) const { return canvas.previewGeometry()->toView(canvasPoint); }
    void press(QPointF canvasPoint) { mouse(canvas, QEvent::MouseButtonPress, at(canvasPoint)); }
    void drag(QPointF canvasPoint) { mouse(canvas, QEvent::MouseMove, at(canvasPoint)); }
    void release(QPointF canvasPoint) { mouse(canvas, QEvent::MouseButtonRelease, at(canvasPoint)); }

    bool key(int qtKey, Qt::KeyboardModifiers modifiers = {})
    {
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers);
        // Qt creates key events already accepted, so without this a key the canvas passes over
        // would still read as handled.
        event.ignore();
        QCoreApplication::sendEvent(&canvas, &event);
        return event.isAccepted();
    }

    TestSupport::ScopedDefaults defaults;
    ImageMergeCanvasView canvas;
    std::shared_ptr<ImageMergeDocument> document;
    int changes = 0;
};

TEST_F(MergeCanvasTest, AClickOnEmptySpaceClearsTheSelectionAndTheNextDragMovesNothing)
{
    show({ item("A", { 100, 100 }), item("B", { 100, 100 }) }, 50);
    ASSERT_TRUE(document->selectedItemID);
    // The images start at (50, 50), so this lands in the margin. Clearing the selection counts as
    // one change, while showing the document counted as none.
    press({ 10, 10 });
    EXPECT_FALSE(document->selectedItemID);
    EXPECT_EQ(changes, 1);
    drag({ 60, 60 });
    release({ 60, 60 });
    EXPECT_EQ(document->items[0].offset, QPointF());
    EXPECT_EQ(document->items[1].offset, QPointF());
}

TEST_F(MergeCanvasTest, TheCornerZoneOfAnyImageScalesIt)
{
    show({ item("A", { 100, 100 }), item("B", { 100, 100 }) }, 50, 40);
    const QRectF first = canvas.previewGeometry()->layout.itemLayouts[0].imageRect;
    document->selectedItemID = document->items[1].id;
    // Inside the zone but outside the image itself.
    const QPointF corner = at(first.bottomRight()) + QPointF(6, 6);
    mouse(canvas, QEvent::MouseButtonPress, corner);
    EXPECT_EQ(document->selectedItemID, document->items[0].id);
    mouse(canvas, QEvent::MouseMove, corner + QPointF(30, 30));
    // The pointer offsets here are view pixels, so the exact factor depends on the view scale and
    // only a lower bound is checked.
    EXPECT_GT(document->items[0].scale, 1.2);
    EXPECT_EQ(document->items[1].scale, 1);
}

TEST_F(MergeCanvasTest, OverlappingImagesGiveTheClickToTheLaterOne)
{
    show({ item("A", { 200, 200 }), item("B", { 200, 200 }) }, 20);
    document->items[1].offset = QPointF(-100, 0);
    const QRectF second = canvas.previewGeometry()->layout.itemLayouts[1].imageRect;
    // B's slot starts at x 220 and the offset moves the image to 120 ... 320. This point, x 140,
    // is also inside A at 20 ... 220.
    press(second.center() - QPointF(80, 0));
    EXPECT_EQ(document->selectedItemID, document->items[1].id);
    EXPECT_EQ(document->items[0].displayName, QStringLiteral("A")) << "selecting never reorders";
}

TEST_F(MergeCanvasTest, ScalingFollowsThePointersDistanceFromTheCentre)
{
    // A 120 x 160 image has its corner 100 units from its centre. A large
    // first image keeps the canvas (and the view mapping) unchanged.
    show({ item("Big", { 1000, 1000 }), item("A", { 120, 160 }) });
    document->items[1].offset = QPointF(-560, 400);
    const auto geometry = canvas.previewGeometry();
    const QRectF image = geometry->layout.itemLayouts[1].imageRect;
    const QPointF centre = image.center();
    // The slot left behind still counts: the canvas stays 1000 + 120 = 1120 wide although both
    // images now lie within the first 1000 units.
    ASSERT_EQ(geometry->layout.canvasSize, QSizeF(1120, 1000));
    press(image.bottomRight());
    drag(centre + (image.bottomRight() - centre) * 2);
    EXPECT_NEAR(document->items[1].scale, 2, 1e-9);
    // The pointer is 5 units from the centre, while the smallest scale, 0.2, already corresponds
    // to 20.
    drag(centre + QPointF(3, 4));
    EXPECT_NEAR(document->items[1].scale, 0.2, 1e-9) << "0.12 is clamped";
    document->items[1].scale = 1;
    // With the scale back at 1 the old corner is the corner again, so this press hits it. Nine
    // times the distance then stops at the upper limit of 4.
    press(image.bottomRight());
    drag(centre + (image.bottomRight() - centre) * 9);
    EXPECT_NEAR(document->items[1].scale, 4, 1e-9);
    EXPECT_TRUE(canvas.activeGuides().empty());
}

TEST_F(MergeCanvasTest, MovingSnapsAndShowsGuidesUntilTheRelease)
{
    show({ item("A", { 100, 100 }), item("B", { 100, 100 }) }, 30, 50);
    const QPointF start = canvas.previewGeometry()->layout.itemLayouts[1].imageRect.center();
    press(start);
    // Three units off the own slot: it snaps back.
    drag(start + QPointF(3, 0));
    EXPECT_EQ(document->items[1].offset, QPointF());
    EXPECT_FALSE(canvas.activeGuides().empty());
    // Offsets are measured from the press, not from the last move. The snap left the offset at
    // zero, so the canvas has not grown and the mapping is still that of the press.
    drag(start + QPointF(40, 25));
    EXPECT_EQ(document->items[1].offset, QPointF(40, 25));
    release(start + QPointF(40, 25));
    EXPECT_TRUE(canvas.activeGuides().empty());
}

TEST_F(MergeCanvasTest, DeleteKeysRemoveTheSelectedImageUnlessACommandModifierIsHeld)
{
    show({ item("A", { 10, 10 }), item("B", { 10, 10 }), item("C", { 10, 10 }) });
    EXPECT_FALSE(key(Qt::Key_Backspace, Qt::ControlModifier));
    EXPECT_FALSE(key(Qt::Key_Delete, Qt::AltModifier));
    EXPECT_FALSE(key(Qt::Key_A));
    EXPECT_EQ(document->items.size(), 3u);
    // A is selected from the start and its removal passes the selection on, so the two accepted
    // presses remove A and then B.
    EXPECT_TRUE(key(Qt::Key_Backspace));
    EXPECT_EQ(MergeTest::names(*document), (std::vector<QString> { "B", "C" }));
    EXPECT_TRUE(key(Qt::Key_Delete, Qt::ShiftModifier));
    EXPECT_EQ(MergeTest::names(*document), (std::vector<QString> { "C" }));
    document->selectedItemID.reset();
    EXPECT_FALSE(key(Qt::Key_Delete));
    EXPECT_EQ(changes, 2);
}

TEST_F(MergeCanvasTest, DroppedFilesGoToTheWindowUnfiltered)
{
    show({});
    QList<QUrl> received;
    canvas.onImportURLs = [&](const QList<QUrl>& urls) { received = urls; };
    QMimeData data;
    const QList<QUrl> urls = { QUrl::fromLocalFile("/tmp/notes.txt"), QUrl::fromLocalFile("/tmp/shot.png"),
        QUrl("https://example.com/remote.png") };
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    // The enter event has to come first, because Qt sends a drop to the widget that accepted the
    // drag.
    QCoreApplication::sendEvent(&canvas, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&canvas, &drop);
    // Only the remote URL is left out; the text file passes, since the canvas does not sort by
    // file type.
    EXPECT_EQ(received, urls.mid(0, 2));

    QMimeData text;
    text.setText("no files");
    QDragEnterEvent refused(QPoint(100, 100), Qt::CopyAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&canvas, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

} // namespace
