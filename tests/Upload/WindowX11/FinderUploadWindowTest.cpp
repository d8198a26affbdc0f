/*
 * Tests uploading a list of files from a window: the controller that runs the batch, the items and
 * rows it shows, and the launcher that turns URLs into a controller. Controllers built by the
 * tests get an environment that records toasts, history and clipboard in the fixture. The launcher
 * builds its own controller, so its tests look at the items, the window and its lifetime. Uploads,
 * thumbnails and closing finish later, so tests wait for a condition before they check the result.
 */
#include "Platform/Fakes/FakePasteboard.h"
#include "Platform/Fakes/InMemoryKeychain.h"
#include "Platform/FileNameBytes.h"
#include "UI/ToastWindow.h"
#include "Upload/ProviderConfigStore.h"
#include "Upload/UploadError.h"
#include "Upload/Window/FinderUploadFileRowView.h"
#include "Upload/Window/FinderUploadItem.h"
#include "Upload/Window/FinderUploadLauncher.h"
#include "Upload/Window/FinderUploadWindow.h"
#include "Upload/Window/FinderUploadWindowController.h"
#include "Utilities/Localizer.h"
#include "support/ByteNamedFiles.h"
#include "support/TestSupport.h"
#include "support/upload/UploadTestServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Expected texts come from the same Localizer as the shown ones, so the checks do not depend on
// the language.
QString text(const char* key)
{
    return Localizer::string(QString::fromLatin1(key));
}

// Cuts the name out of a multipart body: it skips the 10 characters of filename=" and reads up to
// the next quote, so filename="two.txt" gives two.txt. The body has to contain that marker.
QByteArray formFileName(const QByteArray& body)
{
    const qsizetype at = body.indexOf("filename=\"") + 10;
    return body.mid(at, body.indexOf('"', at) - at);
}

class FinderUploadWindowTest : public ::testing::Test {
protected:
    // Writes one image and two files that are not images. Only the image can leave an entry in the
    // upload history, which the retry test relies on.
    void SetUp() override
    {
        Keychain::setShared(std::make_unique<InMemoryKeychain>());
        ASSERT_TRUE(dir_.isValid());
        QImage png(64, 48, QImage::Format_RGB32);
        png.fill(QColor(200, 120, 40));
        ASSERT_TRUE(png.save(path("one.png")));
        writeFile("two.txt", "plain words\n");
        writeFile("three.zip", QByteArray("PK\x03\x04", 4) + QByteArray(200, 'z'));
        environment_.pasteboard = &pasteboard_;
        environment_.addToHistory = [this](const PointImage& image, const std::optional<QUrl>& url) {
            history_.push_back({ image.pixelSize(), url });
        };
        environment_.showToast = [this](const QString& message, QScreen*, double) { toasts_ << message; };
        environment_.dismissToast = [] {};
    }

    QString path(const QString& name) const { return dir_.filePath(name); }
    // The file closes when the function returns, so its bytes are on disk before a controller
    // reads them.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The order counts: row(0) to row(2) follow it, and so do the links on the clipboard.
    QStringList files() const { return { path("one.png"), path("two.txt"), path("three.zip") }; }
    void useCustomProvider(quint16 port)
    {
        ASSERT_TRUE(ProviderConfigStore::save(
            { UploadProviderKind::custom, { { "endpoint", QStringLiteral("http://127.0.0.1:%1/u").arg(port) } } }));
    }
    // Does nothing unless the environment variable names a folder. It keeps a picture for people
    // to look at and checks nothing.
    static void screenshot(QWidget* window, const QString& name)
    {
        const QString folder = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            window->grab().save(QDir(folder).filePath(name));
        }
    }

    TestSupport::ScopedDefaults defaults_;
    QTemporaryDir dir_;
    FakePasteboard pasteboard_;
    UploadEnvironment environment_;
    QStringList toasts_;
    std::vector<std::pair<QSize, std::optional<QUrl>>> history_;
};

} // namespace

