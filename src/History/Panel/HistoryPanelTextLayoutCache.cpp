/*
 * Keeps recently used text layouts in a recency-ordered list, with a hash of list iterators beside
 * it so that lookup, promotion and eviction need no scan. List, hash and cost sum change together
 * in each step, as eviction trusts the sum.
 */
#include "History/Panel/HistoryPanelTextLayoutCache.h"

#include <algorithm>

HistoryPanelTextLayoutCache& HistoryPanelTextLayoutCache::shared()
{
    static HistoryPanelTextLayoutCache cache;
    return cache;
}

qint64 HistoryPanelTextLayoutCache::cost(const QString& text)
{
    // 100 ASCII characters cost 456; from 65,408 bytes on the cap applies.
    return std::min<qint64>(2 * qint64(text.toUtf8().size()) + 256, entryCostLimit);
}

std::optional<CachedTextLayout> HistoryPanelTextLayoutCache::object(const QString& key)
{
    const auto found = index_.constFind(key);
    if (found == index_.constEnd()) {
        return std::nullopt;
    }
    // Splicing moves the node without invalidating its iterator, so the hash entry stays right.
    slots_.splice(slots_.begin(), slots_, *found);
    return slots_.front().layout;
}

void HistoryPanelTextLayoutCache::insert(const QString& key, CachedTextLayout layout, qint64 cost)
{
    if (const auto found = index_.constFind(key); found != index_.constEnd()) {
        totalCost_ -= (*found)->cost;
        slots_.erase(*found);
        index_.erase(found);
    }
    slots_.push_front(Slot { key, std::move(layout), cost });
    index_.insert(key, slots_.begin());
    totalCost_ += cost;
    evictOverLimits();
}

void HistoryPanelTextLayoutCache::evictOverLimits()
{
    while (!slots_.empty() && (int(slots_.size()) > countLimit || totalCost_ > totalCostLimit)) {
        totalCost_ -= slots_.back().cost;
        index_.remove(slots_.back().key);
        slots_.pop_back();
    }
}

void HistoryPanelTextLayoutCache::clear()
{
    slots_.clear();
    index_.clear();
    totalCost_ = 0;
}
