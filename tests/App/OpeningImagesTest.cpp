/*
 * Checks how files, links and handed-over paths lead to an editor over an image, and when they are
 * refused. A request answers at once whether it was accepted, while reading and decoding finish
 * later, so the tests wait for a session or a toast. Images of different sizes show which file was
 * opened. Other tests cover file names that are no UTF-8, requests made while the app is busy, and
 * requests that arrive before the app is initialised.
 */
#include "App/AppDelegateFixture.h"

#include "App/ShareHandoffFolder.h"
#include "Platform/FileNameBytes.h"
#include "support/ByteNamedFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

class OpeningImagesTest : public AppDelegateFixture {
protected:
    // Writes through the byte-name helper, so a name that is no UTF-8 reaches the disk with its
    // own bytes.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder_.filePath(name);
        EXPECT_TRUE(ByteNamedFiles::write(path, bytes));
        return path;
    }

    // Encodes into memory and leaves the writing to writeFile(), so images can have such names
    // too. The format is given, so a PNG may carry any ending.
    QString writePng(const QString& name, QSize size)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image(size.width(), size.height()).pixels.save(&buffer, "PNG");
        return writeFile(name, bytes);
    }

    QTemporaryDir folder_;
};

} // namespace

TEST_F(OpeningImagesTest, TheProgramsLinksNameAFileOnlyInTheirOwnForm)
{
    struct Case {
        const char* url;
        const char* expected; // nullptr: nothing
    };
    // Scheme and host match in any case, but the query name does not: EDIT is accepted and File is
    // not.
    const Case cases[] = {
        { "vistel://edit?file=%2Ftmp%2Fa%20b.png", "/tmp/a b.png" },
        { "VISTEL://EDIT?file=%2Ftmp%2Fa.png", "/tmp/a.png" },
        { "vistel://edit?File=%2Ftmp%2Fa.png", nullptr },
        { "vistel://open?file=%2Ftmp%2Fa.png", nullptr },
        { "vistel://edit?file=", nullptr },
        { "https://edit?file=%2Ftmp%2Fa.png", nullptr },
        { "file:///tmp/c.png", "/tmp/c.png" },
        // Names that are no UTF-8 keep their bytes.
        { "vistel://edit?file=%2Ftmp%FE%2Fa%FF.png", "/tmp\xfe/a\xff.png" },
        { "file:///tmp%FE/c%FF.png", "/tmp\xfe/c\xff.png" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto resolved = AppDelegate::resolvedImageFileURL(QUrl(QString::fromLatin1(c.url)));
        if (c.expected) {
            ASSERT_TRUE(resolved);
            // Compared as bytes, because the expected names with 0xFE and 0xFF are no valid UTF-8
            // and have no plain text form to compare.
            EXPECT_EQ(FileNameBytes::encode(FileNameBytes::localPath(*resolved)), QByteArray(c.expected));
        } else {
            EXPECT_FALSE(resolved);
        }
    }
}

TEST_F(OpeningImagesTest, OnlyRegularImageFilesCount)
{
    const QString png = writePng(QStringLiteral("shot.png"), { 8, 8 });
    // The same kind of content under an ending that names no image type; it still has to count.
    const QString renamed = writePng(QStringLiteral("shot.dat"), { 8, 8 });
    const QString text = writeFile(QStringLiteral("notes.txt"), "hello");
    const QString fake = writeFile(QStringLiteral("fake.weird"), "hello");
    EXPECT_TRUE(AppDelegate::isImageFile(QUrl::fromLocalFile(png)));
    EXPECT_TRUE(AppDelegate::isImageFile(QUrl::fromLocalFile(renamed))) << "content decides first";
    EXPECT_FALSE(AppDelegate::isImageFile(QUrl::fromLocalFile(text)));
    EXPECT_FALSE(AppDelegate::isImageFile(QUrl::fromLocalFile(fake)));
    EXPECT_FALSE(AppDelegate::isImageFile(QUrl::fromLocalFile(folder_.path())));
    // An image ending is not enough when there is no file.
    EXPECT_FALSE(AppDelegate::isImageFile(QUrl::fromLocalFile(folder_.filePath(QStringLiteral("gone.png")))));
}

TEST_F(OpeningImagesTest, OfThreeFilesTheFirstImageOpens)
{
    // Not an image and first in the list, so the request has to pass over it without giving up.
    const QString text = writeFile(QStringLiteral("a.txt"), "not an image");
    const QString first = writePng(QStringLiteral("b.png"), { 12, 7 });
    const QString second = writePng(QStringLiteral("c.png"), { 20, 20 });
    AppDelegate& app = launched();
    EXPECT_TRUE(app.requestOpenImageURLs(
        { QUrl::fromLocalFile(text), QUrl::fromLocalFile(first), QUrl::fromLocalFile(second) }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !sessions_.made.empty(); }));
    EXPECT_EQ(sessions_.made[0].source, CaptureSession::PresetSource::finder);
    // 12 by 7 is the second file of the three; 20 by 20 would mean that the last one was taken.
    EXPECT_EQ(sessions_.made[0].image.pixelSize(), QSize(12, 7));
    EXPECT_NE(app.overlayController(), nullptr);
}

