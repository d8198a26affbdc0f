/*
 * Runs captures through ScreenSnapshotProvider on a fake backend and checks the resulting events,
 * the shared window and display listing, and the epochs that retire it. A test passes a Recorder's
 * handler to capture(), waits for the finished event and then inspects a copy of the events on its
 * own thread. The fixture lists displays 1 and 2 and window 300, so the ids a test asks for decide
 * between an image and an error. Closed gates on the backend hold a listing or a grab in flight
 * while a test cancels, invalidates or starts another capture. The backend's call counts then tell
 * a cached answer from a fresh fetch.
 */
#include "Capture/Screen/ScreenSnapshotProvider.h"
#include "Capture/Screen/ScreenSnapshotProviderError.h"
#include "Platform/CancellationError.h"
#include "Platform/Fakes/FakeCaptureBackend.h"
#include "Platform/ScreenCaptureError.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Call = FakeCaptureBackend::Call;
using Kind = ScreenSnapshotEvent::Kind;

// Collects the events of one capture from the capture's thread.
class Recorder {
public:
    // The returned handler keeps a raw pointer to this recorder, so the recorder must outlive the
    // delivery of events. Tests get that by waiting for the finished event, or by cancelling,
    // before the recorder leaves scope.
    ScreenSnapshotProviding::EventHandler handler()
    {
        return [this](const ScreenSnapshotEvent& event) {
            std::lock_guard guard(mutex_);
            events_.push_back(event);
            // Notifying while the mutex is held keeps the recorder alive for this call: a waiter
            // cannot return, and so destroy the recorder, until the lock is released.
            cv_.notify_all();
        };
    }
    bool waitForFinished(int timeoutMs = 5000)
    {
        std::unique_lock lock(mutex_);
        // The predicate is checked before the first sleep, so events that arrived earlier are not
        // missed. It looks at the last event only; an event delivered after finished would make it
        // false again. The result is false on a timeout.
        return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
            [&] { return !events_.empty() && events_.back().kind == Kind::finished; });
    }
    std::vector<ScreenSnapshotEvent> events()
    {
        std::lock_guard guard(mutex_);
        // Returns a copy made under the lock, so a test can index it freely even if the capture
        // thread is still adding events.
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<ScreenSnapshotEvent> events_;
};

