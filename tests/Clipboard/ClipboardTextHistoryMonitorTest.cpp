/*
 * Drives a ClipboardTextHistoryMonitor over a FakePasteboard and checks which copies reach the
 * sink's callbacks for text, colours and file lists. The fixture keeps both settings as plain
 * flags that the monitor reads through lambdas, and a NotificationCenter tells it when the text
 * setting changed. A test usually starts the monitor, puts content on the fake, calls
 * pollPasteboard() itself and compares what was recorded. The start has to come before a copy that
 * should count, since content already there is taken as seen. Answers posed as another program's
 * and long file lists arrive later, so those tests run the event loop before comparing.
 */
#include "Clipboard/ClipboardManager.h"
#include "Clipboard/ClipboardTextHistoryMonitor.h"
#include "Clipboard/PasteboardFileURLs.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "Utilities/NotificationNames.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

namespace {

// Filled by the sink lambdas, which append to the fixture's member through this. Table tests can
// therefore assign an empty value between rows and the monitor goes on writing to the same object.
struct Recorded {
    QStringList texts;
    QStringList colors;
    QList<QList<QUrl>> fileLists;
    bool empty() const { return texts.isEmpty() && colors.isEmpty() && fileLists.isEmpty(); }
};

class MonitorTest : public ::testing::Test {
protected:
    // The sink gets three callbacks and leaves its size limit at the default. The settings are
    // lambdas rather than values, so a test can flip a flag after construction and the monitor
    // sees it at its next read.
    MonitorTest()
        : monitor(pasteboard,
            ClipboardHistorySink {
                [this](const QString& text) { recorded.texts << text; },
                [this](const QString& hex) { recorded.colors << hex; },
                [this](const QList<QUrl>& urls) { recorded.fileLists << urls; },
            },
            ClipboardHistorySettings { [this] { return textCacheEnabled; }, [this] { return historyCacheEnabled; } },
            center)
    {
    }

    // The flag changes before the post because the observer reads the setting while the
    // notification is delivered. With the two swapped, the monitor would act on the old value.
    void setTextCacheEnabled(bool enabled)
    {
        textCacheEnabled = enabled;
        center.post(NotificationNames::clipboardTextCacheEnabledDidChange);
    }
    // Replacing the content counts as a new copy even when the bytes are the same as before.
    void copyText(const QByteArray& text) { pasteboard.replaceContent({ { PasteboardType::plainText, text } }); }

    bool textCacheEnabled = true;
    bool historyCacheEnabled = true;
    NotificationCenter center;
    FakePasteboard pasteboard;
    Recorded recorded;
    // Declared last, so it is built after the centre, pasteboard, flags and record it refers to,
    // and destroyed before them. Moving it up would let it outlive what its lambdas use.
    ClipboardTextHistoryMonitor monitor;
};

const QUrl fileA = QUrl::fromLocalFile("/home/u/a.txt");
// The space matters: lists carry it as %20, so a comparison with this URL also checks the
// decoding.
const QUrl fileB = QUrl::fromLocalFile("/home/u/b c.png");

} // namespace

TEST_F(MonitorTest, WhatWasThereAtStartIsNotRecordedTheNextCopyIs)
{
    copyText("before launch");
    // Starting takes the present content as already seen, so the poll that follows finds nothing
    // new.
    monitor.start();
    monitor.pollPasteboard();
    EXPECT_TRUE(recorded.empty());

    copyText("after launch");
    monitor.pollPasteboard();
    monitor.pollPasteboard(); // an unchanged clipboard is not recorded again
    EXPECT_EQ(recorded.texts, QStringList { "after launch" });
}

TEST_F(MonitorTest, WhatWasCopiedWhileOffIsNotRecordedWhenSwitchedOn)
{
    // Set directly, without a notification: the monitor is not observing yet, and start() reads
    // the flag itself and creates no timer while it is off.
    textCacheEnabled = false;
    monitor.start();
    EXPECT_FALSE(monitor.hasTimer());
    copyText("while off");
    monitor.pollPasteboard();
    // No poll follows this copy before the switch, so switching on must itself take the current
    // content as seen. Otherwise the next poll would record "still off".
    copyText("still off");
    setTextCacheEnabled(true);
    monitor.pollPasteboard();
    EXPECT_TRUE(recorded.empty());

    copyText("on");
    monitor.pollPasteboard();
    EXPECT_EQ(recorded.texts, QStringList { "on" });
}