// A link from a file manager escapes a name's bytes that are no UTF-8; the
// file beside it whose name is U+FFFD is what a lossy decode would open.
TEST_F(OpeningImagesTest, ALinkToANameThatIsNoUtf8OpensThatFile)
{
    // Created before the files, so it runs on each way out of the test, a failed ASSERT included.
    const ByteNamedFiles::RemovedAtEnd cleanup(folder_.path());
    writePng(FileNameBytes::decode("shot\xff.dat"), { 12, 7 });
    writePng(QString::fromUtf8("shot\uFFFD.dat"), { 20, 20 });
    // Built from encoded text, so the %FF stays an escape for one byte and never passes through a
    // decoded name.
    const QUrl link = QUrl::fromEncoded("file://" + QFile::encodeName(folder_.path()) + "/shot%FF.dat");
    EXPECT_TRUE(AppDelegate::isImageFile(link)) << "by its content";
    AppDelegate& app = launched();
    EXPECT_TRUE(app.requestOpenImageURLs({ link }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !sessions_.made.empty(); }));
    // 20 by 20 here would mean that the neighbour named with U+FFFD was opened instead.
    EXPECT_EQ(sessions_.made[0].image.pixelSize(), QSize(12, 7));
}

TEST_F(OpeningImagesTest, AnOpenWhileBusyAnswersFalseAndSaysWhy)
{
    const QString png = writePng(QStringLiteral("b.png"), { 12, 7 });
    const QList<QUrl> request { QUrl::fromLocalFile(png) };
    // One way of being busy: how to get into it, how to leave it, and how many image editors may
    // have been made by then.
    struct Case {
        const char* busyWith;
        std::function<void(AppDelegate&)> makeBusy;
        std::function<void(AppDelegate&)> end;
        // Editors over an image: only the one being read when refused.
        long presented = 0;
    };
    const Case cases[] = {
        { "a capture", [](AppDelegate& app) { app.handleTrigger(false, std::nullopt); },
            [this](AppDelegate&) { sessions_.last().cancel(); } },
        { "a recording", [this](AppDelegate&) { recording_ = true; }, [this](AppDelegate&) { recording_ = false; } },
        { "a countdown", [](AppDelegate& app) { app.handleCountdownTrigger(); },
            [this](AppDelegate& app) {
                // The countdown ends in a capture, so leaving this state means waiting for that
                // session and then cancelling it.
                ASSERT_TRUE(TestSupport::waitUntil([&] { return !app.isCountdownActive(); }));
                sessions_.last().cancel();
            } },
        // The first image is still being read and decoded.
        { "another image", [&](AppDelegate& app) { ASSERT_TRUE(app.requestOpenImageURLs(request)); },
            [this](AppDelegate&) {
                // The accepted request has no session until its file is decoded, so there is
                // nothing to cancel before this holds.
                ASSERT_TRUE(TestSupport::waitUntil([&] { return !sessions_.made.empty(); }));
                sessions_.last().cancel();
            },
            1 },
    };
    AppDelegate& app = launched();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.busyWith);
        // Old records would let a toast or a session of the case before satisfy the checks of this
        // one.
        sessions_.made.clear();
        toasts_.clear();
        ASSERT_NO_FATAL_FAILURE(c.makeBusy(app));
        // The refusal and its toast come back at once, with no turn of the event loop in between.
        EXPECT_FALSE(app.requestOpenImageURLs(request));
        EXPECT_TRUE(hasToast("openImageBusy", 1.5));
        ASSERT_NO_FATAL_FAILURE(c.end(app));
        // Gives a refused image the chance to turn up after all, so the count below would notice
        // it.
        QCoreApplication::processEvents();
        // Counts only editors over an image: 0 for the first three cases, and 1 for the last,
        // where the earlier request is the one that opens.
        EXPECT_EQ(std::count_if(sessions_.made.begin(), sessions_.made.end(),
                      [](const auto& made) { return made.kind == FakeCaptureSessionFactory::Made::Kind::present; }),
            c.presented);
        // The slot has to be free again, or the next case would be refused for the wrong reason.
        ASSERT_EQ(app.overlayController(), nullptr);
    }

    // A capture that starts while the file is read keeps the screen; the
    // image is not opened behind it without a word.
    toasts_.clear();
    sessions_.made.clear();
    ASSERT_TRUE(app.requestOpenImageURLs(request));
    // No events are processed since the request, so the capture takes the slot before the decoded
    // image can arrive.
    app.handleTrigger(false, std::nullopt);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hasToast("openImageBusy", 1.5); }));
    ASSERT_EQ(sessions_.made.size(), 1U);
    EXPECT_EQ(sessions_.made[0].kind, FakeCaptureSessionFactory::Made::Kind::capture);
}

