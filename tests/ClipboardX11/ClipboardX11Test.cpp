#include "Clipboard/ClipboardImageSource.h"
#include "Clipboard/ClipboardManager.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Clipboard/ClipboardTextHistoryMonitor.h"
#include "Platform/QtPasteboard.h"
#include "Platform/X11/X11ClipboardTextReader.h"
#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Runs against the private Xvfb, with xclip as the other X client.
namespace {

constexpr int waitMs = 5000;

class ClipboardX11Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TestSupport::onPrivateXvfb()) << "run with scripts/xvfb"; }

    void TearDown() override
    {
        // xclip keeps serving the selection until another client takes it.
        const qint64 before = pasteboard.changeCount();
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
        QStringList args = { "-quiet", "-selection", "clipboard", "-i" };
        if (!target.isEmpty()) {
            args << "-t" << target;
        }
        auto& process = processes_.emplace_back(std::make_unique<QProcess>());
        process->start("xclip", args);
        ASSERT_TRUE(process->waitForStarted(waitMs));
        process->write(bytes);
        process->closeWriteChannel();
        const QString type = target.isEmpty() ? QStringLiteral("text/plain") : target;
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
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
        return process.readAllStandardOutput();
    }

    QtPasteboard pasteboard;

private:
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
    EXPECT_EQ(readFromOtherClient("text/uri-list"), "file:///tmp/x%20y.png\r\n");
}

TEST_F(ClipboardX11Test, MonitorRecordsOtherClientsCopiesOnly)
{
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

    offerFromOtherClient("on the clipboard at start");
    monitor.start();

    offerFromOtherClient("copied elsewhere");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return texts.size() == 1; }, waitMs));

    // Our own marked writes, each followed by a poll that must pass over it.
    ASSERT_TRUE(ClipboardManager::copyTextSkippingHistory("our own text", pasteboard));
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
    EXPECT_FALSE(ClipboardImageSource::currentImage(pasteboard));
}

// The start of another client's text, read without taking the whole of it:
// a short text whole, a longer one cut at the bound and at a whole
// character, one sent in pieces too; the owner finishes every transfer and
// serves the whole text to the next client.
TEST_F(ClipboardX11Test, TheStartOfAnotherClientsTextIsReadWithoutTheWholeOfIt)
{
    X11ClipboardTextReader reader;
    const QByteArray line = "2024-05-01 12:00:00.123 INFO r\xC3\xA9ponse servie en 12 ms\n";
    struct Case {
        const char* name;
        QByteArray text;
        qsizetype maxBytes;
        qsizetype expectedBytes;
        bool complete;
    };
    const Case cases[] = {
        { "short", "  plain \xC3\xBC  ", 1000, 12, true },
        { "longer than asked", line.repeated(100), 1000, 1000, false },
        { "cut inside a character", QByteArray(999, 'a') + "\xC3\xA9" + "b", 1000, 999, false },
        // xclip sends what is larger than its chunk (about 1 MB here) in pieces.
        { "in pieces", line.repeated(4 * 1000 * 1000 / line.size()), 60000, 60000, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(offerFromOtherClient(c.text));
        const ClipboardTextReader::Result read = reader.read(c.maxBytes);
        ASSERT_EQ(read.status, ClipboardTextReader::Result::Status::read);
        EXPECT_EQ(read.isComplete, c.complete);
        EXPECT_EQ(read.text, QString::fromUtf8(c.text.left(c.expectedBytes)));
        reader.waitUntilDrained();
        EXPECT_EQ(readFromOtherClient(QStringLiteral("UTF8_STRING")), c.text);
    }
}

// Through the pasteboard: another client's text through the reader, cut at
// whole characters; our own text without asking the X server, which would
// wait for our own answer.
TEST_F(ClipboardX11Test, APasteboardWithTheReaderGivesTheStartOfAnyText)
{
    QtPasteboard reading(std::make_unique<X11ClipboardTextReader>());
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    offerFromOtherClient((QStringLiteral("ab") + smile + QStringLiteral("cd")).toUtf8());
    auto prefix = reading.stringPrefix(3);
    ASSERT_TRUE(prefix);
    EXPECT_EQ(prefix->text, QStringLiteral("ab"));
    EXPECT_FALSE(prefix->isComplete);
    prefix = reading.stringPrefix(100);
    ASSERT_TRUE(prefix);
    EXPECT_EQ(prefix->text, QStringLiteral("ab") + smile + QStringLiteral("cd"));
    EXPECT_TRUE(prefix->isComplete);

    ASSERT_TRUE(reading.write({ { PasteboardType::plainText, "our own words" } }));
    prefix = reading.stringPrefix(3);
    ASSERT_TRUE(prefix);
    EXPECT_EQ(prefix->text, QStringLiteral("our"));
    EXPECT_FALSE(prefix->isComplete);
}