// Takes three files through a partial failure and a retry. The first run sends three requests and
// the retry one, because only the refused file goes again.
TEST_F(FinderUploadWindowTest, RetriesTheRefusedFileThenCopiesEveryLinkAndCloses)
{
    std::atomic<int> refusals { 0 };
    UploadTestServer::Options options;
    // Slows each reply, so that the progress title and the attempts to close can be tested while
    // the batch is still running.
    options.replyDelayMs = 150;
    UploadTestServer server(options, [&refusals](const UploadTestServer::Request& request) {
        const QByteArray name = formFileName(request.body);
        // The counter moves only for two.txt, as && stops at other names. Its first attempt sees 0
        // and gets 507; the retry sees 1 and gets a link.
        if (name == "two.txt" && refusals++ == 0) {
            return UploadTestServer::Reply { 507, "no room", {} };
        }
        // The two raw strings enclose the name in a JSON object, so each file gets a link that
        // ends in its own name.
        return UploadTestServer::Reply { 200, R"({"url":"https://i.example/)" + name + R"("})", {} };
    });
    useCustomProvider(server.port());
    int closed = 0;
    FinderUploadWindowController controller(
        files(), [&closed] { ++closed; }, environment_);
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window(), 30000));
    // Return and Ctrl+W are shortcuts of the window: they act once it is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window(), 30000));
    EXPECT_EQ(controller.summaryText(), text("finderUploadSummary").arg(3).arg(text("providerCustomHTTP")));
    EXPECT_EQ(controller.uploadButtonTitle(), text("finderUploadAction").arg(3));
    EXPECT_EQ(controller.selectAllState(), Qt::Checked);

    QTest::keyClick(controller.window(), Qt::Key_Return);
    // True as soon as the key press is handled, while the title with the progress may follow
    // later.
    ASSERT_TRUE(controller.isUploading());
    // The provider's secrets are read off the main thread before the first file goes.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return controller.uploadButtonTitle() == text("finderUploadingProgress").arg(1).arg(3); }));
    // A running batch must not lose its window: neither a close request nor the shortcut may hide
    // it.
    controller.window()->close();
    QTest::keyClick(controller.window(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(controller.window()->isVisible());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !controller.isUploading(); }, 30000));

    const QString failure = QStringLiteral("two.txt \u2014 ") + UploadError::server(507, "no room").description();
    const QStringList log = controller.errorLogText().split(u'\n');
    EXPECT_TRUE(controller.isErrorLogVisible());
    // Failures only: the files that went up are not errors.
    EXPECT_EQ(log, QStringList { failure });
    EXPECT_EQ(controller.uploadButtonTitle(), text("finderUploadRetryAction").arg(1));
    EXPECT_EQ(controller.row(0)->statusLabel()->text(), text("finderUploadSucceeded"));
    // An uploaded row is unticked and locked, so the retry cannot send it twice. The failed row
    // stays ticked, which is why the button offers to retry one file.
    EXPECT_FALSE(controller.row(0)->checkbox()->isEnabled());
    EXPECT_FALSE(controller.row(0)->checkbox()->isChecked());
    EXPECT_EQ(controller.row(1)->statusLabel()->text(), text("finderUploadFailed"));
    EXPECT_TRUE(controller.row(1)->checkbox()->isChecked());
    // Links are held back while a file is still missing: after a partial failure there is neither
    // a copy nor a toast.
    EXPECT_EQ(pasteboard_.writeCount(), 0);
    EXPECT_TRUE(toasts_.isEmpty());
    screenshot(controller.window(), QStringLiteral("finder-upload-after-failure.png"));

    controller.uploadClicked();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return closed == 1; }, 30000));
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_EQ(server.requests().size(), 4);
    // The links follow the order of the list, not of the uploads: two.txt went up last but stands
    // second.
    EXPECT_EQ(pasteboard_.string(),
        QStringLiteral("https://i.example/one.png\nhttps://i.example/two.txt\nhttps://i.example/three.zip"));
    EXPECT_EQ(toasts_, QStringList { text("finderUploadCompleted").arg(3) });
    // The uploaded image is decoded for the history off the main thread.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !history_.empty(); }));
    // The text file and the archive were uploaded too, but add no history entry.
    ASSERT_EQ(history_.size(), 1u);
    EXPECT_EQ(history_[0].first, QSize(64, 48));
    EXPECT_EQ(history_[0].second, QUrl(QStringLiteral("https://i.example/one.png")));
}

