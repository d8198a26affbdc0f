/*
 * Runs an UploadManager through whole uploads against a local HTTP server and checks what reaches
 * the outside: toasts, history entries, clipboard and progress window. The fixture installs an
 * in-memory keychain and gives the manager an environment whose callbacks write into the fixture's
 * own lists, so tests read the outcome from those lists. Provider settings have to be saved before
 * upload() is called, and once a provider is set the results arrive later, so tests wait for idle
 * before they check them. The last test takes the progress window alone, without a manager.
 */
#include "Upload/Window/UploadManager.h"

#include "Platform/Fakes/FakePasteboard.h"
#include "Platform/Fakes/InMemoryKeychain.h"
#include "Upload/ProviderConfigStore.h"
#include "Upload/UploadError.h"
#include "Upload/Window/UploadProgressWindow.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"
#include "support/ThreadWatchingKeychain.h"
#include "support/upload/UploadTestServer.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// What one showToast call passed, without the screen, kept so that text and duration can be
// compared after the upload has ended.
struct Toast {
    QString message;
    double durationS;
};

class UploadManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new keychain for each test, so secrets saved by one are not found by the next. Two
        // tests below replace it again before they upload.
        Keychain::setShared(std::make_unique<InMemoryKeychain>());
        UploadManager::Environment environment;
        // The size is enough to recognise the 40 x 30 test image; the link stays empty when the
        // upload brought none.
        environment.addToHistory = [this](const PointImage& image, const std::optional<QUrl>& url) {
            history_.push_back({ image.pixelSize(), url });
        };
        environment.pasteboard = &pasteboard_;
        environment.showToast = [this](const QString& message, QScreen*, double durationS) {
            toasts_.push_back({ message, durationS });
        };
        environment.dismissToast = [this] { ++dismissals_; };
        manager_ = std::make_unique<UploadManager>(environment);
    }

    // The port comes from a running server, so the server has to exist first. No default provider
    // is chosen here, yet uploads go to this one when it is the only one saved.
    void useCustomProvider(quint16 port)
    {
        const ProviderConfig config { UploadProviderKind::custom,
            { { "endpoint", QStringLiteral("http://127.0.0.1:%1/upload").arg(port) } } };
        // ASSERT_TRUE returns from the enclosing function, which is why this helper has to be
        // void.
        ASSERT_TRUE(ProviderConfigStore::save(config));
    }

    static PointImage image()
    {
        QImage pixels(40, 30, QImage::Format_ARGB32);
        pixels.fill(Qt::darkCyan);
        return PointImage::fromPixels(pixels);
    }

    // False means the limit ran out with the upload still going. Callers assert the result, since
    // later checks would otherwise read a half-finished state.
    bool waitForIdle()
    {
        return TestSupport::waitUntil([this] { return !manager_->isInFlight(); }, 20000);
    }

    TestSupport::ScopedDefaults defaults_;
    FakePasteboard pasteboard_;
    std::vector<Toast> toasts_;
    std::vector<std::pair<QSize, std::optional<QUrl>>> history_;
    int dismissals_ = 0;
    // Declared last and so destroyed first: the environment it was given points at the members
    // above.
    std::unique_ptr<UploadManager> manager_;
};

// The link holds an escaped space (%20), so a test notices if the link is decoded or escaped again
// on its way to the clipboard.
UploadTestServer::Reply linkAnswer(const UploadTestServer::Request&)
{
    return { 200, R"({"url":"https://i.example/shot%201.png"})", {} };
}

} // namespace

// With no provider saved, upload() gives up before it returns, so the checks need no wait. Unlike
// a failed transfer, this leaves no history entry.
TEST_F(UploadManagerTest, WithoutAProviderOnlyAToastIsShown)
{
    manager_->upload(image());
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_EQ(toasts_[0].message, Localizer::string(QStringLiteral("uploadNoProvider")));
    EXPECT_DOUBLE_EQ(toasts_[0].durationS, 1.5);
    EXPECT_FALSE(manager_->isInFlight());
    EXPECT_TRUE(history_.empty());
    EXPECT_EQ(pasteboard_.writeCount(), 0);
}

