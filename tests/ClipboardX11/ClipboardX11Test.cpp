/*
 * Exercises the clipboard code against a live X server, with xclip processes and
 * SlowClipboardOwner as the other clients. The fixture moves data both ways: it lets xclip take
 * the clipboard and waits until the bytes are visible here, or lets xclip ask for what this
 * program owns while the event loop answers. Some tests call X11ClipboardReader directly to check
 * its size and time bounds; others go through QtPasteboard or the history monitor. Whoever took
 * the clipboard last owns it, so a test waits for the change count to rise after a new owner
 * appears before it reads.
 */
#include "Clipboard/ClipboardImageSource.h"
#include "Clipboard/ClipboardManager.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Clipboard/ClipboardTextHistoryMonitor.h"
#include "Platform/QtPasteboard.h"
#include "Clipboard/ClipboardTextSource.h"
#include "Platform/X11/X11ClipboardReader.h"
#include "support/TestSupport.h"
#include "support/x11/SlowClipboardOwner.h"
#include "support/x11/X11DesktopTest.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <vector>

// Runs against the private Xvfb, with xclip as the other X client.
namespace {

constexpr int waitMs = 5000;

class ClipboardX11Test : public ::testing::Test {
protected:
    // The tests replace the clipboard and start clients of their own, so they refuse to run on a
    // display other than the private one.
    void SetUp() override { ASSERT_TRUE(TestSupport::onPrivateXvfb()) << "run with scripts/xvfb"; }

    void TearDown() override
    {
        // xclip keeps serving the selection until another client takes it.
        const qint64 before = pasteboard.changeCount();
        // Waiting for a change makes sense only if a client still serving was ended; otherwise
        // nothing would arrive and the wait would use up its two seconds.
        bool killed = false;
        for (auto& process : processes_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(2000);
                killed = true;
            }
        }
        // Let the owner's disappearance arrive here rather than in the next test.
        if (killed) {
            TestSupport::waitUntil([&] { return pasteboard.changeCount() > before; }, 2000);
        }
    }

    // Another client takes the clipboard and offers the bytes under one target.
    void offerFromOtherClient(const QByteArray& bytes, const QString& target = {})
    {
        const qint64 before = pasteboard.changeCount();
        // With -quiet, xclip stays in the foreground, so the QProcess is the one serving the
        // selection and killing it ends the offer. By default it would go on in a background
        // child.
        QStringList args = { "-quiet", "-selection", "clipboard", "-i" };
        if (!target.isEmpty()) {
            args << "-t" << target;
        }
        // Kept by the fixture because the client must outlive this call: destroying the QProcess
        // would kill it and the content would go with it.
        auto& process = processes_.emplace_back(std::make_unique<QProcess>());
        process->start("xclip", args);
        ASSERT_TRUE(process->waitForStarted(waitMs));
        process->write(bytes);
        // xclip reads its input to the end before it offers anything, so the channel has to be
        // closed.
        process->closeWriteChannel();
        const QString type = target.isEmpty() ? QStringLiteral("text/plain") : target;
        // Both conditions are needed: the count can also rise because the previous owner went
        // away, and the bytes alone could be left from an equal earlier copy. A failure here
        // returns from this helper, not from the test that called it.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return pasteboard.changeCount() > before && pasteboard.data(type) == bytes; }, waitMs))
            << "the other client's copy never reached us";
    }

    // What another client reads from the clipboard under a target.
    QByteArray readFromOtherClient(const QString& target)
    {
        QProcess process;
        process.start("xclip", { "-selection", "clipboard", "-t", target, "-o" });
        EXPECT_TRUE(process.waitForStarted(waitMs));
        // We own the selection: keep answering its requests while xclip asks.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, waitMs));
        // A client that hangs is ended here, so that what it did print can still be returned and
        // compared.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
        return process.readAllStandardOutput();
    }

