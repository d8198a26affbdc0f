/*
 * Gives each test its own folder, settings, trash and notification center, and builds the store on
 * request. A test usually writes files, calls makeStore(), acts on the store, then calls settle()
 * before it looks at files or at the update count. The store works with objects the fixture owns,
 * so it is torn down before them.
 */
#pragma once

#include "History/Store/HistoryManager.h"
#include "History/Store/HistorySettings.h"
#include "Platform/FreedesktopTrash.h"
#include "Platform/NotificationCenter.h"
#include "Platform/XattrExtendedAttributes.h"
#include "Utilities/NotificationNames.h"
#include "support/ByteNamedFiles.h"
#include "support/history/FakeHistorySettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

// A store over a scratch folder on a real file system with user extended
// attributes (never a tmpfs), with its own settings, trash and notifications.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Beside the test binary, inside the build folder.
        root_ = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath() + "/history-test-XXXXXX");
        ASSERT_TRUE(root_->isValid());
        // A fatal failure here skips the test body, but TearDown() still runs, which is why it
        // checks store and root_ for null.
        ASSERT_TRUE(XattrExtendedAttributes::isSupported(root_->path()))
            << "The file system under " << root_->path().toStdString()
            << " does not keep user extended attributes; history tests need one that does.";
        historyDir = root_->path() + "/data/vistel/History";
        recordDir = root_->path() + "/Documents/record";
        QDir().mkpath(recordDir);
        settings = std::make_shared<FakeHistorySettings>();
        settings->recordingFolder = recordDir;
        settings->defaultRecordingFolder = recordDir;
        trash = std::make_unique<FreedesktopTrash>(root_->path() + "/data/Trash");
        updates = 0;
        token_ = center.addObserver(QString(NotificationNames::historyDidUpdate), [this] { ++updates; });
    }

    void TearDown() override
    {
        if (store) {
            // Pending work is finished first, then the store goes, and only then are its posted
            // events delivered and the folder removed, so nothing writes into a folder that is
            // being deleted.
            store->waitUntilIdle();
            store.reset();
        }
        QCoreApplication::processEvents();
        // QTemporaryDir cannot remove names that are no UTF-8, which some tests write.
        if (root_) {
            ByteNamedFiles::RemovedAtEnd removed(root_->path());
        }
    }

    HistoryManager& makeStore()
    {
        HistoryManager::Environment environment;
        environment.directoryPath = historyDir;
        environment.settings = settings;
        // These are plain pointers to fixture members, which must outlive the store.
        environment.attributes = &attributes;
        environment.trash = trash.get();
        environment.center = &center;
        // Reads the member on each call, so a test can set or change the time after the store is
        // built.
        environment.clock = [this] { return clock ? *clock : HistoryClock::now(); };
        store = std::make_unique<HistoryManager>(std::move(environment));
        return *store;
    }

    // Waits for the queue and delivers what it posted to the main thread.
    void settle()
    {
        // Needs a store, so makeStore() must have run before.
        store->waitUntilIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes,
        std::optional<HistoryDate> date = std::nullopt);
    QStringList historyFiles() const;
    bool favorite(const QString& path) { return HistoryManager::isFavorite(QUrl::fromLocalFile(path), attributes); }
    void markFavorite(const QString& path)
    {
        // A fatal assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(HistoryManager::setFavorite(true, QUrl::fromLocalFile(path), attributes));
    }

    QString rootPath() const { return root_->path(); }

    QString historyDir;
    QString recordDir;
    std::shared_ptr<FakeHistorySettings> settings;
    XattrExtendedAttributes attributes;
    std::unique_ptr<FreedesktopTrash> trash;
    NotificationCenter center;
    std::atomic<int> updates { 0 };
    // Empty means the real clock.
    std::optional<HistoryDate> clock;
    // Declared after the settings, attributes, trash and center it uses, so it is also destroyed
    // before them.
    std::unique_ptr<HistoryManager> store;

private:
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<NotificationCenter::ObserverToken> token_;
};

HistoryDate dateAt(int secondsFromBase);
