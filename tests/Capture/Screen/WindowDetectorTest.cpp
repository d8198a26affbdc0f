/*
 * Checks how a raw window list is reduced to the selectable windows, how a point picks one of
 * them, and which displays hold windows that depend on the focus. Hand-built entries go into a
 * fake backend, and the static functions of WindowDetector read them from there together with the
 * process id and focus owner. The hit test skips the backend and applies a ready list to a
 * detector. Ids or display sets are compared, so a failure names the entry that was wrongly kept
 * or dropped.
 */
#include "Capture/Screen/WindowDetector.h"
#include "Platform/Fakes/FakeCaptureBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The fixture reports this id as the current process, so entries carrying it count as our own
// windows and those with otherPID as another application's.
constexpr qint64 ownPID = 100;
constexpr qint64 otherPID = 200;
// The coverage limit for large panels is measured against this area of 2,073,600.
constexpr double primaryArea = 1920.0 * 1080.0;

// Builds an entry with every field set except alpha, which is left out unless given. Such an entry
// is treated as visible, not as transparent.
WindowListEntry entry(quint32 id, qint64 pid, qint64 layer, QRectF bounds, std::optional<double> alpha = std::nullopt)
{
    WindowListEntry e;
    e.ownerPID = pid;
    e.ownerName = QStringLiteral("app%1").arg(id);
    e.windowNumber = id;
    e.layer = layer;
    e.bounds = bounds;
    e.alpha = alpha;
    return e;
}

struct WindowDetectorTest : ::testing::Test {
    FakeCaptureBackend backend;
    void SetUp() override { backend.setProcessIdentifier(ownPID); }
    void setEntries(std::vector<WindowListEntry> entries)
    {
        backend.setWindowList({ WindowListResult::Status::ok, std::move(entries) });
    }
    std::vector<quint32> listedIDs(const std::map<quint32, int>& ownLevels = {})
    {
        auto result = WindowDetector::snapshot(primaryArea, backend, ownLevels);
        // ASSERT_FALSE cannot be used in a function that returns a value, so an error is recorded
        // here and the ids are still returned.
        EXPECT_FALSE(result.error.has_value());
        std::vector<quint32> ids;
        for (const auto& w : result.windows) {
            ids.push_back(w.windowID);
        }
        return ids;
    }
};

TEST_F(WindowDetectorTest, FiltersEntriesAndKeepsTheOrder)
{
    // Starts from an entry that would pass and removes a single field, so the missing field is the
    // only possible reason for dropping it.
    WindowListEntry noPID = entry(9, otherPID, 0, QRectF(0, 0, 100, 100));
    noPID.ownerPID.reset();
    WindowListEntry noLayer = entry(10, otherPID, 0, QRectF(0, 0, 100, 100));
    noLayer.layer.reset();
    // Entry 6 covers 1,900,000 of 2,073,600, about 92 %, and is dropped; entry 7 covers 1,036,800,
    // exactly 50 %, and stays. Entry 8 covers everything but has the normal layer, so the limit
    // does not apply to it. Entry 2 has a larger area than entry 1 and still fails, because each
    // side is checked on its own.
    setEntries({
        entry(1, otherPID, 0, QRectF(0, 0, 2, 2)), // smallest kept
        entry(2, otherPID, 0, QRectF(0, 0, 1, 500)), // too narrow
        entry(3, ownPID, WindowLevel::screenSaver, QRectF(0, 0, 500, 500)), // our overlay panel
        entry(4, ownPID, 0, QRectF(0, 0, 500, 500)), // our own ordinary window
        entry(5, otherPID, 0, QRectF(0, 0, 500, 500), 0.0), // fully transparent
        entry(6, otherPID, DetectedWindow::systemPanelLayer(), QRectF(0, 0, 1900, 1000)), // > 80 %
        entry(7, otherPID, DetectedWindow::systemPanelLayer(), QRectF(0, 0, 1920, 540)), // 50 %
        entry(8, otherPID, WindowLevel::normal, QRectF(0, 0, 1920, 1080)), // whole display, normal
        noPID,
        noLayer,
        entry(11, otherPID, WindowLevel::dock, QRectF(0, 0, 100, 100)), // not selectable
        entry(12, otherPID, WindowLevel::status, QRectF(0, 0, 100, 30)), // not selectable
        entry(13, otherPID, -1, QRectF(0, 0, 100, 100)), // below 0
        entry(14, otherPID, WindowLevel::popUpMenu, QRectF(0, 0, 100, 100), 1.0),
    });
    // The ids must come out in list order, since hit testing takes the first match. Own window 4
    // is kept while own window 3 is not, so ownership alone excludes nothing.
    EXPECT_EQ(listedIDs(), (std::vector<quint32> { 1, 4, 7, 8, 14 }));
}

