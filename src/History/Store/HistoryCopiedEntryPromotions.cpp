/*
 * Remembers when history files were last moved up by a copy, as a map in memory that is loaded
 * from a property list at construction. The mutex guards the map alone; the file is written from a
 * copy after the lock is released, so other threads never wait for the disk. snapshot and promote
 * change only the map and leave the call of write to the caller, while keepOnly and forget write
 * by themselves. All lookups rest on standardised paths, so each method standardises its input
 * first.
 */
#include "History/Store/HistoryCopiedEntryPromotions.h"

#include "History/Store/HistoryFileSystem.h"
#include "History/Store/HistoryPropertyList.h"

#include <QSet>

#include <cmath>

namespace {

double secondsSince1970(HistoryDate date)
{
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

// Nothing for a number that is no date this clock can hold (NaN, infinite or
// centuries away), which a crafted file could otherwise turn into an overflow.
std::optional<HistoryDate> dateFromSeconds(double seconds)
{
    using Limit = std::chrono::duration<double>;
    // The margin of one percent keeps the cast back to clock ticks inside the range even after
    // rounding in double. With a nanosecond clock the limit is about 9.13e9 seconds, some 289
    // years either side of 1970.
    const double limit = std::chrono::duration_cast<Limit>(HistoryClock::duration::max()).count() * 0.99;
    if (!std::isfinite(seconds) || std::abs(seconds) > limit) {
        return std::nullopt;
    }
    return HistoryDate(std::chrono::duration_cast<HistoryClock::duration>(Limit(seconds)));
}

HistoryPromotionMap onlyPaths(const HistoryPromotionMap& promotions, const QSet<QString>& paths)
{
    HistoryPromotionMap result;
    for (auto it = promotions.constBegin(); it != promotions.constEnd(); ++it) {
        if (paths.contains(it.key())) {
            result.insert(it.key(), it.value());
        }
    }
    return result;
}

} // namespace

HistoryCopiedEntryPromotions::HistoryCopiedEntryPromotions(QString directoryPath, QString fileName)
    : directoryPath_(std::move(directoryPath))
    , fileName_(std::move(fileName))
{
    const auto bytes = HistoryFileSystem::readFile(directoryPath_ + QLatin1Char('/') + fileName_);
    if (bytes) {
        promotions_ = decode(*bytes);
    }
}

HistoryCopiedEntryPromotions::Snapshot HistoryCopiedEntryPromotions::snapshot(const std::vector<HistoryEntry>& listed)
{
    QSet<QString> paths;
    for (const HistoryEntry& entry : listed) {
        paths.insert(HistoryFileSystem::standardizedPath(entry.fileURL));
    }
    // The paths are standardised before this point, so the lock is held only for work on the map.
    std::lock_guard guard(lock_);
    Snapshot result;
    HistoryPromotionMap filtered = onlyPaths(promotions_, paths);
    // Filtering can only remove, so an equal size means an equal map and nothing to write.
    if (filtered.size() < promotions_.size()) {
        promotions_ = std::move(filtered);
        result.changed = true;
    }
    result.promotions = promotions_;
    return result;
}

HistoryPromotionMap HistoryCopiedEntryPromotions::promote(const HistoryEntry& entry, HistoryDate date)
{
    std::lock_guard guard(lock_);
    // Replaces an earlier date of the same path; an entry has one promotion at most.
    promotions_.insert(HistoryFileSystem::standardizedPath(entry.fileURL), date);
    return promotions_;
}

void HistoryCopiedEntryPromotions::keepOnly(const std::vector<QString>& keptPaths)
{
    QSet<QString> kept;
    for (const QString& path : keptPaths) {
        kept.insert(HistoryFileSystem::standardizedPath(path));
    }
    HistoryPromotionMap copy;
    {
        std::lock_guard guard(lock_);
        HistoryPromotionMap filtered = onlyPaths(promotions_, kept);
        // Nothing was dropped, so the file already fits and the write is spared.
        if (filtered.size() == promotions_.size()) {
            return;
        }
        promotions_ = filtered;
        copy = std::move(filtered);
    }
    write(copy);
}

void HistoryCopiedEntryPromotions::forget(const std::vector<QString>& removedPaths)
{
    if (removedPaths.empty()) {
        return;
    }
    HistoryPromotionMap copy;
    {
        std::lock_guard guard(lock_);
        const qsizetype before = promotions_.size();
        for (const QString& path : removedPaths) {
            promotions_.remove(HistoryFileSystem::standardizedPath(path));
        }
        // None of the removed files had a promotion, which leaves the file as it is.
        if (promotions_.size() == before) {
            return;
        }
        copy = promotions_;
    }
    write(copy);
}

void HistoryCopiedEntryPromotions::write(const HistoryPromotionMap& promotions) const
{
    // An empty map is stored as no file at all, which the constructor reads back as no promotions.
    if (promotions.isEmpty()) {
        HistoryFileSystem::removeRegularFile(directoryPath_ + QLatin1Char('/') + fileName_);
        return;
    }
    QHash<QString, double> seconds;
    for (auto it = promotions.constBegin(); it != promotions.constEnd(); ++it) {
        seconds.insert(it.key(), secondsSince1970(it.value()));
    }
    HistoryFileSystem::replaceFile(directoryPath_, fileName_, HistoryPropertyList::encodeBinary(seconds));
}

HistoryPromotionMap HistoryCopiedEntryPromotions::decode(const QByteArray& bytes)
{
    const auto parsed = HistoryPropertyList::decode(bytes);
    if (!parsed) {
        return {};
    }
    HistoryPromotionMap result;
    for (auto it = parsed->constBegin(); it != parsed->constEnd(); ++it) {
        const auto date = dateFromSeconds(it.value());
        // One impossible date discards the whole map, not just its own entry: a file with such a
        // value is treated as malformed.
        if (!date) {
            return {};
        }
        result.insert(it.key(), *date);
    }
    return result;
}
