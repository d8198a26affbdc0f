#include "Platform/Pasteboard.h"

#include "Platform/QtPasteboard.h"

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

void Pasteboard::read(const PasteboardRequest& request, QObject*, ReadHandler handler) const
{
    handler(snapshotAtHand(request));
}

PasteboardSnapshot Pasteboard::snapshotAtHand(const PasteboardRequest& request) const
{
    PasteboardSnapshot snapshot;
    snapshot.answered = true;
    snapshot.types = types();
    for (const PasteboardRequest::Wanted& wanted : request.choose(snapshot.types)) {
        if (!snapshot.offers(wanted.type)) {
            continue;
        }
        // The text as it is held: a long one is not converted whole.
        if (wanted.type == PasteboardType::plainText) {
            if (const auto text = string()) {
                snapshot.data.insert(wanted.type, PasteboardText::utf8Prefix(*text, wanted.maxBytes));
            }
        } else if (const auto bytes = data(wanted.type)) {
            snapshot.data.insert(wanted.type, { bytes->left(wanted.maxBytes), bytes->size() <= wanted.maxBytes });
        }
    }
    return snapshot;
}