// Tells whether a failure event carries an exception of type E or of a type derived from it. Other
// kinds return false before the rethrow, because rethrowing a null exception_ptr is undefined.
template <class E> bool failsWith(const ScreenSnapshotEvent& event)
{
    if (event.kind != Kind::failure) {
        return false;
    }
    try {
        std::rethrow_exception(event.error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Call this only for an event that holds an error. An exception of another type is not caught
// here; it leaves the function and fails the running test.
ScreenSnapshotProviderError::Kind providerErrorKind(const ScreenSnapshotEvent& event)
{
    try {
        std::rethrow_exception(event.error);
    } catch (const ScreenSnapshotProviderError& error) {
        return error.kind();
    }
}

struct ScreenSnapshotProviderTest : ::testing::Test {
    std::shared_ptr<FakeCaptureBackend> backend = std::make_shared<FakeCaptureBackend>();
    std::unique_ptr<ScreenSnapshotProvider> provider;
    // The second display lies to the left of the first, so its bounds start at a negative x. Both
    // have scale 1, which makes pixel sizes equal to the bounds.
    const std::vector<ScreenSnapshotTarget> targets { { 1, QRectF(0, 0, 1920, 1080), 1 },
        { 2, QRectF(-1920, 0, 1920, 1080), 1 } };

    void SetUp() override
    {
        ShareableContent content;
        content.displays
            = { { 1, QRectF(0, 0, 1920, 1080), "a", true }, { 2, QRectF(-1920, 0, 1920, 1080), "b", false } };
        // Window 300 is the one window that a capture can exclude successfully; asking for any
        // other id leads to the missing window path.
        content.windows = { { 300, QRectF(0, 0, 1920, 1080), false } };
        backend->setContent(content);
        backend->setDisplayColor(1, Qt::red);
        backend->setDisplayColor(2, Qt::blue);
        provider = std::make_unique<ScreenSnapshotProvider>(backend);
    }
};

TEST_F(ScreenSnapshotProviderTest, OneImagePerDisplayThenFinished)
{
    Recorder recorder;
    provider->capture(targets, { 300 }, recorder.handler());
    ASSERT_TRUE(recorder.waitForFinished());
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 3u);
    // A set is compared because this test leaves the order of the two images open; it also shows
    // that no display was delivered twice.
    std::set<quint32> displays;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(events[size_t(i)].kind, Kind::image);
        displays.insert(events[size_t(i)].displayID);
        EXPECT_EQ(events[size_t(i)].image.size(), QSize(1920, 1080));
    }
    EXPECT_EQ(displays, (std::set<quint32> { 1, 2 }));
    EXPECT_EQ(events[2].kind, Kind::finished);
}

// An empty request still ends with the finished event, so a caller can wait for the end without a
// special case for no displays.
TEST_F(ScreenSnapshotProviderTest, NoTargetsDeliversOnlyFinished)
{
    Recorder recorder;
    provider->capture({}, {}, recorder.handler());
    ASSERT_TRUE(recorder.waitForFinished());
    EXPECT_EQ(recorder.events().size(), 1u);
}

TEST_F(ScreenSnapshotProviderTest, PerDisplayFailuresLeaveTheOthers)
{
    Recorder recorder;
    // One target is good, display 9 is not in the listing, one has zero width and one has scale 0.
    // That gives 1 image, 1 displayNotFound and 2 invalidTarget events, and the finished event
    // makes 5. The last two name display 2, which exists, so only their geometry can be at fault.
    const std::vector<ScreenSnapshotTarget> mixed { { 1, QRectF(0, 0, 1920, 1080), 1 },
        { 9, QRectF(0, 0, 100, 100), 1 }, { 2, QRectF(0, 0, 0, 1080), 1 }, { 2, QRectF(0, 0, 10, 10), 0 } };
    provider->capture(mixed, {}, recorder.handler());
    ASSERT_TRUE(recorder.waitForFinished());
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 5u);
    int images = 0, notFound = 0, invalid = 0;
    // Stops before index 4, the finished event, which must not reach providerErrorKind(). The
    // counts are independent of the order in which the targets were handled.
    for (size_t i = 0; i < 4; ++i) {
        if (events[i].kind == Kind::image) {
            ++images;
        } else if (providerErrorKind(events[i]) == ScreenSnapshotProviderError::Kind::displayNotFound) {
            ++notFound;
            EXPECT_EQ(events[i].displayID, 9u);
        } else if (providerErrorKind(events[i]) == ScreenSnapshotProviderError::Kind::invalidTarget) {
            ++invalid;
        }
    }
    EXPECT_EQ(images, 1);
    EXPECT_EQ(notFound, 1);
    EXPECT_EQ(invalid, 2);
}

TEST_F(ScreenSnapshotProviderTest, ListingFailureFailsEveryTargetInOrder)
{
    // The backend's own ScreenCaptureError reaches the handler, not a provider error. It is
    // repeated for each target, in target order, and the finished event still follows.
    backend->setFailure(Call::listing, "no permission");
    Recorder recorder;
    provider->capture(targets, {}, recorder.handler());
    ASSERT_TRUE(recorder.waitForFinished());
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].displayID, 1u);
    EXPECT_EQ(events[1].displayID, 2u);
    EXPECT_TRUE(failsWith<ScreenCaptureError>(events[0]));
    EXPECT_TRUE(failsWith<ScreenCaptureError>(events[1]));
}