TEST_F(UploadManagerTest, CopiesExactlyTheLinkAndRecordsItAndIgnoresASecondCall)
{
    UploadTestServer::Options options;
    // Holds the first upload open long enough to look at the progress window and to make a second
    // call while it is in flight.
    options.replyDelayMs = 400;
    UploadTestServer server(options, linkAnswer);
    useCustomProvider(server.port());
    Defaults::setImageFilenameTemplate(QStringLiteral("shot.png"));

    manager_->upload(image());
    ASSERT_TRUE(manager_->isInFlight());
    ASSERT_TRUE(TestSupport::waitUntil([this] { return manager_->progressWindow() != nullptr; }));
    EXPECT_EQ(manager_->progressWindow()->title(),
        Localizer::string(QStringLiteral("uploadingTitle")) + QStringLiteral(" \u00B7 ")
            + UploadProviderKinds::displayName(UploadProviderKind::custom));
    // Dropped because an upload is in flight: no toast appears now, and the server has seen one
    // request when the manager is idle again.
    manager_->upload(image());
    EXPECT_TRUE(toasts_.empty());
    ASSERT_TRUE(waitForIdle());

    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].body.contains("filename=\"shot.png\""));
    // Compares the whole clipboard content, not just its string, so an additional format beside
    // text/plain would fail the test.
    EXPECT_EQ(pasteboard_.content(),
        PasteboardContent({ { QStringLiteral("text/plain"), QByteArray("https://i.example/shot%201.png") } }));
    ASSERT_EQ(history_.size(), 1u);
    EXPECT_EQ(history_[0].first, QSize(40, 30));
    EXPECT_EQ(history_[0].second, QUrl(QStringLiteral("https://i.example/shot%201.png")));
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_EQ(toasts_[0].message, Localizer::string(QStringLiteral("uploadCopied")));
    EXPECT_EQ(manager_->progressWindow(), nullptr);

    // The second upload uses the same manager and server. Compressed quality brings a toast before
    // the upload and turns the file name shot.png into shot.compressed.png.
    ProviderConfigStore::setCopyAsMarkdown(true);
    Defaults::setScreenshotQuality(Defaults::screenshotUploadQualityKey, ScreenshotImageQuality::compressed);
    toasts_.clear();
    manager_->upload(image());
    ASSERT_TRUE(TestSupport::waitUntil([this] { return !toasts_.empty(); }));
    EXPECT_EQ(toasts_.front().message, Localizer::string(QStringLiteral("screenshotQualityCompressingUpload")));
    ASSERT_TRUE(waitForIdle());
    // The counter is not reset between the two uploads, so this total covers both.
    EXPECT_EQ(dismissals_, 1);
    EXPECT_EQ(pasteboard_.string(), QStringLiteral("![](https://i.example/shot%201.png)"));
    EXPECT_EQ(toasts_.back().message, Localizer::string(QStringLiteral("uploadCopiedMarkdown")));
    // value(1) yields an empty request if the second one never came, so the check fails instead of
    // reading past the end.
    EXPECT_TRUE(server.requests().value(1).body.contains("filename=\"shot.compressed.png\""));
}