// One copy of each kind, and what the history gets from it.
TEST_F(MonitorTest, EachKindOfCopyIsRecordedOrPassedOver)
{
    // The same two files in three forms. The URI list ends its lines with CRLF, the GNOME list
    // opens with an action line and uses LF, and the text holds bare paths that must not be
    // recorded as well.
    const PasteboardContent fileCopy
        = { { PasteboardType::uriList, "file:///home/u/a.txt\r\nfile:///home/u/b%20c.png\r\n" },
              { PasteboardType::gnomeCopiedFiles, "copy\nfile:///home/u/a.txt\nfile:///home/u/b%20c.png" },
              { PasteboardType::plainText, "/home/u/a.txt\n/home/u/b c.png" } };
    // Each row gives the history flag to set, the copy to make and the three lists expected
    // afterwards. The text setting stays on throughout.
    const struct {
        const char* name;
        std::function<void(FakePasteboard&)> copy;
        bool historyCacheEnabled;
        QStringList texts;
        QStringList colors;
        QList<QList<QUrl>> fileLists;
    } cases[] = {
        { "plain text",
            [](FakePasteboard& p) {
                p.replaceContent({ { PasteboardType::plainText, "hello" } });
            },
            true, { "hello" }, {}, {} },
        { "white space is text",
            [](FakePasteboard& p) {
                // White space is neither trimmed nor treated as empty; it comes out byte for byte.
                p.replaceContent({ { PasteboardType::plainText, "  \n" } });
            },
            true, { "  \n" }, {}, {} },
        { "empty text",
            [](FakePasteboard& p) {
                p.replaceContent({ { PasteboardType::plainText, "" } });
            },
            true, {}, {}, {} },
        { "image only",
            [](FakePasteboard& p) {
                p.replaceContent({ { PasteboardType::png, "PNG" } });
            },
            true, {}, {}, {} },
        { "colour with history on",
            [](FakePasteboard& p) {
                // The colour callback gets the value in upper case, so "#00ff00" arrives as
                // "#00FF00", and nothing is recorded as text.
                p.replaceContent({ { PasteboardType::plainText, "#00ff00" } });
            },
            true, {}, { "#00FF00" }, {} },
        { "colour with history off",
            [](FakePasteboard& p) {
                // The same bytes with the history flag off go to the text callback instead, in
                // their original lower case.
                p.replaceContent({ { PasteboardType::plainText, "#00ff00" } });
            },
            false, { "#00ff00" }, {}, {} },
        { "our colour", [](FakePasteboard& p) { ClipboardManager::copyColorToClipboard("#00ff00", p); }, true, {}, {},
            {} },
        { "our text", [](FakePasteboard& p) { ClipboardManager::copyTextSkippingHistory("from history", p); }, true, {},
            {}, {} },
        { "our files", [](FakePasteboard& p) { ClipboardManager::copyHistoryFilesToClipboard({ fileA }, p); }, true, {},
            {}, {} },
        { "marker with any value",
            [](FakePasteboard& p) {
                // The value "0" shows that the presence of the marker type decides, not what it
                // holds.
                p.replaceContent({ { PasteboardType::plainText, "x" }, { skipClipboardHistoryPasteboardType, "0" } });
            },
            true, {}, {}, {} },
        { "password marked secret",
            [](FakePasteboard& p) {
                p.replaceContent(
                    { { PasteboardType::plainText, "hunter2" }, { PasteboardType::passwordManagerHint, "secret" } });
            },
            true, {}, {}, {} },
        { "password hint that is not secret",
            [](FakePasteboard& p) {
                // Here the value does count: "secret" in the row above suppresses the copy, while
                // "public" lets the text through.
                p.replaceContent(
                    { { PasteboardType::plainText, "user" }, { PasteboardType::passwordManagerHint, "public" } });
            },
            true, { "user" }, {}, {} },
        { "file copy with names as text", [&](FakePasteboard& p) { p.replaceContent(fileCopy); }, true, {}, {},
            { { fileA, fileB } } },
        { "gnome file list only",
            [](FakePasteboard& p) {
                // With no URI list on offer, the GNOME list alone is enough to record the file.
                p.replaceContent({ { PasteboardType::gnomeCopiedFiles, "copy\nfile:///home/u/a.txt" } });
            },
            true, {}, {}, { { fileA } } },
        { "gnome list that holds no file",
            [](FakePasteboard& p) {
                // The action line is there but no URL follows. One empty file list is expected,
                // and "x" is not recorded in its place.
                p.replaceContent(
                    { { PasteboardType::gnomeCopiedFiles, "copy\n" }, { PasteboardType::plainText, "x" } });
            },
            true, {}, {}, { {} } },
        { "web link list is text",
            [](FakePasteboard& p) {
                // A URI list without file URLs does not make this a file copy, so the plain text
                // is used.
                p.replaceContent({ { PasteboardType::uriList, "https://example.com/\r\n" },
                    { PasteboardType::plainText, "https://example.com/" } });
            },
            true, { "https://example.com/" }, {}, {} },
        { "promised files",
            [](FakePasteboard& p) {
                // The promise type suppresses the copy although a file name is offered as text
                // beside it.
                p.replaceContent(
                    { { "com.apple.NSFilesPromisePboardType", "x" }, { PasteboardType::plainText, "a.txt" } });
            },
            true, {}, {}, {} },
    };
    monitor.start();
    for (const auto& c : cases) {
        // The monitor and pasteboard carry over from row to row; clearing the record is enough,
        // because a row's own copy is a change the monitor has not seen.
        recorded = {};
        historyCacheEnabled = c.historyCacheEnabled;
        c.copy(pasteboard);
        monitor.pollPasteboard();
        EXPECT_EQ(recorded.texts, c.texts) << c.name;
        EXPECT_EQ(recorded.colors, c.colors) << c.name;
        EXPECT_EQ(recorded.fileLists, c.fileLists) << c.name;
    }
}