// No provider is saved here, so the summary names none. Ticking still works; only the upload
// itself is refused.
TEST_F(FinderUploadWindowTest, TicksDriveTheSummarySelectAllAndTheButton)
{
    FinderUploadWindowController controller(
        files(), [] {}, environment_);
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window(), 30000));
    EXPECT_EQ(controller.summaryText(), text("finderUploadSummary").arg(3).arg(text("uploadDefaultNone")));

    QTest::mouseClick(controller.row(1)->checkbox(), Qt::LeftButton);
    EXPECT_EQ(controller.selectAllState(), Qt::PartiallyChecked);
    EXPECT_EQ(controller.uploadButtonTitle(), text("finderUploadAction").arg(2));
    EXPECT_DOUBLE_EQ(controller.row(1)->thumbnailOpacity(), 0.45);
    // From a partial selection the first call ticks all rows, the next clears them and the third
    // ticks them again. With nothing ticked the button is disabled, so the third call is needed
    // before the upload is tried.
    controller.selectAllChanged();
    EXPECT_EQ(controller.selectAllState(), Qt::Checked);
    controller.selectAllChanged();
    EXPECT_EQ(controller.selectAllState(), Qt::Unchecked);
    EXPECT_FALSE(controller.isUploadEnabled());
    controller.selectAllChanged();

    // No usable provider: the log says so and nothing else changes.
    controller.uploadClicked();
    EXPECT_FALSE(controller.isUploading());
    EXPECT_TRUE(controller.isErrorLogVisible());
    EXPECT_EQ(controller.errorLogText(), text("uploadNoProvider"));
    EXPECT_EQ(controller.uploadButtonTitle(), text("finderUploadAction").arg(3));
}

// The file is removed after the controller has listed it, so the loss only shows when its turn to
// be read comes. The other two are still sent, and the retry counts one file. The window is never
// shown: uploadClicked() works without it.
TEST_F(FinderUploadWindowTest, AFileGoneSinceOpeningFailsItsReadAndTheBatchGoesOn)
{
    UploadTestServer server({}, [](const UploadTestServer::Request& request) {
        return UploadTestServer::Reply { 200, R"({"url":"https://i.example/)" + formFileName(request.body) + R"("})",
            {} };
    });
    useCustomProvider(server.port());
    FinderUploadWindowController controller(
        files(), [] {}, environment_);
    ASSERT_TRUE(QFile::remove(path("two.txt")));
    controller.uploadClicked();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !controller.isUploading(); }, 30000));
    EXPECT_EQ(server.requests().size(), 2);
    // Only the start is compared, because the text goes on with the reason for the failed read.
    EXPECT_TRUE(controller.errorLogText().startsWith(
        QStringLiteral("two.txt \u2014 ") + text("finderUploadReadFailed").arg(QString())));
    EXPECT_EQ(controller.uploadButtonTitle(), text("finderUploadRetryAction").arg(1));
}

TEST(FinderUploadItem, DetailsThumbnailsAndStatusTexts)
{
    QTemporaryDir dir;
    QImage photo(400, 200, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(photo.save(dir.filePath(QStringLiteral("photo.png"))));
    QFile bare(dir.filePath(QStringLiteral("README")));
    ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
    // Bytes that are no image, in a file without an extension: this covers both the detail without
    // a type and the thumbnail that cannot be decoded.
    bare.write(QByteArray(1200, '\x01'));
    bare.close();

    const FinderUploadItem image(dir.filePath(QStringLiteral("photo.png")));
    EXPECT_TRUE(image.detail().startsWith(QStringLiteral("PNG \u00B7 "))) << image.detail().toStdString();
    // The longer side is brought down to 96 and the shape is kept: 400 x 200 times 0.24 is 96 x
    // 48.
    EXPECT_EQ(FinderUploadItem::decodedThumbnail(image.path()).size(), QSize(96, 48));
    const FinderUploadItem noType(dir.filePath(QStringLiteral("README")));
    EXPECT_FALSE(noType.detail().contains(QChar(0x00B7))) << noType.detail().toStdString();
    EXPECT_TRUE(FinderUploadItem::decodedThumbnail(noType.path()).isNull());
    // Where decoding gives nothing, thumbnail() still supplies a picture, here at most 160 pixels
    // wide.
    EXPECT_FALSE(noType.thumbnail().isNull());
    EXPECT_LE(noType.thumbnail().width(), 40 * 4);
    // This file never existed. The item can still be built and reports an unknown size.
    const FinderUploadItem missing(dir.filePath(QStringLiteral("gone.txt")));
    EXPECT_TRUE(missing.detail().endsWith(text("finderUploadUnknownSize")));

    FinderUploadItem item(dir.filePath(QStringLiteral("photo.png")));
    // Rows round to the nearest percent, so 0.005 becomes 1%. The progress window of a single
    // upload truncates instead and shows 99% for 0.999.
    const std::vector<std::pair<double, QString>> percents { { 0, "0%" }, { 0.5, "50%" }, { 1, "100%" },
        { 0.333, "33%" }, { 0.005, "1%" } };
    for (const auto& [fraction, expected] : percents) {
        item.state = FinderUploadItem::Uploading { fraction };
        EXPECT_EQ(FinderUploadFileRowView::statusText(item), expected);
    }
    // A file that is still waiting shows no status text at all.
    item.state = FinderUploadItem::Pending {};
    EXPECT_EQ(FinderUploadFileRowView::statusText(item), QString());
}

// At a width of 360 the name does not fit, so an ellipsis replaces its middle. The start and the
// extension have to survive, and the shortened text has to fit the label as measured in the
// label's own font.
TEST(FinderUploadFileRowView, ALongNameLosesItsMiddleAndKeepsItsExtension)
{
    QTemporaryDir dir;
    const QString longName = QStringLiteral("Screenshot from the long afternoon meeting about quarterly numbers %1.png")
                                 .arg(QString(40, u'x'));
    QFile file(dir.filePath(longName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const FinderUploadItem item(dir.filePath(longName));
    FinderUploadFileRowView row;
    row.resize(360, FinderUploadFileRowView::rowHeight);
    row.configure(item, true, [](bool) {});
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row, 30000));
    const QString shown = row.nameLabel()->text();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Screens"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("xx.png"))) << shown.toStdString();
    EXPECT_LE(row.nameLabel()->fontMetrics().horizontalAdvance(shown), row.nameLabel()->width());

    // Given room, the row shows the full name again, so it has to shorten from the original name
    // and not from the text on display. The new layout may come later, hence the wait.
    row.resize(2400, FinderUploadFileRowView::rowHeight);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return row.nameLabel()->text() == longName; }, 30000))
        << row.nameLabel()->text().toStdString();
}