// However an upload fails, the toast says why, the image is kept in the
// history without a link, and the clipboard is left as it was.
TEST_F(UploadManagerTest, AFailedUploadStillRecordsTheImageWithoutALink)
{
    const QString failedPrefix = Localizer::string(QStringLiteral("uploadFailedPrefix")) + u' ';
    // Where the reason is known it is compared word for word: status 500 and the body "disk full"
    // go through UploadError::server. Elsewhere the reason is empty and the test only asks that
    // some reason is given.
    const struct {
        const char* name;
        std::optional<UploadTestServer::Reply> reply; // none: nothing listens
        std::optional<QString> reason;
    } cases[] = {
        { "server error", UploadTestServer::Reply { 500, "disk full", {} },
            UploadError::server(500, "disk full").description() },
        { "an answer without a link", UploadTestServer::Reply { 200, R"({"status":"ok"})", {} }, std::nullopt },
        { "nothing listens", std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture serves all cases, so both lists start empty each time. The clipboard's write
        // count is not reset: zero has to hold across all of them.
        history_.clear();
        toasts_.clear();
        auto server = std::make_unique<UploadTestServer>(
            UploadTestServer::Options {}, [reply = c.reply](const UploadTestServer::Request&) { return *reply; });
        useCustomProvider(server->port());
        // The saved port belonged to a live server that is now gone, so the connection finds no
        // listener. It also means the handler never dereferences the empty reply.
        if (!c.reply) {
            server.reset();
        }
        manager_->upload(image());
        ASSERT_TRUE(waitForIdle());
        ASSERT_EQ(history_.size(), 1u);
        EXPECT_EQ(history_[0].first, QSize(40, 30));
        EXPECT_FALSE(history_[0].second);
        ASSERT_EQ(toasts_.size(), 1u);
        if (c.reason) {
            EXPECT_EQ(toasts_[0].message, failedPrefix + *c.reason);
        } else {
            EXPECT_TRUE(toasts_[0].message.startsWith(failedPrefix)) << toasts_[0].message.toStdString();
            // The prefix already ends in a space, so the reason needs at least two characters: a
            // prefix of 15 takes a message of 17 or more.
            EXPECT_GT(toasts_[0].message.size(), failedPrefix.size() + 1) << "no reason given";
        }
        EXPECT_EQ(pasteboard_.writeCount(), 0);
    }
}

// An image without pixels fails before anything is sent: the server sees no request, yet the
// history still gets its entry.
TEST_F(UploadManagerTest, AnImageWithoutPixelsIsRecordedAndReported)
{
    UploadTestServer server({}, linkAnswer);
    useCustomProvider(server.port());
    manager_->upload(PointImage());
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_EQ(toasts_[0].message, Localizer::string(QStringLiteral("screenshotCompressionFailed")));
    EXPECT_DOUBLE_EQ(toasts_[0].durationS, 3);
    EXPECT_EQ(history_.size(), 1u);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UploadManagerTest, ALockedKeyringIsNamedNotAMissingField)
{
    // Both configs are saved while the keychain is open. The locked one swapped in later is also
    // empty, so the toast has to tell a keyring that cannot be read from a secret that is not
    // there.
    ASSERT_TRUE(ProviderConfigStore::save({ UploadProviderKind::custom,
        { { "endpoint", "https://u.example/x" }, { "headers", "Authorization: Bearer t" } } }));
    ProviderConfigStore::setDefaultUploadProviderKind(UploadProviderKind::custom);
    ASSERT_TRUE(ProviderConfigStore::save({ UploadProviderKind::s3,
        { { "accessKeyId", "k" }, { "secretAccessKey", "s" }, { "bucket", "b" }, { "region", "r" } } }));
    ProviderConfigStore::setDefaultUploadProviderKind(UploadProviderKind::s3);
    auto locked = std::make_unique<InMemoryKeychain>();
    locked->setLocked(true);
    Keychain::setShared(std::move(locked));
    // The default is chosen from the settings alone; the locked keyring shows
    // when the upload reads the s3 secret.
    EXPECT_EQ(ProviderConfigStore::defaultUploadProviderKind(), UploadProviderKind::s3);
    manager_->upload(image());
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_EQ(toasts_[0].message, Localizer::string(QStringLiteral("uploadKeychainUnavailable")));
    EXPECT_TRUE(history_.empty());

    // An optional secret (custom headers) that cannot be read is not left off either.
    toasts_.clear();
    ProviderConfigStore::setDefaultUploadProviderKind(UploadProviderKind::custom);
    manager_->upload(image());
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_EQ(toasts_[0].message, Localizer::string(QStringLiteral("uploadKeychainUnavailable")));
}

// The chosen provider's secret was removed from the keyring behind the
// program's back: the upload finds out off the main thread and goes to the
// next usable provider instead of failing on a missing field.
TEST_F(UploadManagerTest, ADefaultWhoseSecretIsGoneGivesWayToTheNextProvider)
{
    auto owned = std::make_unique<TestSupport::ThreadWatchingKeychain>(std::make_unique<InMemoryKeychain>());
    // Taken before ownership moves to the shared keychain; it stays valid while that keychain is
    // installed.
    TestSupport::ThreadWatchingKeychain& keychain = *owned;
    Keychain::setShared(std::move(owned));
    UploadTestServer server({}, linkAnswer);
    useCustomProvider(server.port());
    ASSERT_TRUE(ProviderConfigStore::save({ UploadProviderKind::tencent,
        { { "secretId", "id" }, { "secretKey", "gone" }, { "bucket", "b" }, { "region", "r" } } }));
    ProviderConfigStore::setDefaultUploadProviderKind(UploadProviderKind::tencent);
    // Only the secret goes. The saved settings and the choice of default still name this provider.
    ASSERT_TRUE(keychain.remove(ProviderConfigStore::keychainAccount(UploadProviderKind::tencent, "secretKey")));
    // The set-up used the keychain on this thread, so the count restarts here. It is checked last,
    // so it covers the upload and the two queries after it.
    keychain.onMainThread = 0;

    manager_->upload(image());
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_EQ(toasts_[0].message, Localizer::string(QStringLiteral("uploadCopied")));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(pasteboard_.string(), QStringLiteral("https://i.example/shot%201.png"));
    EXPECT_FALSE(ProviderConfigStore::isUsable(UploadProviderKind::tencent));
    EXPECT_EQ(ProviderConfigStore::defaultUploadProviderKind(), UploadProviderKind::custom);
    EXPECT_EQ(keychain.onMainThread, 0);
}

// Text and bar are both clamped to 0 to 1, but only the text loses its fraction: 0.999 shows 99%
// while the bar keeps 0.999, and 1.7 gives 100% and 1.0.
TEST(UploadProgressWindow, PercentTruncatesAndClamps)
{
    UploadProgressWindow chip(QStringLiteral("Amazon S3"));
    EXPECT_EQ(chip.size(), QSize(240, 56));
    EXPECT_TRUE(chip.title().endsWith(QStringLiteral(" \u00B7 Amazon S3")));
    EXPECT_EQ(chip.percentText(), QStringLiteral("0%"));
    const std::vector<std::tuple<double, QString, double>> cases {
        { 1.7, "100%", 1.0 },
        { -0.2, "0%", 0.0 },
        { 0.999, "99%", 0.999 },
        { 0.5, "50%", 0.5 },
    };
    for (const auto& [value, text, bar] : cases) {
        chip.setProgress(value);
        EXPECT_EQ(chip.percentText(), text) << value;
        EXPECT_DOUBLE_EQ(chip.barProgress(), bar);
    }
}
