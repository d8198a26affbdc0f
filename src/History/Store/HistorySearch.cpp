/*
 * Decides whether a history entry matches a typed query. The scope is checked against the entry's
 * kind first, then the trimmed query and the entry's text are both folded to one plain form and
 * compared as a substring.
 */
#include "History/Store/HistorySearch.h"

#include "History/Store/HistoryFileReferences.h"
#include "History/Store/HistoryTextContent.h"

namespace {

// Spaces inside the query stay. For "  red " start stops at 2 and end at 5, giving "red"; a query
// of spaces alone gives an empty string.
QString trimmedQuery(const QString& query)
{
    qsizetype start = 0;
    qsizetype end = query.size();
    while (start < end && query.at(start).isSpace()) {
        ++start;
    }
    while (end > start && query.at(end - 1).isSpace()) {
        --end;
    }
    return query.mid(start, end - start);
}

// The query must already be folded, while the text is folded here on each call.
bool search(const QString& text, const QString& foldedQuery)
{
    return HistorySearchMatcher::folded(text).contains(foldedQuery);
}

} // namespace

QString HistorySearchMatcher::folded(const QString& text)
{
    // Compatibility decomposition folds widths (Ａ → A) and splits accents off.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString result;
    result.reserve(decomposed.size());
    // Marks can be dropped only after decomposition: "Café" becomes "Cafe" plus a combining
    // accent, then "Cafe", and case folding ends with "cafe".
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing) {
            continue;
        }
        result.append(c);
    }
    return result.toCaseFolded();
}

// Images and videos match no scope, so they drop out of a search even when the query is empty.
bool HistorySearchMatcher::supports(const HistoryEntry& entry, HistorySearchScope scope)
{
    using Type = HistoryEntryKind::Type;
    switch (entry.kind.type) {
    case Type::color:
        return scope == HistorySearchScope::colorsAndText || scope == HistorySearchScope::colors;
    case Type::text:
        return scope == HistorySearchScope::colorsAndText || scope == HistorySearchScope::text;
    case Type::files:
        return scope == HistorySearchScope::colorsAndText || scope == HistorySearchScope::files;
    case Type::image:
    case Type::video:
        return false;
    }
    return false;
}

bool HistorySearchMatcher::matches(const HistoryEntry& entry, const QString& query, HistorySearchScope scope)
{
    const QString trimmed = trimmedQuery(query);
    if (!supports(entry, scope)) {
        return false; // tested before any text is read
    }
    // A blank query accepts every entry the scope admits, without looking at its text.
    if (trimmed.isEmpty()) {
        return true;
    }
    const QString needle = folded(trimmed);
    switch (entry.kind.type) {
    case HistoryEntryKind::Type::color:
        return search(entry.kind.hex, needle);
    case HistoryEntryKind::Type::text:
        // An entry without a text object does not match. Getting the value may read the file when
        // the text is not cached.
        return entry.kind.text && search(entry.kind.text->value(), needle);
    case HistoryEntryKind::Type::files:
        return entry.kind.files && search(entry.kind.files->searchText(), needle);
    default:
        return false;
    }
}