TEST_F(ScreenSnapshotProviderTest, MissingOverlayWindowRefetchesOnceThenFails)
{
    provider->prewarm();
    ASSERT_TRUE(backend->waitForCalls(Call::listing, 1));
    // Seeing the listing call only proves that the fetch began. Waiting for the stored content
    // makes the capture start from a cached listing, so that the prewarm accounts for exactly one
    // of the 3 calls counted below.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return provider->contentCache().hasCachedContent(); }));
    Recorder recorder;
    provider->capture(targets, { 300, 301 }, recorder.handler());
    ASSERT_TRUE(recorder.waitForFinished());
    // The cached listing lacks 301: a fresh one, and a second one.
    EXPECT_EQ(backend->callCount(Call::listing), 3);
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 3u);
    // Window 300 is listed, yet the capture fails: every excluded window has to be found, not just
    // some of them.
    EXPECT_EQ(providerErrorKind(events[0]), ScreenSnapshotProviderError::Kind::excludedWindowsNotFound);
}

TEST_F(ScreenSnapshotProviderTest, WarmCacheServesCapturesWithoutFetching)
{
    provider->prewarm();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return provider->contentCache().hasCachedContent(); }));
    for (int i = 0; i < 2; ++i) {
        Recorder recorder;
        provider->capture(targets, { 300 }, recorder.handler());
        ASSERT_TRUE(recorder.waitForFinished());
    }
    // The single call is the prewarm's. Both captures find their displays and window 300 in the
    // cached listing, so neither has a reason to refetch.
    EXPECT_EQ(backend->callCount(Call::listing), 1);
}

TEST_F(ScreenSnapshotProviderTest, ConcurrentCapturesShareOneFetch)
{
    // With the gate closed the first listing cannot complete, so the second capture is started
    // while that fetch is still pending.
    backend->closeGate(Call::listing);
    Recorder first, second;
    provider->capture(targets, {}, first.handler());
    provider->capture(targets, {}, second.handler());
    ASSERT_TRUE(backend->waitForCalls(Call::listing, 1));
    // Gives the second capture time to reach the cache and to issue a listing of its own if it
    // were going to. Without the pause, a count of 1 could merely mean that it had not got that
    // far.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    backend->openGate(Call::listing);
    ASSERT_TRUE(first.waitForFinished());
    ASSERT_TRUE(second.waitForFinished());
    EXPECT_EQ(backend->callCount(Call::listing), 1);
    EXPECT_EQ(first.events()[0].kind, Kind::image);
}

TEST_F(ScreenSnapshotProviderTest, DisplayChangeDuringFetchCancelsEveryTarget)
{
    backend->closeGate(Call::listing);
    Recorder recorder;
    provider->capture(targets, {}, recorder.handler());
    ASSERT_TRUE(backend->waitForCalls(Call::listing, 1));
    // The gate is still closed here, so the capture must finish because of the invalidation and
    // not because the listing returned. A capture stuck on the old fetch would time out in the
    // wait below.
    provider->invalidateAndPrewarm({ 1, 2 });
    ASSERT_TRUE(recorder.waitForFinished());
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(failsWith<CancellationError>(events[0]));
    EXPECT_TRUE(failsWith<CancellationError>(events[1]));

    // The next capture fetches for the new epoch.
    backend->openGate(Call::listing);
    Recorder next;
    provider->capture(targets, {}, next.handler());
    ASSERT_TRUE(next.waitForFinished());
    EXPECT_EQ(next.events()[0].kind, Kind::image);
    EXPECT_EQ(provider->contentCache().activeEpoch(), 1);
}

TEST_F(ScreenSnapshotProviderTest, TheFirstTargetIsGrabbedAloneThenTheOthers)
{
    backend->closeGate(Call::displayCapture);
    Recorder recorder;
    provider->capture(targets, {}, recorder.handler());
    ASSERT_TRUE(backend->waitForCalls(Call::displayCapture, 1));
    // The first grab is held at the gate, so a second call at this point would mean that both
    // targets were started together.
    EXPECT_EQ(backend->callCount(Call::displayCapture), 1);
    backend->openGate(Call::displayCapture);
    ASSERT_TRUE(recorder.waitForFinished());
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].displayID, targets.front().displayID);
    EXPECT_EQ(events[1].displayID, targets.back().displayID);
    EXPECT_EQ(events[1].kind, Kind::image);
}

