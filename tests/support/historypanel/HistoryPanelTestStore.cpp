/*
 * Builds a history in a temporary folder and connects a real store and preview loader to fakes for
 * what surrounds them. Entry files are written first, because store() creates the manager on first
 * use and services() calls store(). File dates count back from one fixed moment, which is also the
 * store's current time, so ages are the same in each run.
 */
#include "support/historypanel/HistoryPanelTestStore.h"

#include "History/Store/HistoryFileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

namespace {

// 2024-03-01 12:00:00 UTC.
HistoryDate baseDate()
{
    return HistoryDate(std::chrono::seconds(1709294400));
}

} // namespace

HistoryPanelTestStore::HistoryPanelTestStore()
{
    historyDir = root_.path() + "/History";
    QDir().mkpath(historyDir);
    settings->cacheLimit = 200;
    settings->textLimit = 500;
    settings->recordingFolder = root_.path() + "/record";
    settings->defaultRecordingFolder = settings->recordingFolder;
    QDir().mkpath(settings->recordingFolder);
    trash = std::make_unique<FreedesktopTrash>(root_.path() + "/data/Trash");
    // The first function counts a decode before doing the real load, so failed and cancelled loads
    // count too. The second returns an empty preview whatever the path.
    previews = std::make_unique<HistoryImagePreviewLoader>(
        [this](const QString& path, int pixelSize, const HistoryImagePreview::CancelCheck& cancelled) {
            ++imageDecodes;
            return HistoryImagePreview::load(path, pixelSize, cancelled);
        },
        [](const QString&, int, const HistoryImagePreview::CancelCheck&) { return HistoryImagePreview {}; });
}

HistoryPanelTestStore::~HistoryPanelTestStore()
{
    // The order matters: background work ends first, then the events it posted are delivered, and
    // only then are the objects destroyed. The decode function uses this object, so it must not
    // run any later.
    if (store_) {
        store_->waitUntilIdle();
    }
    previews->waitUntilIdle();
    QCoreApplication::processEvents();
    store_.reset();
    previews.reset();
}

QString HistoryPanelTestStore::addFile(const QString& name, const QByteArray& bytes, int ageS)
{
    const QString path = historyDir + "/" + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    file.close();
    // Set after closing, because writing would renew the date. An age of 60 gives 11:59:00.
    HistoryFileSystem::setModificationDate(path, baseDate() - std::chrono::seconds(ageS));
    return path;
}

QString HistoryPanelTestStore::addRecording(const QString& name, int ageS)
{
    const QString path = settings->recordingFolder + "/" + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Placeholder bytes: enough for tests that look at the file's name, folder and date, not at
    // its content.
    file.write("not a real recording");
    file.close();
    HistoryFileSystem::setModificationDate(path, baseDate() - std::chrono::seconds(ageS));
    return path;
}

QString HistoryPanelTestStore::addImage(const QString& name, QSize size, int ageS, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = historyDir + "/" + name;
    // The format is given outright, so the file is a PNG whatever extension the name has.
    image.save(path, "PNG");
    HistoryFileSystem::setModificationDate(path, baseDate() - std::chrono::seconds(ageS));
    return path;
}

QString HistoryPanelTestStore::addColor(const QString& hex, int ageS)
{
    // Drops the leading character from the name but not from the content: "#FF8800" is stored in
    // color-FF8800.color. Adding the same colour again overwrites its file.
    return addFile(QStringLiteral("color-%1.color").arg(hex.mid(1)), hex.toUtf8(), ageS);
}

QString HistoryPanelTestStore::addText(const QString& text, int ageS)
{
    // The name comes from the age alone, so a second text of the same age replaces the first.
    return addFile(QStringLiteral("text-%1.txt").arg(ageS), text.toUtf8(), ageS);
}

void HistoryPanelTestStore::markFavorite(const QString& path)
{
    // Written to the same `attributes` that the store and the panel's services use, so they all
    // see the mark.
    HistoryManager::setFavorite(true, QUrl::fromLocalFile(path), attributes);
}

HistoryManager& HistoryPanelTestStore::store()
{
    if (!store_) {
        HistoryManager::Environment environment;
        environment.directoryPath = historyDir;
        environment.settings = settings;
        environment.attributes = &attributes;
        environment.center = &center;
        environment.trash = trash.get();
        environment.clock = [] { return baseDate(); };
        store_ = std::make_unique<HistoryManager>(std::move(environment));
        // Lets work begun by the new manager finish, so the caller gets it idle.
        settle();
    }
    return *store_;
}

void HistoryPanelTestStore::settle()
{
    if (store_) {
        store_->waitUntilIdle();
    }
    QCoreApplication::processEvents();
    // The second pass handles events that the first one's handlers may have posted.
    QCoreApplication::processEvents();
}

HistoryPanelServices HistoryPanelTestStore::services()
{
    // The pointers and lambdas refer to this object's members, so a panel using them has to be
    // gone before it is.
    HistoryPanelServices services;
    services.store = &store();
    services.previews = previews.get();
    services.clock = &clock;
    services.pointer = &pointer;
    services.previewHotkey = &hotkey;
    services.center = &center;
    services.pasteboard = &pasteboard;
    services.isFavorite = [this](const QUrl& url) { return HistoryManager::isFavorite(url, attributes); };
    services.setFavorite
        = [this](bool favorite, const QUrl& url) { return HistoryManager::setFavorite(favorite, url, attributes); };
    return services;
}
