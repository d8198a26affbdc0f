#include "Upload/Window/UploadManager.h"

#include "Platform/Fakes/FakePasteboard.h"
#include "Platform/Fakes/InMemoryKeychain.h"
#include "Platform/Linux/LibsecretKeychain.h"
#include "Upload/ProviderConfigStore.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"
#include "support/ThreadWatchingKeychain.h"
#include "support/dbus/SilentSecretService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

ProviderConfig s3Config()
{
    return { UploadProviderKind::s3,
        { { "accessKeyId", "AKIAEXAMPLE7" }, { "secretAccessKey", "s3cr3t-value" }, { "bucket", "shots" },
            { "region", "eu-west-1" } } };
}

PointImage image()
{
    QImage pixels(20, 10, QImage::Format_ARGB32);
    pixels.fill(Qt::darkCyan);
    return PointImage::fromPixels(pixels);
}

UploadEnvironment recordingEnvironment(FakePasteboard& pasteboard, std::vector<QString>& toasts)
{
    UploadEnvironment environment;
    environment.addToHistory = [](const PointImage&, const std::optional<QUrl>&) {};
    environment.pasteboard = &pasteboard;
    environment.showToast = [&toasts](const QString& message, QScreen*, double) { toasts.push_back(message); };
    environment.dismissToast = [] {};
    return environment;
}

} // namespace

// What the editor asks when it opens (is there a default provider?) and the
// upload itself never wait for the keyring on the main thread.
TEST(KeychainOffTheMainThread, TheEditorsQuestionAndTheUploadLeaveTheKeychainToAWorker)
{
    TestSupport::ScopedDefaults defaults;
    auto owned = std::make_unique<TestSupport::ThreadWatchingKeychain>(std::make_unique<InMemoryKeychain>());
    TestSupport::ThreadWatchingKeychain& keychain = *owned;
    Keychain::setShared(std::move(owned));
    // A custom endpoint that refuses at once, with a secret header.
    ASSERT_TRUE(ProviderConfigStore::save({ UploadProviderKind::custom,
        { { "endpoint", "http://127.0.0.1:9/up" }, { "headers", "X-Api-Key: k-7f3a9c" } } }));
    ProviderConfigStore::setDefaultUploadProviderKind(UploadProviderKind::custom);
    // Saving is the settings' business; counted from here on.
    keychain.onMainThread = 0;
    keychain.elsewhere = 0;

    EXPECT_EQ(ProviderConfigStore::defaultUploadProviderKind(), UploadProviderKind::custom);
    EXPECT_TRUE(ProviderConfigStore::isUsable(UploadProviderKind::custom));
    FakePasteboard pasteboard;
    std::vector<QString> toasts;
    UploadManager manager(recordingEnvironment(pasteboard, toasts));
    manager.upload(image());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !manager.isInFlight(); }, 20000));
    EXPECT_GT(keychain.elsewhere, 0);
    EXPECT_EQ(keychain.onMainThread, 0);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(toasts[0].startsWith(Localizer::string(QStringLiteral("uploadFailedPrefix"))))
        << toasts[0].toStdString();
    Keychain::setShared(std::make_unique<InMemoryKeychain>());
}

// A Secret Service that takes the calls and never answers: nothing but the
// upload waits, and the upload fails after the keychain's time limit with a
// message that names the keyring.
TEST(SilentSecretService, OnlyTheUploadWaitsAndItFailsAfterTheTimeLimit)
{
    if (!TestSupport::insideSilentSecretService()) {
        TestSupport::rerunWithSilentSecretService();
        return;
    }
    TestSupport::ScopedDefaults defaults;
    Keychain::setShared(std::make_unique<InMemoryKeychain>());
    ASSERT_TRUE(ProviderConfigStore::save(s3Config()));
    ProviderConfigStore::setDefaultUploadProviderKind(UploadProviderKind::s3);
    Keychain::setShared(std::make_unique<LibsecretKeychain>());

    // Asking the silent keyring here would take its whole time limit; a
    // busy machine takes nowhere near that for reading the settings.
    const qint64 limitMs = qint64(LibsecretKeychain::timeLimitS * 1000);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ProviderConfigStore::defaultUploadProviderKind(), UploadProviderKind::s3);
    EXPECT_LT(clock.elapsed(), limitMs / 2);

    FakePasteboard pasteboard;
    std::vector<QString> toasts;
    UploadManager manager(recordingEnvironment(pasteboard, toasts));
    clock.restart();
    manager.upload(image());
    // Waiting here would have ended in the failure already.
    EXPECT_TRUE(manager.isInFlight());
    EXPECT_TRUE(toasts.empty());

    // The event loop keeps turning while the keyring is silent: a 50 ms tick
    // comes some 100 times before the failure, never once were the loop held.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !toasts.empty(); }, 60000));
    const qint64 failedAfter = clock.elapsed();
    EXPECT_EQ(toasts.front(), Localizer::string(QStringLiteral("uploadKeychainUnavailable")));
    EXPECT_GE(failedAfter, limitMs - 100);
    // The keyring's own limit, not the bus's 25 s default.
    EXPECT_LT(failedAfter, limitMs + 15000);
    EXPECT_GE(ticks, 10);
    EXPECT_FALSE(manager.isInFlight());
    Keychain::setShared(std::make_unique<InMemoryKeychain>());
}
