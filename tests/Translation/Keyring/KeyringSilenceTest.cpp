/*
 * Checks when recognition and translation requests reach the system keyring, and what they report
 * when it cannot answer. The shared Keychain is swapped for one that blocks, one that can be
 * locked, or the libsecret client facing a mute service, and the one under test is wrapped in a
 * ThreadWatchingKeychain that counts the calls. The keychain, the recogniser and the settings are
 * shared by the whole process, so a test installs its own before it acts and puts plain ones back
 * afterwards. Secrets have to be saved while the keychain still works; after that it is locked or
 * replaced, the request runs, and its error and call count are compared.
 */
#include "Platform/BackgroundTask.h"
#include "Platform/Fakes/InMemoryKeychain.h"
#include "Platform/Linux/LibsecretKeychain.h"
#include "Platform/TextRecognizer.h"
#include "Translation/OCRConfigStore.h"
#include "Translation/OCRProviderError.h"
#include "Translation/OCRService.h"
#include "Translation/Panel/OCRTranslatePanelServices.h"
#include "Translation/TranslationConfigStore.h"
#include "Translation/TranslationServiceError.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"
#include "support/ThreadWatchingKeychain.h"
#include "support/dbus/SilentSecretService.h"
#include "support/http/LocalHttpServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// A keyring that takes every call and answers none until the test lets it go.
class BlockingKeychain final : public Keychain {
public:
    // Parks the caller until release(), then reports an error with an empty value, so a caller
    // that came here by mistake ends in a failure and not with a made-up secret.
    ReadResult read(const QString&) override
    {
        block();
        return { ReadResult::Status::error, {} };
    }
    bool write(const QString&, const QString&) override
    {
        block();
        return false;
    }
    bool remove(const QString&) override
    {
        block();
        return false;
    }
    // Opens the gate for good, as nothing sets released_ back: waiting callers return and later
    // ones pass straight through. The flag changes under the mutex, so a caller cannot miss the
    // wake-up between testing the flag and going to sleep.
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    void block()
    {
        std::unique_lock lock(mutex_);
        // The condition is tested before the first sleep and after every wake-up, so a call made
        // after release() returns at once and a spurious wake-up lets nobody through.
        changed_.wait(lock, [this] { return released_; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

// Finds one line at once, so that no engine is loaded.
class OneLineRecognizer final : public TextRecognizer {
public:
    QList<Line> recognize(const QImage&, const CancellationToken&) override
    {
        // The box is in fractions of the page. The line carries five copies of it, one for each
        // letter of "Hello", because unitBoxes runs parallel to the text.
        const QRectF box(0.1, 0.4, 0.5, 0.2);
        return { Line { QStringLiteral("Hello"), box, QList<QRectF>(5, box) } };
    }
};

// The content does not matter, since OneLineRecognizer ignores the image, but it must not be null:
// recognition answers a null image with an image error.
QImage page()
{
    QImage image(200, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The keychains of this file and the recogniser, restored afterwards.
class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override { TextRecognizer::setShared(std::make_unique<OneLineRecognizer>()); }
    void TearDown() override
    {
        TextRecognizer::setShared(nullptr);
        // A fresh keychain replaces the test's own, so that a later test does not meet one that is
        // still locked or still being counted.
        Keychain::setShared(std::make_unique<InMemoryKeychain>());
    }

    // Watches the calls that reach the keychain from here on.
    TestSupport::ThreadWatchingKeychain& watch(std::unique_ptr<Keychain> keychain)
    {
        // Ownership moves into Keychain::setShared, so the reference is taken before the move. Do
        // not use it after the next setShared, which may drop the object.
        auto owned = std::make_unique<TestSupport::ThreadWatchingKeychain>(std::move(keychain));
        TestSupport::ThreadWatchingKeychain& watching = *owned;
        Keychain::setShared(std::move(owned));
        return watching;
    }

    // Adds up both counters, so that an expected zero also rules out calls from worker threads
    // such as that of a BackgroundTask.
    static int calls(const TestSupport::ThreadWatchingKeychain& keychain)
    {
        return keychain.onMainThread + keychain.elsewhere;
    }

    TestSupport::ScopedDefaults defaults;
};

// Unpacks a stored exception by throwing it again and catching it by type. No error and an error
// of another type both give nullopt, so a request that is expected to fail is compared with a
// named case, which neither of them can equal.
std::optional<OCRProviderError::Case> ocrFailure(std::exception_ptr error)
{
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const OCRProviderError& e) {
        return e.errorCase();
    } catch (...) {
        return std::nullopt;
    }
}

// Works as ocrFailure does, for the error type of the translation side.
std::optional<TranslationServiceError::Case> translationFailure(std::exception_ptr error)
{
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const TranslationServiceError& e) {
        return e.errorCase();
    } catch (...) {
        return std::nullopt;
    }
}

// Reads a stream of the panel to its end: its text, or its error.
std::exception_ptr drain(TranslationStream& stream, QString& text)
{
    // Text that arrived before an error stays in the caller's string, so both can be checked.
    // Chunks are appended and the string is not emptied first, so a caller that uses it again has
    // to clear it.
    try {
        while (const auto chunk = stream.next()) {
            text += *chunk;
        }
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

// Local recognition needs no key: with a keyring that never answers, every
// caller of it (the panel, the history preview, the overlay's copy) gets its
// text without asking it.
TEST_F(KeyringTest, LocalRecognitionNeverAsksTheKeyring)
{
    auto blocking = std::make_unique<BlockingKeychain>();
    BlockingKeychain& keyring = *blocking;
    TestSupport::ThreadWatchingKeychain& keychain = watch(std::move(blocking));
    Defaults::setOcrProviderKind(OCRProviderKind::apple);

    const OCRTranslatePanelServices panel = OCRTranslatePanelServices::live();
    // The recognition runs on a worker, because a call stuck in the blocking keyring on this
    // thread would leave nobody to call release().
    auto recognition = BackgroundTask<OCRResult>::start(
        [panel](const CancellationToken& token) { return panel.recognize(page(), token); });
    // The outcome is kept and not asserted yet: a failed ASSERT leaves the test at once, and the
    // worker would then stay blocked. release() comes first, the check after it.
    const bool answered = TestSupport::waitUntil([&] { return recognition.isFinished(); }, 20000);
    keyring.release();
    ASSERT_TRUE(answered) << "the recognition waited for the keyring";
    EXPECT_EQ(recognition.value().text, QStringLiteral("Hello"));
    EXPECT_EQ(calls(keychain), 0);
}

// What a request of each provider reads from a keyring that fails at once
// (a locked one): the secrets that were stored and nothing else; a stored
// secret that cannot be read stops the request instead of leaving it out.
TEST_F(KeyringTest, ARequestReadsOnlyStoredSecretsAndNeverGoesWithoutOne)
{
    InMemoryKeychain* memory = nullptr;
    // The order matters: the secrets are saved while the keychain is open, then it is locked, and
    // the counters go back to zero so that the writes made by saving are not counted. The returned
    // pointer belongs to the shared keychain and serves until the next row installs another.
    const auto lockedWith = [&](const std::function<void()> save) {
        auto keychain = std::make_unique<InMemoryKeychain>();
        memory = keychain.get();
        TestSupport::ThreadWatchingKeychain& watching = watch(std::move(keychain));
        save();
        memory->setLocked(true);
        watching.onMainThread = 0;
        watching.elsewhere = 0;
        return &watching;
    };
    const OCRProviderConfig ollama { {}, {}, QStringLiteral("http://127.0.0.1:9/api/chat"), QStringLiteral("m"), {} };
    OCRProviderConfig ollamaWithKey = ollama;
    ollamaWithKey.apiKey = QStringLiteral("sk-ollama");
    OCRProviderConfig baidu;
    baidu.apiKey = QStringLiteral("ak");
    baidu.secretKey = QStringLiteral("sk");
    // In each row, save fills the settings and the keychain, and reads is the exact number of
    // keychain calls expected once it is locked. Baidu stores two secrets, "ak" and "sk", yet
    // expects 1, because the first failed read ends the load. Settings written straight to the
    // database carry no mark of what the keychain holds: without a key in them the load asks once
    // and fails, with a key in them it asks once and goes on.
    const struct {
        const char* name;
        OCRProviderKind kind;
        std::function<void()> save;
        bool fails;
        int reads;
    } rows[] = {
        { "a provider never set up", OCRProviderKind::google, [] {}, false, 0 },
        { "ollama without a key", OCRProviderKind::ollama,
            [&] { ASSERT_TRUE(OCRConfigStore::save(ollama, OCRProviderKind::ollama)); }, false, 0 },
        { "ollama with a key", OCRProviderKind::ollama,
            [&] { ASSERT_TRUE(OCRConfigStore::save(ollamaWithKey, OCRProviderKind::ollama)); }, true, 1 },
        { "baidu, stopping at the first secret", OCRProviderKind::baidu,
            [&] { ASSERT_TRUE(OCRConfigStore::save(baidu, OCRProviderKind::baidu)); }, true, 1 },
        { "settings saved before the keychain marks", OCRProviderKind::ollama,
            [&] { defaults.db().setData(QStringLiteral("ocr.ollama.config"), ollama.encoded()); }, true, 1 },
        { "a key an earlier version left in the settings", OCRProviderKind::ollama,
            [&] { defaults.db().setData(QStringLiteral("ocr.ollama.config"), ollamaWithKey.encoded()); }, false, 1 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the previous row saved; three of the rows after the second use ollama again
        // and would otherwise start from its settings.
        for (const QString& key : defaults.db().keys()) {
            defaults.db().remove(key);
        }
        TestSupport::ThreadWatchingKeychain* keychain = lockedWith(row.save);
        std::exception_ptr failure;
        try {
            // The loaded configuration is dropped, as this test compares just the error and the
            // number of calls.
            OCRConfigStore::loadForRecognition(row.kind);
        } catch (...) {
            failure = std::current_exception();
        }
        EXPECT_EQ(ocrFailure(failure), row.fails ? std::optional(OCRProviderError::Case::keychain) : std::nullopt);
        EXPECT_EQ(calls(*keychain), row.reads);
    }
    EXPECT_EQ(OCRProviderError::keychain().errorDescription(), Localizer::string("ocrKeychainUnavailable"));
    EXPECT_TRUE(Localizer::string("ocrKeychainUnavailable").contains(QStringLiteral("keyring")));

    const struct {
        const char* name;
        TranslationProviderKind kind;
        TranslationConfig config;
        bool fails;
        int reads;
    } translations[] = {
        { "a stored key", TranslationProviderKind::openai, { QStringLiteral("sk"), {}, {} }, true, 1 },
        { "no key", TranslationProviderKind::deeplx, { {}, {}, QStringLiteral("https://x.example.com/t") }, false, 0 },
    };
    // The settings are not cleared between these rows, which works because the two use different
    // providers.
    for (const auto& row : translations) {
        SCOPED_TRACE(row.name);
        TestSupport::ThreadWatchingKeychain* keychain
            = lockedWith([&] { ASSERT_TRUE(TranslationConfigStore::save(row.config, row.kind)); });
        std::exception_ptr failure;
        try {
            TranslationConfigStore::loadForRequest(row.kind);
        } catch (...) {
            failure = std::current_exception();
        }
        EXPECT_EQ(translationFailure(failure),
            row.fails ? std::optional(TranslationServiceError::Case::keychainUnavailable) : std::nullopt);
        EXPECT_EQ(calls(*keychain), row.reads);
    }
    EXPECT_TRUE(TranslationServiceError::keychainUnavailable().errorDescription().contains(QStringLiteral("keyring")));
}

// A Secret Service that takes every call and answers none: a request that
// needs a stored key fails after the keychain's time limit with the message
// that names the keyring, and sends nothing; local recognition and a
// provider without a key go on at once.
TEST(SilentSecretService, RequestsThatNeedAKeyFailAfterTheTimeLimitAndSendNothing)
{
    // Outside the silent service the test hands over to the rerun and returns, so everything below
    // runs just where insideSilentSecretService() holds.
    if (!TestSupport::insideSilentSecretService()) {
        TestSupport::rerunWithSilentSecretService();
        return;
    }
    TestSupport::ScopedDefaults defaults;
    TextRecognizer::setShared(std::make_unique<OneLineRecognizer>());
    // Both paths get a well-formed reply. A request that slipped out without its key would
    // therefore succeed and be seen, and not fail for some other reason.
    LocalHttpServer server([](const LocalHttpServer::Request& request) {
        return request.path == "/translate" ? LocalHttpServer::json(R"({"code":200,"data":"Hallo"})")
                                            : LocalHttpServer::json(R"({"choices":[{"message":{"content":"x"}}]})");
    });
    const QString endpoint = server.url(QStringLiteral("/v1/chat/completions")).toString();
    // The keys are saved through an in-memory keychain, since a silent service could not confirm a
    // write. The settings then record that keys exist, which is what makes the later requests ask
    // the keyring.
    Keychain::setShared(std::make_unique<InMemoryKeychain>());
    ASSERT_TRUE(OCRConfigStore::save(
        { QStringLiteral("sk-ocr"), {}, endpoint, QStringLiteral("m"), {} }, OCRProviderKind::openAICompatible));
    ASSERT_TRUE(TranslationConfigStore::save(
        { QStringLiteral("sk-tr"), QStringLiteral("m"), endpoint }, TranslationProviderKind::custom));
    ASSERT_TRUE(TranslationConfigStore::save(
        { {}, {}, server.url(QStringLiteral("/translate")).toString() }, TranslationProviderKind::deeplx));
    // From here on the libsecret client is in use, with the counters at zero because the saving
    // went through the other keychain.
    auto owned = std::make_unique<TestSupport::ThreadWatchingKeychain>(std::make_unique<LibsecretKeychain>());
    TestSupport::ThreadWatchingKeychain& keychain = *owned;
    Keychain::setShared(std::move(owned));
    const OCRTranslatePanelServices panel = OCRTranslatePanelServices::live();
    const qint64 limitMs = qint64(LibsecretKeychain::timeLimitS * 1000);

    Defaults::setOcrProviderKind(OCRProviderKind::apple);
    EXPECT_EQ(panel.recognize(page(), CancellationToken()).text, QStringLiteral("Hello"));
    EXPECT_EQ(keychain.onMainThread + keychain.elsewhere, 0);

    Defaults::setOcrProviderKind(OCRProviderKind::openAICompatible);
    QElapsedTimer clock;
    clock.start();
    std::exception_ptr failure;
    try {
        panel.recognize(page(), CancellationToken());
    } catch (...) {
        failure = std::current_exception();
    }
    // The lower bound shows that the call really waited for the keyring; 100 ms are allowed for
    // timers that fire a little early.
    EXPECT_GE(clock.elapsed(), limitMs - 100);
    EXPECT_EQ(ocrFailure(failure), OCRProviderError::Case::keychain);

    clock.restart();
    QString text;
    // The keychain error is expected while the stream is drained and not from this call, which
    // stands outside any try block.
    const auto stream = panel.streamTranslation(
        QStringLiteral("Bonjour"), TranslationLanguage::english, TranslationProviderKind::custom, nullptr);
    failure = drain(*stream, text);
    EXPECT_GE(clock.elapsed(), limitMs - 100);
    EXPECT_EQ(translationFailure(failure), TranslationServiceError::Case::keychainUnavailable);
    // Covers both failed requests above, the recognition and the translation, since they share
    // this server.
    EXPECT_EQ(server.requests().size(), 0) << "a request went out without its key";

    // A provider without a key is not held up.
    const int asked = keychain.onMainThread + keychain.elsewhere;
    const auto keyless = panel.streamTranslation(
        QStringLiteral("Bonjour"), TranslationLanguage::german, TranslationProviderKind::deeplx, nullptr);
    text.clear();
    // drain() returns a null pointer when the stream ended without an error.
    EXPECT_FALSE(drain(*keyless, text));
    EXPECT_EQ(text, QStringLiteral("Hallo"));
    EXPECT_EQ(server.requests().size(), 1);
    // The count is compared with the one taken just before, because the two failed requests have
    // already raised it.
    EXPECT_EQ(keychain.onMainThread + keychain.elsewhere, asked);
    // This test has no fixture to tidy up after it, so it resets the shared objects itself.
    TextRecognizer::setShared(nullptr);
    Keychain::setShared(std::make_unique<InMemoryKeychain>());
}