// An entry holds at most 1 MiB: no more is read, and a longer text, or one
// that did not come whole in time, is passed over; so is a file list cut
// short and a clipboard whose owner did not answer.
TEST_F(MonitorTest, NothingLongerThanAnEntryOrCutShortIsRecorded)
{
    const qsizetype bound = ClipboardHistorySink().maxTextBytes;
    // The rows below are built from the sink's default limit. This check ties them to 1 MiB, so a
    // changed default is noticed here.
    ASSERT_EQ(bound, 1024 * 1024);
    const QString plain = PasteboardType::plainText;
    const QByteArray files = "file:///home/u/a.txt\r\nfile:///home/u/b%20c.png\r\n";
    struct Case {
        const char* name;
        // When set, this is the answer given as another program's, and it comes later. When empty,
        // the content in atHand is answered during the poll.
        std::optional<PasteboardSnapshot> foreign;
        PasteboardContent atHand;
        QStringList texts;
        QList<QList<QUrl>> fileLists;
    };
    // In the row with a character across the bound, 1,048,575 letters and a two-byte character
    // make 1,048,577 bytes, so a cut at the limit would split the character; nothing is expected.
    // The flag beside the bytes in a snapshot says whether they came whole. A default snapshot is
    // an owner that did not answer, which differs from the empty optional of the first rows.
    const Case cases[] = {
        { "an entry's worth", {}, { { plain, QByteArray(bound, 'x') } }, { QString(bound, 'x') }, {} },
        { "a byte more", {}, { { plain, QByteArray(bound + 1, 'x') } }, {}, {} },
        { "a character across the bound", {}, { { plain, QByteArray(bound - 1, 'x') + "\xC3\xA9" } }, {}, {} },
        { "another program's text whole", PasteboardSnapshot { true, { plain }, { { plain, { "whole", true } } } }, {},
            { "whole" }, {} },
        { "another program's text that stopped coming",
            PasteboardSnapshot { true, { plain }, { { plain, { "the start", false } } } }, {}, {}, {} },
        { "another program's file list whole",
            PasteboardSnapshot {
                true, { PasteboardType::uriList, plain }, { { PasteboardType::uriList, { files, true } } } },
            {}, {}, { { fileA, fileB } } },
        { "another program's file list cut short",
            PasteboardSnapshot { true, { PasteboardType::uriList, plain },
                { { PasteboardType::uriList, { files, false } }, { plain, { "/home/u/a.txt", true } } } },
            {}, {}, {} },
        { "no answer", PasteboardSnapshot {}, {}, {}, {} },
    };
    monitor.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorded = {};
        // Set before the content changes, so that the poll finds the row's answer in place; an
        // empty optional also clears the one left by the row before.
        pasteboard.setForeignSnapshot(c.foreign);
        // Rows with a foreign answer still need a change for the poll to notice. The filler "at
        // hand" would turn up in the texts if the monitor read the local content instead.
        pasteboard.replaceContent(c.atHand.empty() ? PasteboardContent { { plain, "at hand" } } : c.atHand);
        monitor.pollPasteboard();
        if (c.foreign) {
            // Another program's answer comes on a later pass of the loop.
            EXPECT_TRUE(recorded.empty());
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(recorded.texts, c.texts);
        EXPECT_EQ(recorded.fileLists, c.fileLists);
    }
}