TEST_F(OpeningImagesTest, NothingToOpenIsToldOnlyOnceInitialised)
{
    const QString text = writeFile(QStringLiteral("a.txt"), "not an image");
    // Keeps the launch at the startup dialog, so the app is not yet initialised.
    gatePasses_ = false;
    AppDelegate& app = launched();
    // Refused without a toast, and the refusal does not initialise the app either.
    EXPECT_FALSE(app.requestOpenImageURLs({ QUrl::fromLocalFile(text) }));
    EXPECT_FALSE(app.isInitialized());
    EXPECT_TRUE(toasts_.empty());

    app.launchFromStartupDialog();
    // The same request as before; only the initialisation in between makes the difference to the
    // toast.
    EXPECT_FALSE(app.requestOpenImageURLs({ QUrl::fromLocalFile(text) }));
    EXPECT_TRUE(hasToast("openImageNoImage", 1.5));
}

TEST_F(OpeningImagesTest, AnImageOpenedBeforeThePermissionsInitialisesAndClosesTheStartupDialog)
{
    const QString png = writePng(QStringLiteral("b.png"), { 5, 5 });
    gatePasses_ = false;
    AppDelegate& app = launched();
    ASSERT_TRUE(app.isStartupDialogShown());
    // Accepting an image initialises the app within this call, so the checks below need no wait;
    // only the editor does.
    EXPECT_TRUE(app.requestOpenImageURLs({ QUrl::fromLocalFile(png) }));
    EXPECT_TRUE(app.isInitialized());
    EXPECT_FALSE(app.isStartupDialogShown());
    EXPECT_EQ(startupDismissals_, 1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !sessions_.made.empty(); }));
}

TEST_F(OpeningImagesTest, AnUndecodableImageIsToldAndOpensNothing)
{
    // Looks like a PNG by name and signature, but is cut short.
    const QString broken = writeFile(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + "garbage");
    AppDelegate& app = launched();
    // Accepted, since the file counts as an image by its type. That it cannot be decoded shows
    // only later, as a toast.
    EXPECT_TRUE(app.requestOpenImageURLs({ QUrl::fromLocalFile(broken) }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hasToast("openImageNoImage", 1.5); }));
    EXPECT_TRUE(sessions_.made.empty());
}

TEST_F(OpeningImagesTest, TheHandOffTakesImagesOnlyFromItsOwnFolder)
{
    const QString outside = writePng(QStringLiteral("b.png"), { 5, 5 });
    AppDelegate& app = launched();
    // A real image, so its place outside the folder is the only thing that speaks against it.
    app.handleShareHandoff(outside);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sessions_.made.empty());

    QTemporaryDir handoff;
    const QString inside = QDir(handoff.path()).filePath(QStringLiteral("x.png"));
    // Holds the same bytes as the file outside, so the two results below differ by location alone.
    QFile::copy(outside, inside);
    EXPECT_TRUE(ShareHandoffFolder::contains(inside, handoff.path()));
    EXPECT_FALSE(ShareHandoffFolder::contains(outside, handoff.path()));
    // A link inside the folder that points out of it does not count.
    const QString link = QDir(handoff.path()).filePath(QStringLiteral("link.png"));
    // The link's own path lies in the folder, so the answer has to come from where it leads.
    QFile::link(outside, link);
    EXPECT_FALSE(ShareHandoffFolder::contains(link, handoff.path()));
    // Nor does a path that climbs out of it.
    EXPECT_FALSE(ShareHandoffFolder::contains(handoff.path() + QStringLiteral("/../b.png"), handoff.path()));
}
