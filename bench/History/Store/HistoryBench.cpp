// The history store on a real file system: listing, adding clipboard texts
// with de-duplication, and the favourites filter.

#include "History/Store/HistoryFileSystem.h"
#include "History/Store/HistoryManager.h"
#include "History/Store/HistoryRetentionPolicy.h"
#include "History/Store/HistorySettings.h"
#include "Platform/NotificationCenter.h"
#include "Platform/XattrExtendedAttributes.h"
#include "Utilities/NotificationNames.h"
#include "support/history/FakeHistorySettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// A scratch folder beside the benchmark binary (never a tmpfs).
std::unique_ptr<QTemporaryDir> scratch()
{
    // QTemporaryDir replaces the XXXXXX with random characters and deletes the folder when the
    // object goes. The path comes from applicationDirPath(), which needs the QCoreApplication that
    // main creates before any benchmark runs.
    auto dir = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath() + "/history-bench-XXXXXX");
    // Favourites are stored as extended attributes, so a file system without them would make the
    // figures meaningless. The run ends here instead.
    if (!XattrExtendedAttributes::isSupported(dir->path())) {
        std::fprintf(stderr, "%s keeps no user extended attributes\n", qPrintable(dir->path()));
        std::abort();
    }
    return dir;
}

// Writes one entry and backdates it. The file is closed before its date is set, because the
// buffered bytes reach the disk on close and that write would move the date back to now.
void writeFile(const QString& path, const QByteArray& bytes, int secondsAgo)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    HistoryFileSystem::setModificationDate(path, HistoryClock::now() - std::chrono::seconds(secondsAgo));
}

// 5,000 entries of every kind; every tenth is a favourite.
void fillHistory(const QString& history, XattrExtendedAttributes& attributes)
{
    // Creates the history folder itself, since the scratch folder starts out empty.
    QDir().mkpath(history);
    // Picked by i % 10, so 5,000 entries give 1,500 png, 1,500 txt, 1,000 color, 500 fileref and
    // 500 gif files.
    const char* extensions[] = { "png", "png", "color", "txt", "txt", "fileref", "gif", "png", "txt", "color" };
    for (int i = 0; i < 5000; ++i) {
        const QString ext = extensions[i % 10];
        // The number is padded to six digits: entry 42 has 42 % 10 = 2 and becomes /000042.color.
        const QString path = history + QString("/%1.%2").arg(i, 6, 10, QChar('0')).arg(ext);
        // The png and gif entries keep this single byte, so they are no real pictures.
        QByteArray bytes = "x";
        if (ext == "color") {
            bytes = "#A1B2C3";
        } else if (ext == "txt") {
            bytes = QByteArray("clipboard text number ") + QByteArray::number(i);
        } else if (ext == "fileref") {
            bytes = R"([{"path":"/home/u/a.pdf","name":"a.pdf","isDirectory":false}])";
        }
        // Entry i is dated i seconds back, which makes entry 0 the newest and gives the entries
        // different ages.
        writeFile(path, bytes, i);
        // Multiples of ten have the extension at index 0, so the 500 favourites are all png files.
        if (i % 10 == 0) {
            attributes.setValue(path, HistoryManager::favoriteAttribute, "1");
        }
    }
}

// A history manager with what it depends on, in a scratch folder of its own. The manager holds raw
// pointers to attributes and center, so it is declared last: members are destroyed in reverse
// order, and it goes before them and before the folder is deleted.
struct Store {
    std::unique_ptr<QTemporaryDir> dir = scratch();
    // Both limits lie far above the 5,000 entries of the listing benchmarks. The adding benchmark
    // lowers textLimit before it calls open().
    std::shared_ptr<FakeHistorySettings> settings = [] {
        auto made = std::make_shared<FakeHistorySettings>();
        made->cacheLimit = 100000;
        made->textLimit = 100000;
        return made;
    }();
    XattrExtendedAttributes attributes;
    NotificationCenter center;
    std::unique_ptr<HistoryManager> manager;

    QString history() const { return dir->path() + "/History"; }

    // Kept apart from construction so that a benchmark can first fill the folder and change the
    // settings.
    void open()
    {
        settings->recordingFolder = dir->path() + "/record";
        settings->defaultRecordingFolder = settings->recordingFolder;
        HistoryManager::Environment environment;
        environment.directoryPath = history();
        environment.settings = settings;
        environment.attributes = &attributes;
        environment.center = &center;
        manager = std::make_unique<HistoryManager>(std::move(environment));
        // Lets the work started by the constructor finish, so that it does not run on into the
        // timed part.
        manager->waitUntilIdle();
    }

    // Publishes a change, so that the next listing scans the disk.
    void invalidate()
    {
        center.post(QString(NotificationNames::recordingSaveDirectoryDidChange));
        // The order matters: first the manager's pending work ends, then the event loop delivers
        // what was queued for this thread, all before the caller starts its clock again.
        manager->waitUntilIdle();
        QCoreApplication::processEvents();
    }
};

