#include "Clipboard/ClipboardTextSource.h"

std::optional<QString> ClipboardTextSource::currentText(const Pasteboard& pasteboard)
{
    auto text = pasteboard.string();
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}