    // Reads another client's content as the program does.
    QtPasteboard pasteboard { std::make_unique<X11ClipboardReader>() };

private:
    // Held by pointer, since a QProcess can be neither copied nor moved when the vector grows.
    std::vector<std::unique_ptr<QProcess>> processes_;
};

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST_F(ClipboardX11Test, OtherClientsSeeTheMarkerBesideOurOwnWrites)
{
    // An empty plainText skips the text check, as for the files. The colour is passed as "
    // #a0b1c2" and expected as "#A0B1C2": the space is trimmed and the letters are raised.
    const struct {
        const char* name;
        std::function<bool(Pasteboard&)> write;
        QStringList targets;
        QString plainText;
    } cases[] = {
        { "text", [](Pasteboard& p) { return ClipboardManager::copyTextSkippingHistory("own text", p); },
            { "UTF8_STRING" }, "own text" },
        { "colour", [](Pasteboard& p) { return ClipboardManager::copyColorToClipboard(" #a0b1c2", p); },
            { "UTF8_STRING" }, "#A0B1C2" },
        { "files",
            [](Pasteboard& p) {
                return ClipboardManager::copyHistoryFilesToClipboard({ QUrl::fromLocalFile("/tmp/x y.png") }, p);
            },
            { "text/uri-list", "x-special/gnome-copied-files" }, {} },
    };
    for (const auto& c : cases) {
        const qint64 before = pasteboard.changeCount();
        ASSERT_TRUE(c.write(pasteboard)) << c.name;
        EXPECT_GT(pasteboard.changeCount(), before) << c.name;
        // Asking for TARGETS returns the names of the offered formats, one to a line.
        const QStringList targets = QString::fromUtf8(readFromOtherClient("TARGETS")).split('\n', Qt::SkipEmptyParts);
        EXPECT_TRUE(targets.contains(skipClipboardHistoryPasteboardType)) << c.name;
        for (const QString& target : c.targets) {
            EXPECT_TRUE(targets.contains(target)) << c.name << " " << target.toStdString();
        }
        EXPECT_EQ(readFromOtherClient(skipClipboardHistoryPasteboardType), "1") << c.name;
        if (!c.plainText.isEmpty()) {
            EXPECT_EQ(QString::fromUtf8(readFromOtherClient("UTF8_STRING")), c.plainText) << c.name;
        }
    }
    // Relies on the files row being the last one written and still owning the clipboard. The space
    // is sent as %20 and the line ends with CRLF.
    EXPECT_EQ(readFromOtherClient("text/uri-list"), "file:///tmp/x%20y.png\r\n");
}

TEST_F(ClipboardX11Test, MonitorRecordsOtherClientsCopiesOnly)
{
    // Colours go into the same list with a prefix, so one comparison covers kind and order
    // together.
    QStringList texts;
    QList<QList<QUrl>> fileLists;
    NotificationCenter center;
    ClipboardTextHistoryMonitor monitor(pasteboard,
        ClipboardHistorySink {
            [&](const QString& text) { texts << text; },
            [&](const QString& hex) { texts << "colour " + hex; },
            [&](const QList<QUrl>& urls) { fileLists << urls; },
        },
        ClipboardHistorySettings { [] { return true; }, [] { return true; } }, center);

    // Offered before the start, so it must not appear among the texts at the end.
    offerFromOtherClient("on the clipboard at start");
    monitor.start();

    offerFromOtherClient("copied elsewhere");
    // The monitor's timer does the polling here. Waiting before the next write matters, since a
    // copy replaced between two polls would not be seen.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return texts.size() == 1; }, waitMs));

    // Our own marked writes, each followed by a poll that must pass over it.
    ASSERT_TRUE(ClipboardManager::copyTextSkippingHistory("our own text", pasteboard));
    // Polling after this write and the two that follow gives each its own chance to be recorded
    // wrongly; a single poll at the end would look at the last one alone.
    monitor.pollPasteboard();
    ASSERT_TRUE(ClipboardManager::copyColorToClipboard("#123456", pasteboard));
    monitor.pollPasteboard();
    ASSERT_TRUE(ClipboardManager::copyHistoryFilesToClipboard({ QUrl::fromLocalFile("/tmp/ours") }, pasteboard));
    monitor.pollPasteboard();

    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt");
    const QString b = dir.filePath("b c.png");
    for (const QString& path : { a, b }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QList<QUrl> files = { QUrl::fromLocalFile(a), QUrl::fromLocalFile(b) };
    offerFromOtherClient(files[0].toEncoded() + "\r\n" + files[1].toEncoded() + "\r\n", "text/uri-list");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !fileLists.isEmpty(); }, waitMs));

    offerFromOtherClient("#00ff00");
    // Reaching two entries shows that the three marked writes in between added none.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return texts.size() == 2; }, waitMs));

    EXPECT_EQ(texts, (QStringList { "copied elsewhere", "colour #00FF00" }));
    EXPECT_EQ(fileLists, QList<QList<QUrl>> { files });
    monitor.stop();
}

