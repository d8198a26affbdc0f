#pragma once

#include "History/Store/HistoryEntry.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// Promotion dates by standardised path.
using HistoryPromotionMap = QHash<QString, HistoryDate>;

// The display order of the history: newest first by the later of the file
// date and the promote-on-copy date.
struct HistoryCopyPromotionPolicy {
    // Entries among the first this many are never moved by a copy.
    static constexpr int unpromotedPositions = 6;

    static std::vector<HistoryEntry> orderedEntries(
        std::vector<HistoryEntry> entries, const HistoryPromotionMap& promotedAtByPath);
    static std::optional<HistoryDate> promotionDate(const HistoryEntry& copied,
        const std::vector<HistoryEntry>& displayOrder, const HistoryPromotionMap& promotedAtByPath, HistoryDate now);
};