TEST_F(FinderUploadWindowTest, TheLauncherKeepsOneWindowOfRegularFiles)
{
    FinderUploadLauncher launcher;
    // A folder, a missing file and a web address are all dropped. With nothing left to list, no
    // window is made.
    launcher.handleTrigger({ QUrl::fromLocalFile(dir_.path()), QUrl::fromLocalFile(path("gone.png")),
        QUrl(QStringLiteral("https://example.org/a.png")) });
    EXPECT_EQ(launcher.controller(), nullptr);
    launcher.handleTrigger({ QUrl::fromLocalFile(dir_.path()), QUrl::fromLocalFile(path("three.zip")),
        QUrl::fromLocalFile(path("one.png")) });
    FinderUploadWindowController* first = launcher.controller();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->items().size(), 2u);
    // The folder is skipped and the remaining files keep the order in which they were given.
    EXPECT_EQ(first->items()[0]->displayName(), QStringLiteral("three.zip"));
    // While a window is open, a further trigger keeps the same controller instead of making a
    // second one.
    launcher.handleTrigger({ QUrl::fromLocalFile(path("two.txt")) });
    EXPECT_EQ(launcher.controller(), first);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first->window(), 30000));
    first->window()->close();
    // The launcher lets go of its controller after the window closes, so the pointer in first must
    // not be used from here on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return launcher.controller() == nullptr; }, 30000));
}

TEST_F(FinderUploadWindowTest, ACancelledOpenPanelGivesTheFocusBackOnceAndAChosenFileDoesNot)
{
    FinderUploadLauncher launcher;
    int captures = 0;
    int restores = 0;
    // The launcher calls this before it shows the panel and keeps the returned function to give
    // the focus back. Counting both calls shows when each happens.
    launcher.captureFrontmostApplication = [&] {
        ++captures;
        return std::function<void()>([&] { ++restores; });
    };
    // Looks the panel up afresh on each call, because a closed panel is destroyed and the next
    // trigger makes another. Null means that no panel exists.
    const auto openPanel = []() -> QFileDialog* {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* panel = qobject_cast<QFileDialog*>(widget)) {
                return panel;
            }
        }
        return nullptr;
    };
    launcher.handleTrigger({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPanel() != nullptr; }, 30000));
    // A second trigger only brings the panel forward.
    launcher.handleTrigger({});
    EXPECT_EQ(captures, 1);
    openPanel()->reject();
    // Checked without a wait: the focus goes back during reject() itself.
    EXPECT_EQ(restores, 1);
    // The cancelled panel goes; the next trigger opens a new one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPanel() == nullptr; }, 30000));
    launcher.handleTrigger({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPanel() != nullptr; }, 30000));
    // What the panel does when the user picks a file.
    QFileDialog* panel = openPanel();
    emit panel->urlsSelected({ QUrl::fromLocalFile(path("one.png")) });
    // The cast is needed because QFileDialog makes done() protected while QDialog has it public.
    // The call is virtual, so the file dialog's own version still runs.
    static_cast<QDialog*>(panel)->done(QDialog::Accepted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.controller() != nullptr; }, 30000));
    EXPECT_EQ(captures, 2);
    // The second panel captured the focus too, but after a chosen file the upload window takes
    // over, so nothing is given back.
    EXPECT_EQ(restores, 1);
}