TEST_F(ClipboardX11Test, ImagesAndTextFromOtherClientsAreRead)
{
    offerFromOtherClient(png(12, 9), "image/png");
    const auto image = ClipboardImageSource::currentImage(pasteboard);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), QSize(12, 9));

    offerFromOtherClient("  plain  ");
    EXPECT_EQ(pasteboard.string(), "  plain  ");
    // The text has replaced the image, so no picture from the earlier offer may still be returned.
    EXPECT_FALSE(ClipboardImageSource::currentImage(pasteboard));
}

// Work that must end: one that hangs ends the test program with a failure
// instead of holding it until the suite's time-out.
template <class Result> Result endsWithin(int ms, std::function<Result()> work)
{
    // The work runs on a thread of its own so that this one can watch the time.
    auto done = std::async(std::launch::async, std::move(work));
    if (done.wait_for(std::chrono::milliseconds(ms)) != std::future_status::ready) {
        ADD_FAILURE() << "did not end";
        // Returning is no way out, because the future's destructor would wait for the hanging
        // work. _Exit skips the usual flushing, so the failure message is flushed first.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return done.get();
}

// One format with a byte limit; the tests vary that limit and the time allowed.
PasteboardRequest textRequest(qsizetype maxBytes, int timeoutMs = PasteboardRequest::defaultTimeoutMs)
{
    return PasteboardRequest::of({ { PasteboardType::plainText, maxBytes } }, timeoutMs);
}

// The start of another client's text, read without taking the whole of it:
// a short text whole, a longer one cut at the bound, one sent in pieces too;
// the owner finishes every transfer and serves the whole text to the next
// client.
TEST_F(ClipboardX11Test, TheStartOfAnotherClientsTextIsReadWithoutTheWholeOfIt)
{
    X11ClipboardReader reader;
    // The line is 54 bytes long, since its accented letter takes two.
    const QByteArray line = "2024-05-01 12:00:00.123 INFO r\xC3\xA9ponse servie en 12 ms\n";
    struct Case {
        const char* name;
        QByteArray text;
        qsizetype maxBytes;
        QByteArray expected;
        bool complete;
    };
    const Case cases[] = {
        { "short", "  plain \xC3\xBC  ", 1000, "  plain \xC3\xBC  ", true },
        { "longer than asked", line.repeated(100), 1000, line.repeated(100).left(1000), false },
        { "cut inside a character", QByteArray(999, 'a') + "\xC3\xA9" + "b", 1000, QByteArray(999, 'a'), false },
        // xclip sends what is larger than its chunk (about 1 MB here) in pieces.
        { "in pieces", line.repeated(4 * 1000 * 1000 / line.size()), 60000,
            line.repeated(4 * 1000 * 1000 / line.size()).left(60000), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper's assertions return only from the helper, so this wrapper is what stops the
        // test when the offer failed.
        ASSERT_NO_FATAL_FAILURE(offerFromOtherClient(c.text));
        const PasteboardSnapshot read = reader.readNow(textRequest(c.maxBytes));
        ASSERT_TRUE(read.answered);
        EXPECT_TRUE(read.offers(PasteboardType::plainText));
        const PasteboardSnapshot::Data* text = read.find(PasteboardType::plainText);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->isComplete, c.complete);
        EXPECT_LE(text->bytes.size(), c.maxBytes);
        // The bytes may end inside a character, so the comparison is made on the whole characters
        // decoded from them.
        EXPECT_EQ(PasteboardText::decodeWholeCharacters(text->bytes), QString::fromUtf8(c.expected));
        // The rest of a cut transfer is still being taken from the owner. Waiting lets it finish
        // before the next client asks for the whole text.
        reader.waitUntilDrained();
        EXPECT_EQ(readFromOtherClient(QStringLiteral("UTF8_STRING")), c.text);
    }
}

// Owners that send slowly for ever, stop half-way or never answer: the read
// ends at its bound with what came, and says so.
TEST_F(ClipboardX11Test, AReadEndsAtItsBoundWhateverTheOwnerDoes)
{
    using Owner = TestSupport::SlowClipboardOwner;
    struct Case {
        const char* name;
        Owner::Behaviour owner;
        bool answered;
        // Pieces of 64 bytes that came: exactly, or at least.
        int pieces;
        // Chooses between an exact count and a lower bound: how many pieces a slow owner gets out
        // depends on timing, while one that stops by itself has a fixed count.
        bool exactly;
    };
    // The first owner sends 64 bytes every 150 ms, so about ten pieces fit into the 1500 ms
    // allowed; asking for at least two leaves room for a slow machine. The second stops after
    // three, giving exactly 3 × 64 = 192 bytes.
    const Case cases[] = {
        { "slow for ever", { .text = "slow ", .pieceBytes = 64, .pieceIntervalMs = 150, .endless = true }, true, 2,
            false },
        { "stops after three pieces",
            { .text = "stuck ", .pieceBytes = 64, .pieceIntervalMs = 10, .piecesBeforeStop = 3, .endless = true }, true,
            3, true },
        { "never answers", { .text = "silent", .silent = true }, false, 0, true },
    };
    X11ClipboardReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = pasteboard.changeCount();
        Owner owner(c.owner);
        ASSERT_TRUE(owner.ownsClipboard());
        // The new owner has to be noticed before the read, or the read could still concern the one
        // before.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return pasteboard.changeCount() > before; }));
        // The request asks for 1 MiB, far more than these owners send in 1500 ms, so time is what
        // ends the read. The outer 20 seconds catch a read that ignores its own limit.
        const PasteboardSnapshot read
            = endsWithin<PasteboardSnapshot>(20000, [&] { return reader.readNow(textRequest(1024 * 1024, 1500)); });
        EXPECT_EQ(read.answered, c.answered);
        if (!c.answered) {
            EXPECT_TRUE(read.data.isEmpty());
            continue;
        }
        const PasteboardSnapshot::Data* text = read.find(PasteboardType::plainText);
        ASSERT_TRUE(text);
        EXPECT_FALSE(text->isComplete);
        // What came is made of whole pieces: none is cut or lost in part.
        EXPECT_EQ(text->bytes.size() % 64, 0);
        if (c.exactly) {
            EXPECT_EQ(text->bytes.size(), c.pieces * 64);
        } else {
            EXPECT_GE(text->bytes.size(), c.pieces * 64);
        }
        EXPECT_TRUE(text->bytes.startsWith(c.owner.text));
    }
}