TEST_F(WindowDetectorTest, OwnWindowsTakeTheirInjectedLevel)
{
    // All three entries share the same layer and size, so only the owner and the injected levels
    // can make a difference.
    setEntries({ entry(1, ownPID, WindowLevel::popUpMenu, QRectF(0, 0, 300, 300)),
        entry(2, ownPID, WindowLevel::popUpMenu, QRectF(0, 0, 300, 300)),
        entry(3, otherPID, WindowLevel::popUpMenu, QRectF(0, 0, 300, 300)) });
    // Window 1 is an overlay panel (1000), window 2 a normal window of ours;
    // another application's window is never looked up.
    EXPECT_EQ(listedIDs({ { 1, 1000 }, { 2, 0 }, { 3, 1003 } }), (std::vector<quint32> { 2, 3 }));
}

TEST_F(WindowDetectorTest, ErrorsAndTheirTexts)
{
    struct Case {
        double area;
        WindowListResult::Status status;
        QString text;
    };
    // An area must be positive and finite, even when the list itself is fine. NaN needs a check of
    // its own because it compares false with everything, so a test for <= 0 would let it through.
    // An empty text marks the case that must succeed: 0.0025 is tiny but valid.
    const Case cases[] = {
        { 0, WindowListResult::Status::ok, "Invalid primary screen area for window detection: 0.0" },
        { -1, WindowListResult::Status::ok, "Invalid primary screen area for window detection: -1.0" },
        { 2.5e-3, WindowListResult::Status::ok, "" },
        { std::numeric_limits<double>::quiet_NaN(), WindowListResult::Status::ok,
            "Invalid primary screen area for window detection: nan" },
        { std::numeric_limits<double>::infinity(), WindowListResult::Status::ok,
            "Invalid primary screen area for window detection: inf" },
        { primaryArea, WindowListResult::Status::unavailable, "The X server did not return a window list" },
        { primaryArea, WindowListResult::Status::invalidPayload,
            "The X server returned an unexpected window list payload" },
    };
    for (const auto& c : cases) {
        // The list is empty in every case, so the success case also shows that having no windows
        // is not an error.
        backend.setWindowList({ c.status, {} });
        auto result = WindowDetector::snapshot(c.area, backend);
        if (c.text.isEmpty()) {
            EXPECT_FALSE(result.error.has_value());
            continue;
        }
        ASSERT_TRUE(result.error.has_value()) << c.text.toStdString();
        EXPECT_EQ(result.error->errorDescription(), c.text);
    }
    // The fraction is kept and infinity keeps its sign; whole numbers get a trailing .0, as the
    // table above shows for 0 and -1.
    EXPECT_EQ(WindowDetectionError::formatArea(1.5), "1.5");
    EXPECT_EQ(WindowDetectionError::formatArea(-std::numeric_limits<double>::infinity()), "-inf");
}