// A copy that comes while another program's answer is on its way, or a stop
// meanwhile: the late answer is dropped.
TEST_F(MonitorTest, ALateAnswerIsDroppedWhenTheClipboardChangedOrTheMonitorStopped)
{
    monitor.start();
    pasteboard.setForeignSnapshot(PasteboardSnapshot {
        true, { PasteboardType::plainText }, { { PasteboardType::plainText, { "late", true } } } });
    copyText("first");
    monitor.pollPasteboard();
    // This copy lands between the request and its answer, so the answer for "first" no longer
    // belongs to what is on the clipboard.
    copyText("second");
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorded.empty());

    // "second" has not been polled yet, so this sends a new request. The stop comes before the
    // loop can deliver the answer, which must then be dropped.
    monitor.pollPasteboard();
    monitor.stop();
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorded.empty());
}

// A list of thousands of names is parsed off the interface thread: it is
// recorded whole, later, unless the clipboard changed meanwhile.
TEST_F(MonitorTest, ALongFileListIsRecordedWholeOnceParsed)
{
    QList<QUrl> names;
    for (int i = 0; i < 8000; ++i) {
        names << QUrl::fromLocalFile(QStringLiteral("/home/u/photos/IMG_%1.jpg").arg(i));
    }
    PasteboardContent copy = PasteboardFileURLs::contentFor(names);
    // Paths as text beside the list, as in a file manager's copy, let the last check show that the
    // text was not recorded in place of the long list.
    copy.push_back({ PasteboardType::plainText, "/home/u/photos/IMG_0.jpg" });
    monitor.start();

    pasteboard.replaceContent(copy);
    monitor.pollPasteboard();
    // Makes the list being parsed out of date, so the wait below is expected to run its full
    // second. The monitor's own timer may record "newer" meanwhile, which is why the check looks
    // at the file lists alone.
    copyText("newer");
    EXPECT_FALSE(TestSupport::waitUntil([&] { return !recorded.fileLists.isEmpty(); }, 1000));

    // The same content put back is a new copy, and with nothing following it the parsed list is
    // recorded.
    pasteboard.replaceContent(copy);
    monitor.pollPasteboard();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !recorded.fileLists.isEmpty(); }));
    EXPECT_EQ(recorded.fileLists, QList<QList<QUrl>> { names });
    EXPECT_FALSE(recorded.texts.contains(QStringLiteral("/home/u/photos/IMG_0.jpg")));
}

TEST_F(MonitorTest, TheSameTextCopiedTwiceIsRecordedTwice)
{
    monitor.start();
    copyText("again");
    monitor.pollPasteboard();
    // The bytes are equal but the clipboard changed again, and the change is what decides.
    // Comparing texts would lose this second entry.
    copyText("again");
    monitor.pollPasteboard();
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(recorded.texts, (QStringList { "again", "again" }));
}

TEST_F(MonitorTest, PollingWhileTheSettingIsOffRecordsNothingLater)
{
    monitor.start();
    textCacheEnabled = false; // changed without the notification having arrived yet
    copyText("secret-ish");
    // A poll with the setting off still has to mark the copy as seen; otherwise the poll after
    // switching back on would record it.
    monitor.pollPasteboard();
    textCacheEnabled = true;
    monitor.pollPasteboard();
    EXPECT_TRUE(recorded.empty());
}