void BM_ListFiveThousandEntries(benchmark::State& state)
{
    Store store;
    fillHistory(store.history(), store.attributes);
    store.open();
    size_t count = 0;
    for (auto _ : state) {
        // The invalidation is needed before each listing but is not part of its cost, so the clock
        // stands still for it.
        state.PauseTiming();
        store.invalidate();
        state.ResumeTiming();
        count = store.manager->entries().size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["entries"] = double(count);
}
BENCHMARK(BM_ListFiveThousandEntries)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FavoritesFilterFiveThousand(benchmark::State& state)
{
    Store store;
    fillHistory(store.history(), store.attributes);
    store.open();
    // Listed once, outside the timing, so the loop measures just the favourite test on each entry.
    const auto entries = store.manager->entries(); // the panel filters a listed array
    size_t favorites = 0;
    for (auto _ : state) {
        // Starts again from zero in each pass. Otherwise the counter would add up all 20 passes,
        // 10,000 instead of 500.
        favorites = 0;
        for (const HistoryEntry& entry : entries) {
            favorites += HistoryManager::isFavorite(entry.fileURL, store.attributes) ? 1 : 0;
        }
        benchmark::DoNotOptimize(favorites);
    }
    state.counters["favorites"] = double(favorites);
    state.counters["entries"] = double(entries.size());
}
BENCHMARK(BM_FavoritesFilterFiveThousand)->Unit(benchmark::kMillisecond)->Iterations(20);

// 500 stored texts, then 500 more added one by one; each addition prunes.
void BM_AddFiveHundredTextsToFiveHundred(benchmark::State& state)
{
    qint64 reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a new store and folder, because the additions leave the folder
        // changed and the next round must again start from 500 old texts.
        Store store;
        store.settings->textLimit = 500; // the largest limit the settings allow
        QDir().mkpath(store.history());
        for (int i = 0; i < 500; ++i) {
            // The ages run from 1,000 to 1,499 seconds, so the stored texts are clearly older than
            // those added below.
            writeFile(store.history() + QString("/old%1.txt").arg(i, 4, 10, QChar('0')),
                QByteArray("stored text ") + QByteArray::number(i) + QByteArray(200, 'x'), 1000 + i);
        }
        store.open();
        // Taken after open(), so that reads made while the store starts up are left out of the
        // difference.
        const qint64 before = store.manager->textDigests().fileReads();
        state.ResumeTiming();
        for (int i = 0; i < 500; ++i) {
            // The number makes each text different from the others, so none is dropped as a
            // duplicate.
            store.manager->addText(QString("new clipboard text %1 ").arg(i) + QString(200, QChar('y')));
        }
        // Still inside the timing: work the additions left running in the background belongs to
        // their cost.
        store.manager->waitUntilIdle();
        state.PauseTiming();
        // Overwritten in each iteration, so the counter reports the last one, not a sum.
        reads = store.manager->textDigests().fileReads() - before;
        store.manager.reset();
        state.ResumeTiming();
    }
    state.counters["fileReadsDuringAdds"] = double(reads);
}
BENCHMARK(BM_AddFiveHundredTextsToFiveHundred)->Unit(benchmark::kMillisecond)->Iterations(3);

// For comparison: one text prune of 1,000 texts that reads every text.
void BM_TextPruneReadingEveryText(benchmark::State& state)
{
    // The store is never opened here. It just lends its folder and its attributes to the direct
    // call of pruneText.
    Store store;
    QDir().mkpath(store.history());
    for (int i = 0; i < 1000; ++i) {
        writeFile(store.history() + QString("/t%1.txt").arg(i, 4, 10, QChar('0')),
            QByteArray("text ") + QByteArray::number(i) + QByteArray(200, 'x'), i);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            HistoryRetentionPolicy::pruneText(store.history(), 1000, 1048576, 20971520, store.attributes));
    }
}
BENCHMARK(BM_TextPruneReadingEveryText)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same prune with the digests of the previous prune.
void BM_TextPruneWithDigests(benchmark::State& state)
{
    Store store;
    QDir().mkpath(store.history());
    for (int i = 0; i < 1000; ++i) {
        writeFile(store.history() + QString("/t%1.txt").arg(i, 4, 10, QChar('0')),
            QByteArray("text ") + QByteArray::number(i) + QByteArray(200, 'x'), i);
    }
    HistoryTextDigestCache digests;
    // An untimed first prune fills the cache, so the timed ones start with the digests of these
    // same files. The folder matches that of the benchmark above, which keeps the two figures
    // comparable.
    HistoryRetentionPolicy::pruneText(store.history(), 1000, 1048576, 20971520, store.attributes, &digests);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            HistoryRetentionPolicy::pruneText(store.history(), 1000, 1048576, 20971520, store.attributes, &digests));
    }
}
BENCHMARK(BM_TextPruneWithDigests)->Unit(benchmark::kMillisecond)->Iterations(20);

// A copied list of 500,000 file names handed to the store, as the clipboard
// history does: the time the caller (the interface thread) is held, and the
// time until the entry is written.
void BM_AddFileReferencesOfFiveHundredThousandNames(benchmark::State& state)
{
    Store store;
    store.settings->textEnabled = true;
    store.open();
    QList<QUrl> names;
    for (int i = 0; i < 500000; ++i) {
        // These files are never created; the list consists of names alone and is built before the
        // timing starts.
        names << QUrl::fromLocalFile(store.dir->path() + QString("/photos/IMG_%1.jpg").arg(i));
    }
    double writtenMs = 0;
    for (auto _ : state) {
        // The one timed call. What it leaves for the background is waited for with the clock
        // stopped.
        store.manager->addFileReferences(names);
        state.PauseTiming();
        QElapsedTimer written;
        // Started once the call has returned, so written_after_ms leaves out the time the caller
        // was held.
        written.start();
        store.manager->waitUntilIdle();
        // Keeps the slowest of the three iterations.
        writtenMs = std::max(writtenMs, double(written.elapsed()));
        state.ResumeTiming();
    }
    state.counters["written_after_ms"] = writtenMs;
}
BENCHMARK(BM_AddFileReferencesOfFiveHundredThousandNames)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the benchmarks run: scratch() asks it for the binary's folder and
    // invalidate() has it process events.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
