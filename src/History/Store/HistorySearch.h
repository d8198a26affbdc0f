#pragma once

#include "History/Store/HistoryEntry.h"

#include <QString>

// Which kinds of entry take part in a search.
enum class HistorySearchScope { colorsAndText, colors, text, files };

// The history search: colours, clipboard texts and file lists, matched as one
// contiguous piece ignoring case, diacritics and character width.
struct HistorySearchMatcher {
    static bool matches(const HistoryEntry& entry, const QString& query, HistorySearchScope scope);
    // The folded form used for matching (exposed for tests).
    static QString folded(const QString& text);

private:
    static bool supports(const HistoryEntry& entry, HistorySearchScope scope);
};
