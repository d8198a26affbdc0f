/*
 * Orders the history for display and picks the date that brings a copied entry to the top. Both
 * rest on the sort date, the later of the file date and the promotion, so an old promotion cannot
 * push a newer file down. promotionDate expects the list in the order shown, since it decides by
 * position.
 */
#include "History/Store/HistoryCopyPromotionPolicy.h"

#include "History/Store/HistoryFileSystem.h"

#include <algorithm>

namespace {

HistoryDate sortDate(const HistoryEntry& entry, const QString& path, const HistoryPromotionMap& map)
{
    const auto found = map.constFind(path);
    if (found == map.constEnd()) {
        return entry.createdAt;
    }
    return std::max(entry.createdAt, *found);
}

} // namespace

std::vector<HistoryEntry> HistoryCopyPromotionPolicy::orderedEntries(
    std::vector<HistoryEntry> entries, const HistoryPromotionMap& promotedAtByPath)
{
    struct Keyed {
        HistoryDate sort;
        QString path;
        size_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // The composed form serves only to break ties, so that equal-looking names sort alike; the
        // promotion is looked up under the plain standardised path, the form its keys have.
        QString path = HistoryFileSystem::standardizedPath(entries[i].fileURL).normalized(QString::NormalizationForm_C);
        keys.push_back(
            { sortDate(entries[i], HistoryFileSystem::standardizedPath(entries[i].fileURL), promotedAtByPath),
                std::move(path), i });
    }
    // Sort date first, then file date, both newest first, then path ascending. The keys are sorted
    // instead of the entries, which must stay in place until the end because the comparison reads
    // them by index.
    std::stable_sort(keys.begin(), keys.end(), [&entries](const Keyed& a, const Keyed& b) {
        if (a.sort != b.sort) {
            return a.sort > b.sort;
        }
        const HistoryDate createdA = entries[a.index].createdAt;
        const HistoryDate createdB = entries[b.index].createdAt;
        if (createdA != createdB) {
            return createdA > createdB;
        }
        return a.path < b.path;
    });
    std::vector<HistoryEntry> result;
    result.reserve(entries.size());
    for (const Keyed& key : keys) {
        result.push_back(std::move(entries[key.index]));
    }
    return result;
}

std::optional<HistoryDate> HistoryCopyPromotionPolicy::promotionDate(const HistoryEntry& copied,
    const std::vector<HistoryEntry>& displayOrder, const HistoryPromotionMap& promotedAtByPath, HistoryDate now)
{
    const QString path = HistoryFileSystem::standardizedPath(copied.fileURL);
    std::optional<size_t> position;
    HistoryDate newest = historyDistantPast();
    for (size_t i = 0; i < displayOrder.size(); ++i) {
        const QString entryPath = HistoryFileSystem::standardizedPath(displayOrder[i].fileURL);
        if (!position && entryPath == path) {
            position = i;
        }
        newest = std::max(newest, sortDate(displayOrder[i], entryPath, promotedAtByPath));
    }
    // Positions count from 0: with a limit of 6, index 5 stays where it is and index 6 is the
    // first to be promoted. An entry that is not in the list gets no date either.
    if (!position || *position < size_t(unpromotedPositions)) {
        return std::nullopt;
    }
    // The result is later than every listed sort date even if the clock lags. With the newest at
    // 12:00:00.000 and now at 11:59:58, the answer is 12:00:00.001; at 12:05 it is now itself.
    const HistoryDate candidate = newest + std::chrono::milliseconds(1);
    return candidate >= now ? candidate : now;
}