// What an owner still sends after a read is taken and dropped, until the
// reader goes: then it is left at once, still sending.
TEST_F(ClipboardX11Test, DestroyingTheReaderLeavesAnOwnerThatNeverStopsSending)
{
    TestSupport::SlowClipboardOwner owner(
        { .text = "for ever ", .pieceBytes = 256, .pieceIntervalMs = 20, .endless = true });
    ASSERT_TRUE(owner.ownsClipboard());
    auto reader = std::make_unique<X11ClipboardReader>();
    // Pieces are 256 bytes, so the limit of 1000 is passed in the fourth one (4 × 256 = 1024), and
    // the read returns while the owner goes on.
    const PasteboardSnapshot read = reader->readNow(textRequest(1000));
    const PasteboardSnapshot::Data* text = read.find(PasteboardType::plainText);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->isComplete);
    const int sent = owner.piecesSent();
    // The owner gets further only if someone takes its pieces, so more than five new ones show
    // that the remainder is being drained after the read returned.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return owner.piecesSent() > sent + 5; })) << "nothing drains the rest";
    // Destroying the reader has to end the draining at once. Waiting for an endless transfer would
    // hang, and the time limit turns that into a failure.
    EXPECT_TRUE(endsWithin<bool>(10000, [&] {
        reader.reset();
        return true;
    })) << "the reader waits for the owner";
    // Confirms that the transfer was abandoned midway and had not simply come to its end.
    EXPECT_EQ(owner.transfersFinished(), 0);
}

