#include "Clipboard/ClipboardTextSource.h"

#include <algorithm>

namespace {

// Looked at up to the first visible character, never copied: a text may be long.
bool isOnlySpace(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

} // namespace

std::optional<QString> ClipboardTextSource::currentText(const Pasteboard& pasteboard)
{
    auto text = pasteboard.string();
    if (!text || isOnlySpace(*text)) {
        return std::nullopt;
    }
    return text;
}

std::optional<Pasteboard::TextPrefix> ClipboardTextSource::currentTextPrefix(
    const Pasteboard& pasteboard, qsizetype maxCharacters)
{
    auto prefix = pasteboard.stringPrefix(maxCharacters);
    if (!prefix || isOnlySpace(prefix->text)) {
        return std::nullopt;
    }
    return prefix;
}
