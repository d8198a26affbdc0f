/*
 * Drives the app delegate through screenshot edits that finish, get compressed or are parked. A
 * trigger makes the fake factory record a session; the test then completes, suspends or cancels
 * that session, which calls back into the delegate. Encoding ends after complete() has returned,
 * so the tests wait for a history entry before they read the clipboard. The parked draft outlives
 * its session and is checked through the kind of session the next trigger makes.
 */
#include "App/AppDelegateFixture.h"

#include "Platform/Pasteboard.h"
#include "Utilities/Defaults.h"

#include <QGuiApplication>

namespace {

using Kind = FakeCaptureSessionFactory::Made::Kind;

class EditCompletionTest : public AppDelegateFixture {
protected:
    // An empty optional means the pasteboard holds no PNG entry, so callers check before they
    // dereference.
    std::optional<QByteArray> clipboardPng() const { return pasteboard_.data(PasteboardType::png); }
};

} // namespace

TEST_F(EditCompletionTest, AFinishedEditGoesToTheClipboardAndTheHistoryWithTheSameBytes)
{
    AppDelegate& app = launched();
    app.handleTrigger(true, std::nullopt);
    sessions_.last().complete(image(40, 30));
    // The slot is free at once, before the encoding ends.
    EXPECT_EQ(app.overlayController(), nullptr);
    // The history entry marks the end of the encoding. This has to be an ASSERT, since index 0 is
    // read below.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !history_.empty(); }));

    const auto png = clipboardPng();
    ASSERT_TRUE(png);
    // The hex escape stops at the P, which is no hex digit, so this is the byte 0x89 and then
    // three letters.
    EXPECT_TRUE(png->startsWith("\x89PNG"));
    ASSERT_EQ(history_.size(), 1U);
    EXPECT_EQ(history_[0].pixelSize, QSize(40, 30));
    ASSERT_TRUE(history_[0].png);
    EXPECT_EQ(*history_[0].png, *png);
    EXPECT_TRUE(hasToast("copiedToClipboard", 1.5));
}

TEST_F(EditCompletionTest, CompressedQualityShowsAndDismissesItsOwnToastAndKeepsNoBytesForTheHistory)
{
    Defaults::setScreenshotQuality(Defaults::screenshotClipboardQualityKey, ScreenshotImageQuality::compressed);
    // With the ordinary copy toast off, the compressing toast below shows that it does not depend
    // on this setting.
    Defaults::setShowCopyToast(false);
    AppDelegate& app = launched();
    app.handleTrigger(true, std::nullopt);
    sessions_.last().complete(image());
    // Checked without waiting: the toast has to be up when complete() returns, before the
    // compression ends.
    EXPECT_TRUE(hasToast("screenshotQualityCompressingClipboard", 600));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !history_.empty(); }));
    EXPECT_EQ(dismissedToasts_, QStringList { text("screenshotQualityCompressingClipboard") });
    EXPECT_FALSE(history_[0].png);
    EXPECT_TRUE(clipboardPng());
    EXPECT_FALSE(hasToast("copiedToClipboard", 1.5));
}

TEST_F(EditCompletionTest, AParkedEditIsResumedByTheNextScreenshotOnly)
{
    AppDelegate& app = launched();
    app.handleTrigger(true, std::nullopt);
    // Neither a display ID nor a frame that lies on a screen, which forces the fallback checked
    // below.
    sessions_.last().suspend({ std::nullopt, QRectF(-5000, -5000, 10, 10), nullptr });
    EXPECT_EQ(app.overlayController(), nullptr);
    EXPECT_TRUE(app.hasSuspendedEditDraft());
    ASSERT_EQ(toasts_.size(), 1U);
    EXPECT_EQ(toasts_[0].text, text("editSuspendedToast"));
    EXPECT_EQ(toasts_[0].durationS, 3);
    // A frame that matches no screen: the main screen.
    EXPECT_EQ(toasts_[0].screen, QGuiApplication::primaryScreen());

    // Another trigger leaves it parked.
    app.handleActionTrigger(CaptureSession::PostCaptureAction::quickPin);
    // Frees the slot again; the draft has to survive both the start and the end of this other
    // session.
    sessions_.last().cancel();
    EXPECT_TRUE(app.hasSuspendedEditDraft());

    app.handleTrigger(true, std::nullopt);
    EXPECT_EQ(sessions_.made.back().kind, Kind::resume);
    // The fake's resume() does not activate, so this one activation came from the delegate.
    EXPECT_EQ(sessions_.made.back().log->activations, 1);
    // The draft is used up when the edit resumes, not when it ends, so the cancel below leaves
    // nothing to come back to.
    EXPECT_FALSE(app.hasSuspendedEditDraft());
    sessions_.last().cancel();

    app.handleTrigger(true, std::nullopt);
    EXPECT_EQ(sessions_.made.back().kind, Kind::capture);
}

TEST_F(EditCompletionTest, ASecondParkedEditReplacesTheFirst)
{
    AppDelegate& app = launched();
    app.handleTrigger(true, std::nullopt);
    // The display IDs 1, 2 and 3 serve as labels that tell the three drafts apart.
    sessions_.last().suspend({ 1, QRectF(), nullptr });
    // A pinned image's editor does not resume the parked edit; it can be parked itself.
    ASSERT_TRUE(app.handlePinnedImageEditRequest(image(), nullptr));
    ASSERT_EQ(sessions_.made.back().kind, Kind::present);
    // The first draft is still parked while the pinned image's editor is open; only the next
    // suspend replaces it.
    ASSERT_TRUE(app.hasSuspendedEditDraft());
    sessions_.last().suspend({ 2, QRectF(), nullptr });

    app.handleTrigger(true, std::nullopt);
    ASSERT_EQ(sessions_.made.back().kind, Kind::resume);
    ASSERT_TRUE(sessions_.made.back().draft);
    EXPECT_EQ(sessions_.made.back().draft->screenDisplayID, 2U);
    // The resumed edit can be parked again, and comes back as it was parked.
    sessions_.last().suspend({ 3, QRectF(), nullptr });
    app.handleTrigger(true, std::nullopt);
    ASSERT_EQ(sessions_.made.back().kind, Kind::resume);
    EXPECT_EQ(sessions_.made.back().draft->screenDisplayID, 3U);
    sessions_.last().cancel();

    // The first draft is gone: the next screenshot is a new capture.
    EXPECT_FALSE(app.hasSuspendedEditDraft());
    app.handleTrigger(true, std::nullopt);
    EXPECT_EQ(sessions_.made.back().kind, Kind::capture);
}