// Through the pasteboard: what the program wrote at once; anything else
// later, on the main thread, whether its owner answers or not.
TEST_F(ClipboardX11Test, APasteboardWithTheReaderAnswersOwnContentAtOnceAndNeverWaitsForAnotherClient)
{
    QtPasteboard reading(std::make_unique<X11ClipboardReader>());
    QObject context;
    std::optional<PasteboardSnapshot> answer;
    // Clears the old answer first, so a value found afterwards belongs to this request. The limit
    // of three bytes makes the expected results short prefixes.
    const auto read = [&] {
        answer.reset();
        reading.read(textRequest(3), &context, [&](const PasteboardSnapshot& snapshot) { answer = snapshot; });
    };

    ASSERT_TRUE(reading.write({ { PasteboardType::plainText, "our own words" } }));
    read();
    // No event loop has run since the request, so the answer must have been given inside read()
    // itself.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->find(PasteboardType::plainText)->bytes, "our");

    // Written through another pasteboard of ours: at hand too.
    ASSERT_TRUE(pasteboard.write({ { PasteboardType::plainText, "the other's words" } }));
    read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->find(PasteboardType::plainText)->bytes, "the");
    // Put there through Qt alone: asked of the X server, and answered by this
    // program's own loop meanwhile.
    QGuiApplication::clipboard()->setText(QStringLiteral("Qt's words"));
    read();
    // Nothing may be there yet: this program has to serve the request from its own event loop, so
    // a read that blocked here would be waiting for itself.
    EXPECT_FALSE(answer);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->find(PasteboardType::plainText));
    EXPECT_EQ(answer->find(PasteboardType::plainText)->bytes, "Qt'");

    // Four bytes in UTF-8. The limit of three covers "a" and two of them, so the decoded prefix is
    // "a" alone.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    offerFromOtherClient((QStringLiteral("a") + smile + QStringLiteral("cd")).toUtf8());
    read();
    EXPECT_FALSE(answer);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(ClipboardTextSource::textRead(*answer, 3).prefix.text, QStringLiteral("a"));

    const qint64 before = reading.changeCount();
    TestSupport::SlowClipboardOwner silent({ .text = "never", .silent = true });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reading.changeCount() > before; }));
    read();
    EXPECT_FALSE(answer);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }));
    // A silent owner still leads to a callback, with answered false, and the text source reports
    // it as unreadable, not as empty text.
    EXPECT_FALSE(answer->answered);
    EXPECT_EQ(ClipboardTextSource::textRead(*answer, 3).status, ClipboardTextSource::TextRead::Status::unreadable);
}

// The history reads at most what an entry may hold: a longer copied text is
// passed over, and so is an owner that never answers; the next copy counts.
TEST_F(ClipboardX11Test, TheMonitorPassesOverTextsLongerThanAnEntryAndOwnersThatDoNotAnswer)
{
    QStringList texts;
    NotificationCenter center;
    // The sink's last value lowers the entry limit to 1000 bytes, so short texts are enough to
    // test both sides of it.
    ClipboardTextHistoryMonitor monitor(pasteboard,
        ClipboardHistorySink {
            [&](const QString& text) { texts << text; }, [](const QString&) {}, [](const QList<QUrl>&) {}, 1000 },
        ClipboardHistorySettings { [] { return true; }, [] { return false; } }, center);
    monitor.start();

    // Exactly at the limit, which still counts as fitting.
    offerFromOtherClient(QByteArray(1000, 'a'));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return texts.size() == 1; }));
    {
        const qint64 before = pasteboard.changeCount();
        // One byte over the limit, and well within a single piece of 4096, so the size alone is
        // the reason to pass it over.
        TestSupport::SlowClipboardOwner longer({ .text = QByteArray(1001, 'b'), .pieceBytes = 4096 });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return pasteboard.changeCount() > before; }));
        monitor.pollPasteboard();
        // The owner goes away at the end of this block. Waiting until its text was asked for
        // proves that the monitor tried to read it and did not merely miss it.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return longer.textRequests() >= 1; }));
    }
    {
        const qint64 before = pasteboard.changeCount();
        TestSupport::SlowClipboardOwner silent({ .text = "never", .silent = true });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return pasteboard.changeCount() > before; }));
        monitor.pollPasteboard();
        // The request has been made but gets no reply; the block then ends and the next copy must
        // be recorded all the same.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return silent.requests() >= 1; }));
    }
    offerFromOtherClient("after them");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return texts.size() == 2; }));
    // The two entries lie on either side of the rejected copies, so neither the text of 1001 bytes
    // nor the silent owner left a trace.
    EXPECT_EQ(texts, (QStringList { QString(1000, 'a'), "after them" }));
    monitor.stop();
}