TEST_F(WindowDetectorTest, HitTestingPrefersTheFrontWindowAndExcludesRightEdges)
{
    WindowDetector detector;
    // The order of this list is the stacking order, front first. The front and back windows
    // overlap between 150 and 200 on both axes.
    detector.apply({ { "front", 1, 0, QRectF(100, 100, 100, 100) }, { "back", 2, 0, QRectF(150, 150, 200, 200) },
        { "menu", 3, WindowLevel::popUpMenu, QRectF(-500, 0, 50, 50) } });
    struct Case {
        QPointF point;
        quint32 expected;
    };
    // Left and top edges belong to a window, right and bottom edges do not. At (200, 120) the
    // front window has ended and the back one starts only at y 150, so nothing is hit; at (200,
    // 160) the back one is. QRectF::contains() counts its far edges as inside, so it would give
    // other answers here.
    const Case cases[] = { { { 160, 160 }, 1 }, { { 100, 100 }, 1 }, { { 200, 120 }, 0 }, { { 200, 160 }, 2 },
        { { -480, 10 }, 3 }, { { 349.9, 349.9 }, 2 }, { { 350, 350 }, 0 } };
    for (const auto& c : cases) {
        auto hit = detector.windowAt(c.point);
        EXPECT_EQ(hit ? hit->windowID : 0u, c.expected) << c.point.x() << "," << c.point.y();
    }
    EXPECT_TRUE(detector.usesCompositedScreenBackdrop(3));
    EXPECT_FALSE(detector.usesCompositedScreenBackdrop(1));
    // An id that was never applied gives false instead of an error.
    EXPECT_FALSE(detector.usesCompositedScreenBackdrop(77));
}

TEST_F(WindowDetectorTest, FocusSensitiveDisplays)
{
    const std::vector<ScreenSnapshotTarget> targets { { 1, QRectF(0, 0, 1920, 1080), 1 },
        { 2, QRectF(-1920, 0, 1920, 1080), 1 } };
    // The first rectangle lies wholly on display 1. The second spans x -1000 to -700, inside
    // display 2, which covers -1920 to 0.
    const QRectF onA(100, 100, 300, 300);
    const QRectF onB(-1000, 100, 300, 300);
    struct Case {
        const char* name;
        std::optional<FocusOwner> owner;
        std::vector<WindowListEntry> entries;
        std::set<quint32> expected;
    };
    // A pop-up menu counts whoever has the focus. A normal window counts when the focus owner is
    // an accessory application (false), but not when it is a regular one (true), where a floating
    // panel is needed. Our own floating window does not count even while we are frontmost, and a
    // panel with alpha 0 is skipped.
    const Case cases[] = {
        { "menu of anyone", std::nullopt, { entry(1, otherPID, WindowLevel::popUpMenu, onB) }, { 2 } },
        { "we are frontmost: normal window ignored", FocusOwner { ownPID, true },
            { entry(1, ownPID, WindowLevel::floating, onA), entry(2, otherPID, 0, onB) }, {} },
        { "accessory app window", FocusOwner { otherPID, false }, { entry(1, otherPID, 0, onB) }, { 2 } },
        { "regular app window", FocusOwner { otherPID, true }, { entry(1, otherPID, 0, onB) }, {} },
        { "regular app panel", FocusOwner { otherPID, true }, { entry(1, otherPID, WindowLevel::floating, onA) },
            { 1 } },
        { "transparent system panel", std::nullopt,
            { entry(1, otherPID, DetectedWindow::systemPanelLayer(), onA, 0.0) }, {} },
    };
    for (const auto& c : cases) {
        // The backend keeps its state between cases, so the owner is set each time, including to
        // nothing.
        backend.setFocusOwner(c.owner);
        backend.setProcessIdentifier(ownPID);
        setEntries(c.entries);
        EXPECT_EQ(WindowDetector::displaysWithFocusSensitiveWindows(targets, backend), c.expected) << c.name;
    }
    // Unlike snapshot(), this function has no error to return: a list that cannot be read gives an
    // empty set.
    backend.setWindowList({ WindowListResult::Status::unavailable, {} });
    EXPECT_TRUE(WindowDetector::displaysWithFocusSensitiveWindows(targets, backend).empty());
}

} // namespace