TEST_F(MonitorTest, ContentReplacedWhileBeingReadIsNotRecordedUnderTheOldCount)
{
    const struct {
        const char* name;
        PasteboardContent first;
        // The type whose read triggers the replacement. It has to be one the monitor reads for
        // that row, or the hook would not run.
        QString readType;
    } cases[] = {
        { "text", { { PasteboardType::plainText, "old" } }, PasteboardType::plainText },
        { "files", PasteboardFileURLs::contentFor({ fileA }), PasteboardType::uriList },
    };
    monitor.start();
    for (const auto& c : cases) {
        recorded = {};
        pasteboard.replaceContent(c.first);
        bool replaced = false;
        // The hook replaces the content in the middle of the poll, so whatever that read returns
        // cannot be matched to the change count the poll began with.
        pasteboard.setOnNextDataRead(c.readType, [&] {
            replaced = true;
            copyText("new");
        });
        monitor.pollPasteboard();
        // Proves that the hook ran; without it the empty record checked next could have another
        // cause.
        ASSERT_TRUE(replaced) << c.name;
        EXPECT_TRUE(recorded.empty()) << c.name;
        // The replacement is a change not yet recorded, so this poll picks up "new", and the files
        // row gets no file list.
        monitor.pollPasteboard();
        EXPECT_EQ(recorded.texts, QStringList { "new" }) << c.name;
        EXPECT_TRUE(recorded.fileLists.isEmpty()) << c.name;
    }
}

TEST_F(MonitorTest, TheTimerFollowsTheSetting)
{
    monitor.start();
    ASSERT_TRUE(monitor.hasTimer());
    const QTimer* timer = monitor.timer();
    EXPECT_EQ(timer->interval(), 500);
    EXPECT_TRUE(timer->isActive());

    setTextCacheEnabled(true); // no change: the same timer
    EXPECT_EQ(monitor.timer(), timer);

    setTextCacheEnabled(false);
    EXPECT_FALSE(monitor.hasTimer());
    setTextCacheEnabled(true);
    ASSERT_TRUE(monitor.hasTimer());
    // Compared with later calls but not with the first timer: that object may be gone, and a new
    // one may get the same address.
    const QTimer* second = monitor.timer();
    setTextCacheEnabled(true);
    EXPECT_EQ(monitor.timer(), second);
}

TEST_F(MonitorTest, StopEndsPollingAndObservingStartResumes)
{
    monitor.start();
    // A second start must not add a second observer: one stop() has to undo both, or the
    // notification below would bring the timer back.
    monitor.start();
    monitor.stop();
    EXPECT_FALSE(monitor.isStarted());
    EXPECT_FALSE(monitor.hasTimer());
    setTextCacheEnabled(true);
    EXPECT_FALSE(monitor.hasTimer()); // no longer observing

    copyText("while stopped");
    // Restarting takes the current content as seen, just as the first start does, so "while
    // stopped" stays out.
    monitor.start();
    EXPECT_TRUE(monitor.hasTimer());
    monitor.pollPasteboard();
    EXPECT_TRUE(recorded.empty());
}

TEST_F(MonitorTest, TheTimerPollsOnItsOwn)
{
    monitor.start();
    copyText("by the timer");
    const int readsBefore = pasteboard.readCount();
    // No poll is made by hand here. The wait runs the event loop so that the 500 ms timer fires,
    // and the 30 seconds leave room for a busy machine.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !recorded.texts.isEmpty(); }, 30000));
    EXPECT_EQ(recorded.texts, QStringList { "by the timer" });
    EXPECT_GT(pasteboard.readCount(), readsBefore);
}

TEST(ClipboardTextHistoryMonitor, ReleasingAStartedMonitorStopsObservingTheSetting)
{
    NotificationCenter center;
    FakePasteboard pasteboard;
    int settingReads = 0;
    {
        // The comma expression counts the read and returns false, so the monitor starts with the
        // setting off while still observing it. The inner block ends its life before the centre's.
        ClipboardTextHistoryMonitor monitor(pasteboard, ClipboardHistorySink {},
            ClipboardHistorySettings { [&] { return ++settingReads, false; }, [] { return true; } }, center);
        monitor.start();
    }
    const int readsAfterRelease = settingReads;
    center.post(NotificationNames::clipboardTextCacheEnabledDidChange);
    EXPECT_EQ(settingReads, readsAfterRelease);
    // Shows that the counter works: had the setting not been read at all, the equality above would
    // hold without proving anything.
    EXPECT_GT(readsAfterRelease, 0);
}
