#include "Platform/Pasteboard.h"

#include "Platform/QtPasteboard.h"

#include <algorithm>

namespace {

std::unique_ptr<Pasteboard>& generalInstance()
{
    static std::unique_ptr<Pasteboard> instance;
    return instance;
}

} // namespace

Pasteboard& Pasteboard::general()
{
    auto& instance = generalInstance();
    if (!instance) {
        instance = std::make_unique<QtPasteboard>();
    }
    return *instance;
}

void Pasteboard::setGeneral(std::unique_ptr<Pasteboard> pasteboard)
{
    generalInstance() = std::move(pasteboard);
}

std::optional<Pasteboard::TextPrefix> Pasteboard::stringPrefix(qsizetype maxCharacters) const
{
    const auto text = string();
    if (!text) {
        return std::nullopt;
    }
    return prefixOf(*text, maxCharacters);
}

Pasteboard::TextPrefix Pasteboard::prefixOf(const QString& text, qsizetype maxCharacters)
{
    if (text.size() <= maxCharacters) {
        return { text, true };
    }
    qsizetype end = std::max<qsizetype>(maxCharacters, 0);
    if (end > 0 && text.at(end - 1).isHighSurrogate()) {
        --end;
    }
    return { text.left(end), false };
}
