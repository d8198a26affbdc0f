/*
 * Defines what each history filter is called, what it searches and which entries it lets through.
 * admits() is the single rule for membership: filteredEntries() uses it to build a list, and
 * availableFilters() to decide which filters are worth offering. Nothing is cached, so results
 * reflect the entries and favourite marks at the time of the call.
 */
#include "History/Panel/HistoryPanelFilter.h"

#include "Utilities/Localizer.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace HistoryPanelFilters {

QString titleKey(HistoryPanelFilter filter)
{
    switch (filter) {
    case HistoryPanelFilter::all:
        return QStringLiteral("historyPanelFilterAll");
    case HistoryPanelFilter::favorites:
        return QStringLiteral("historyPanelFavorite");
    case HistoryPanelFilter::screenshots:
        return QStringLiteral("historyPanelFilterScreenshots");
    case HistoryPanelFilter::gif:
        return QStringLiteral("historyPanelFilterGIF");
    case HistoryPanelFilter::mp4:
        return QStringLiteral("historyPanelFilterMP4");
    case HistoryPanelFilter::colors:
        return QStringLiteral("historyPanelFilterColors");
    case HistoryPanelFilter::text:
        return QStringLiteral("historyPanelFilterText");
    case HistoryPanelFilter::files:
        return QStringLiteral("historyPanelFilterFiles");
    }
    return {};
}

QString title(HistoryPanelFilter filter)
{
    return Localizer::string(titleKey(filter));
}

// Has to cover the same filters as searchScope(), or a filter would show a prompt without a scope
// to search, or the reverse. A filter added to the enum falls into the default of both and gets no
// search.
std::optional<QString> searchPlaceholder(HistoryPanelFilter filter)
{
    switch (filter) {
    case HistoryPanelFilter::all:
    case HistoryPanelFilter::favorites:
        return Localizer::string(QStringLiteral("historyPanelSearchColorsAndText"));
    case HistoryPanelFilter::colors:
        return Localizer::string(QStringLiteral("historyPanelSearchColors"));
    case HistoryPanelFilter::text:
        return Localizer::string(QStringLiteral("historyPanelSearchText"));
    case HistoryPanelFilter::files:
        return Localizer::string(QStringLiteral("historyPanelSearchFiles"));
    default:
        return std::nullopt;
    }
}

std::optional<HistorySearchScope> searchScope(HistoryPanelFilter filter)
{
    switch (filter) {
    case HistoryPanelFilter::all:
    case HistoryPanelFilter::favorites:
        return HistorySearchScope::colorsAndText;
    case HistoryPanelFilter::colors:
        return HistorySearchScope::colors;
    case HistoryPanelFilter::text:
        return HistorySearchScope::text;
    case HistoryPanelFilter::files:
        return HistorySearchScope::files;
    default:
        return std::nullopt;
    }
}

bool isMediaFilter(HistoryPanelFilter filter)
{
    return filter == HistoryPanelFilter::screenshots || filter == HistoryPanelFilter::gif
        || filter == HistoryPanelFilter::mp4;
}

namespace {

bool isGif(const HistoryEntry& entry)
{
    // Only the last suffix counts, in any letter case: a.GIF is a GIF, a.gif.png is not.
    return QFileInfo(entry.fileURL.path()).suffix().toLower() == QLatin1String("gif");
}

} // namespace

// Apart from all and favorites, the filters do not overlap. Images are split by suffix between
// screenshots and gif, so each image falls under exactly one of them, whereas mp4 goes by the
// video kind and ignores the suffix.
bool admits(HistoryPanelFilter filter, const HistoryEntry& entry, const FavoriteTest& isFavorite)
{
    using Type = HistoryEntryKind::Type;
    const Type type = entry.kind.type;
    switch (filter) {
    case HistoryPanelFilter::all:
        return true;
    case HistoryPanelFilter::favorites:
        // Calling an empty function throws, so isFavorite must be set whenever this filter is
        // tested; availableFilters() does that for any non-empty list.
        return isFavorite(entry.fileURL);
    case HistoryPanelFilter::screenshots:
        return type == Type::image && !isGif(entry);
    case HistoryPanelFilter::gif:
        return type == Type::image && isGif(entry);
    case HistoryPanelFilter::mp4:
        return type == Type::video;
    case HistoryPanelFilter::colors:
        return type == Type::color;
    case HistoryPanelFilter::text:
        return type == Type::text;
    case HistoryPanelFilter::files:
        return type == Type::files;
    }
    return false;
}

std::vector<HistoryEntry> filteredEntries(
    const std::vector<HistoryEntry>& entries, HistoryPanelFilter filter, const FavoriteTest& isFavorite)
{
    std::vector<HistoryEntry> kept;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept),
        [&](const HistoryEntry& entry) { return admits(filter, entry, isFavorite); });
    return kept;
}

std::set<HistoryPanelFilter> availableFilters(const std::vector<HistoryEntry>& entries, const FavoriteTest& isFavorite)
{
    // Starts with all, so that an empty history still offers one filter. A screenshot and a
    // colour, neither marked as favourite, give all, screenshots and colors. The set iterates in
    // the enum's declared order.
    std::set<HistoryPanelFilter> offered { HistoryPanelFilter::all };
    for (HistoryPanelFilter filter : allCases) {
        if (filter == HistoryPanelFilter::all) {
            continue;
        }
        // Stops at the first match, so a filter without matches costs a full pass over the
        // entries.
        const bool any = std::any_of(entries.begin(), entries.end(),
            [&](const HistoryEntry& entry) { return admits(filter, entry, isFavorite); });
        if (any) {
            offered.insert(filter);
        }
    }
    return offered;
}

} // namespace HistoryPanelFilters