TEST_F(ScreenSnapshotProviderTest, WarmUpGrabsEveryDisplayOnceForEachEpoch)
{
    EXPECT_FALSE(provider->isWarm());
    provider->prewarm();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return provider->isWarm(); }));
    // Two displays give 2 grabs for the first epoch. The invalidation starts a new epoch and grabs
    // both again, for a total of 4.
    EXPECT_EQ(backend->callCount(Call::displayCapture), 2);

    provider->invalidateAndPrewarm({ 1, 2 });
    // This wait relies on invalidateAndPrewarm() clearing the warm state before it returns; a
    // leftover true would end it before the new grabs are done.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return provider->isWarm(); }));
    EXPECT_EQ(provider->cacheEpoch(), 1);
    EXPECT_EQ(backend->callCount(Call::displayCapture), 4);
}

TEST_F(ScreenSnapshotProviderTest, CancelBeforeAnyEventSilencesTheHandler)
{
    backend->closeGate(Call::displayCapture);
    Recorder recorder;
    auto cancel = provider->capture(targets, {}, recorder.handler());
    ASSERT_TRUE(backend->waitForCalls(Call::displayCapture, 1));
    // Cancels while the first grab is in flight and nothing has been delivered. Even the finished
    // event is then withheld, so a caller that cancels must not wait for one.
    cancel();
    backend->openGate(Call::displayCapture);
    // A timeout is the expected result, so a passing run spends the full 300 ms here.
    EXPECT_FALSE(recorder.waitForFinished(300));
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(ScreenSnapshotProviderTest, EpochsNeverRollBack)
{
    auto& cache = provider->contentCache();
    cache.synchronize(4);
    // The older number is ignored, leaving epoch 4 active. A request made for epoch 3 is then
    // refused as cancelled, while one for epoch 4 is served.
    cache.synchronize(3);
    EXPECT_EQ(cache.activeEpoch(), 4);
    EXPECT_THROW(cache.displayContent({}, {}, 3, CancellationToken()), CancellationError);
    EXPECT_NO_THROW(cache.displayContent({ 1 }, {}, 4, CancellationToken()));

    // Two quick invalidations: the cache ends warm for the second.
    ScreenSnapshotProvider fresh(backend);
    fresh.invalidateAndPrewarm({ 1 });
    fresh.invalidateAndPrewarm({ 1 });
    auto& freshCache = fresh.contentCache();
    // Both conditions matter: the epoch alone does not show that a listing was stored, and a
    // stored listing alone could belong to the first invalidation.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return freshCache.hasCachedContent() && freshCache.activeEpoch() == 2; }));
    EXPECT_EQ(fresh.cacheEpoch(), 2);
}

TEST(ScreenSnapshotConfiguration, PixelSizeIsBoundsTimesScale)
{
    // Width is 1512 * 2 = 3024 and height is 982 * 2 = 1964. The source rectangle stays empty
    // although the target has bounds.
    const auto request = ScreenSnapshotProvider::makeStreamConfiguration({ 7, QRectF(0, 0, 1512, 982), 2 });
    EXPECT_EQ(request.outputPixelSize, QSize(3024, 1964));
    EXPECT_EQ(request.displayID, 7u);
    EXPECT_TRUE(request.sourceRect.isEmpty());
}

TEST(ScreenSnapshotProviderErrorText, NamesTheDisplay)
{
    // The texts are compared whole, so any change of wording has to be made here too. Only the
    // first two kinds carry a display id.
    EXPECT_EQ(ScreenSnapshotProviderError::invalidTarget(3).errorDescription(),
        "Invalid screen snapshot target for display 3");
    EXPECT_EQ(ScreenSnapshotProviderError::displayNotFound(42).errorDescription(), "X11 display 42 was not found");
    EXPECT_EQ(ScreenSnapshotProviderError::excludedWindowsNotFound().errorDescription(),
        "X11 selection overlay windows were not found");
}

} // namespace
