#include "App/PlatformServices.h"
#include "App/SharedHistoryStore.h"
#include "History/Store/HistoryManager.h"
#include "Platform/Fakes/FakeExtendedAttributes.h"
#include "Platform/Trash.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Holds the first file it is given until the shared store has gone, as a
// slow volume would, and records every file.
class SlowTrash final : public Trash {
public:
    bool moveToTrash(const QString& path) override
    {
        {
            std::lock_guard guard(mutex);
            moved.push_back(path);
        }
        if (!entered.exchange(true)) {
            firstEntered.set_value();
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (HistoryManager::hasShared() && std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return QFile::remove(path);
    }

    std::mutex mutex;
    std::vector<QString> moved;
    std::atomic<bool> entered { false };
    std::promise<void> firstEntered;
};

QString makeRecording(const QDir& folder, const QString& name)
{
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a recording");
    return file.fileName();
}

HistoryEntry entryFor(const QString& path)
{
    HistoryEntry entry;
    entry.fileURL = QUrl::fromLocalFile(path);
    return entry;
}

} // namespace

// Quitting while a removal runs and another waits: the store finishes the one
// in progress, drops the other and is gone before the trash it uses.
TEST(SharedHistoryStoreTest, GoingFinishesTheRemovalInProgressAndDropsTheRestBeforeTheTrashGoes)
{
    const TestSupport::ScopedDefaults defaults;
    QTemporaryDir recordings;
    ASSERT_TRUE(recordings.isValid());
    const QString first = makeRecording(QDir(recordings.path()), QStringLiteral("first.mp4"));
    const QString second = makeRecording(QDir(recordings.path()), QStringLiteral("second.mp4"));

    FakeExtendedAttributes attributes;
    PlatformServices services;
    services.attributes = &attributes;
    auto owned = std::make_unique<SlowTrash>();
    SlowTrash& trash = *owned;
    services.trash = std::move(owned);

    std::unique_ptr<HistoryManager> store = SharedHistoryStore::make(services);
    ASSERT_TRUE(HistoryManager::hasShared());
    EXPECT_EQ(&HistoryManager::shared(), store.get());
    EXPECT_TRUE(store->waitUntilIdle(std::chrono::seconds(30)));

    int completions = 0;
    store->remove({ entryFor(first) }, [&](int, int, int) { ++completions; });
    store->remove({ entryFor(second) }, [&](int, int, int) { ++completions; });
    ASSERT_EQ(trash.firstEntered.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The flush at quit gives up on the removal that does not end.
    EXPECT_FALSE(store->waitUntilIdle(std::chrono::milliseconds(50)));

    store.reset();
    EXPECT_FALSE(HistoryManager::hasShared());
    {
        std::lock_guard guard(trash.mutex);
        EXPECT_EQ(trash.moved, std::vector<QString> { first });
    }
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second)) << "the removal still waiting was dropped";

    // Nothing the store queued reaches the main thread later (nor the trash:
    // the sanitizer build would see it).
    services.trash.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 0);
}
