#include "Clipboard/ClipboardTextSource.h"

#include <algorithm>

namespace {

// Looked at up to the first visible character, never copied: a text may be long.
bool isOnlySpace(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// A UTF-16 unit takes at most three bytes of UTF-8.
qsizetype bytesFor(qsizetype maxCharacters)
{
    return 3 * maxCharacters;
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

void ClipboardTextSource::readTextPrefix(const Pasteboard& pasteboard, qsizetype maxCharacters, QObject* context,
    std::function<void(const TextRead&)> handler)
{
    const PasteboardRequest request
        = PasteboardRequest::of({ { PasteboardType::plainText, bytesFor(maxCharacters) } }, readTimeoutMs);
    pasteboard.read(
        request, context, [maxCharacters, handler = std::move(handler)](const PasteboardSnapshot& snapshot) {
            handler(textRead(snapshot, maxCharacters));
        });
}

ClipboardTextSource::TextRead ClipboardTextSource::textRead(const PasteboardSnapshot& snapshot, qsizetype maxCharacters)
{
    TextRead read;
    if (snapshot.answered && !snapshot.offers(PasteboardType::plainText)) {
        read.status = TextRead::Status::noText;
        return read;
    }
    const PasteboardSnapshot::Data* data = snapshot.find(PasteboardType::plainText);
    if (!data) {
        return read;
    }
    read.prefix = PasteboardText::prefixOf(PasteboardText::decodeWholeCharacters(data->bytes), maxCharacters);
    read.prefix.isComplete = read.prefix.isComplete && data->isComplete;
    read.arrivedLate = !data->isComplete && data->bytes.size() < bytesFor(maxCharacters);
    if (!isOnlySpace(read.prefix.text)) {
        read.status = TextRead::Status::text;
    } else if (read.prefix.isComplete) {
        read.status = TextRead::Status::noText;
    }
    return read;
}