// A copied file list escapes a name's bytes that are no UTF-8; the file whose
// name is U+FFFD is the one a lossy decode would read instead.
TEST_F(FinderUploadWindowTest, ACopiedNameThatIsNoUtf8UploadsThatFile)
{
    const ByteNamedFiles::RemovedAtEnd cleanup(dir_.path());
    QFile png(path("one.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray right = png.readAll();
    // The byte FF never occurs in UTF-8. This file holds the 64 x 48 picture and the decoy is 10 x
    // 10, so the size tells which of the two was read.
    ASSERT_TRUE(ByteNamedFiles::write(path(FileNameBytes::decode("n\xff.png")), right));
    QImage decoy(10, 10, QImage::Format_RGB32);
    decoy.fill(Qt::blue);
    ASSERT_TRUE(decoy.save(path(QString::fromUtf8("n\uFFFD.png"))));
    UploadTestServer server({}, [](const UploadTestServer::Request&) {
        return UploadTestServer::Reply { 200, R"({"url":"https://i.example/n.png"})", {} };
    });
    useCustomProvider(server.port());

    FinderUploadLauncher launcher;
    // Built from the encoded form, so that %FF reaches the launcher as that byte. Decoding it as
    // text first would turn it into U+FFFD, the decoy's name.
    launcher.handleTrigger({ QUrl::fromEncoded("file://" + QFile::encodeName(dir_.path()) + "/n%FF.png") });
    ASSERT_NE(launcher.controller(), nullptr);
    ASSERT_EQ(launcher.controller()->items().size(), 1u);
    const FinderUploadItem& item = *launcher.controller()->items()[0];
    EXPECT_TRUE(item.detail().endsWith(QLocale().formattedDataSize(right.size(), 1, QLocale::DataSizeSIFormat)))
        << item.detail().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return launcher.controller()->thumbnailsLoaded(); }));
    EXPECT_EQ(item.thumbnail().size(), QSize(64, 48));
    // Copied now, because the item belongs to the launcher's controller, which is gone after the
    // close below.
    const QString listed = item.path();
    launcher.controller()->window()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return launcher.controller() == nullptr; }, 30000));

    // The upload itself, with this test's history and clipboard.
    int closed = 0;
    // Starts from the listed path alone, so the string itself has to lead back to the file with
    // the odd byte.
    FinderUploadWindowController controller(
        { listed }, [&closed] { ++closed; }, environment_);
    controller.uploadClicked();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return closed == 1; }, 30000));
    ASSERT_EQ(server.requests().size(), 1);
    // The whole content has to be in the request, which rules out the decoy.
    EXPECT_TRUE(server.requests()[0].body.contains(right));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !history_.empty(); }));
    EXPECT_EQ(history_[0].first, QSize(64, 48));
}

TEST_F(FinderUploadWindowTest, TheLauncherListsAtMostItsBoundOfFilesAndSaysSo)
{
    FinderUploadLauncher launcher;
    // Repeats are not merged, so one real file given often enough goes past the bound by 50.
    launcher.handleTrigger(QList<QUrl>(FinderUploadLauncher::maxFiles + 50, QUrl::fromLocalFile(path("one.png"))));
    ASSERT_NE(launcher.controller(), nullptr);
    EXPECT_EQ(launcher.controller()->items().size(), size_t(FinderUploadLauncher::maxFiles));
    // The launcher does not use the fixture's environment, so its message is read from the real
    // toast window.
    ASSERT_NE(ToastWindow::current(), nullptr);
    EXPECT_EQ(ToastWindow::current()->message(), text("finderUploadTooManyFiles").arg(FinderUploadLauncher::maxFiles));
    // The thumbnails come from a background decode.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return launcher.controller()->thumbnailsLoaded(); }));
    // The first item stands for the list: 64 x 48 is already within the 96 limit and is not
    // enlarged.
    EXPECT_EQ(launcher.controller()->items().front()->thumbnail().size(), QSize(64, 48));
    launcher.controller()->window()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return launcher.controller() == nullptr; }, 30000));
}
