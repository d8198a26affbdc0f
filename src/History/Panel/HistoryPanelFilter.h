#pragma once

#include "History/Store/HistoryEntry.h"
#include "History/Store/HistorySearch.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <vector>

// The filter chips of the history panel, in their declared order.
enum class HistoryPanelFilter { all, favorites, screenshots, gif, mp4, colors, text, files };

namespace HistoryPanelFilters {

inline constexpr std::array<HistoryPanelFilter, 8> allCases { HistoryPanelFilter::all, HistoryPanelFilter::favorites,
    HistoryPanelFilter::screenshots, HistoryPanelFilter::gif, HistoryPanelFilter::mp4, HistoryPanelFilter::colors,
    HistoryPanelFilter::text, HistoryPanelFilter::files };

QString titleKey(HistoryPanelFilter filter);
QString title(HistoryPanelFilter filter);
// Nothing for the three media filters, which take no search.
std::optional<QString> searchPlaceholder(HistoryPanelFilter filter);
std::optional<HistorySearchScope> searchScope(HistoryPanelFilter filter);
// The media filters exclude search mode.
bool isMediaFilter(HistoryPanelFilter filter);

// Whether the filter admits the entry; `favorites` reads the file's mark.
using FavoriteTest = std::function<bool(const QUrl& url)>;
bool admits(HistoryPanelFilter filter, const HistoryEntry& entry, const FavoriteTest& isFavorite);
// The entries the filter admits, in their order.
std::vector<HistoryEntry> filteredEntries(
    const std::vector<HistoryEntry>& entries, HistoryPanelFilter filter, const FavoriteTest& isFavorite);
// `all` and every filter that admits at least one entry.
std::set<HistoryPanelFilter> availableFilters(const std::vector<HistoryEntry>& entries, const FavoriteTest& isFavorite);

} // namespace HistoryPanelFilters
