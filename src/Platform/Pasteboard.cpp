/*
 * Holds the one clipboard shared by the process and supplies the default read, which answers at
 * once from content at hand.
 */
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
    // Checked on each call, so setGeneral(nullptr) makes the next call create a Qt clipboard
    // again.
    if (!instance) {
        instance = std::make_unique<QtPasteboard>();
    }
    return *instance;
}

void Pasteboard::setGeneral(std::unique_ptr<Pasteboard> pasteboard)
{
    // The previous clipboard is destroyed here, so references obtained from general() before this
    // call dangle.
    generalInstance() = std::move(pasteboard);
}

void Pasteboard::read(const PasteboardRequest& request, QObject*, ReadHandler handler) const
{
    handler(snapshotAtHand(request));
}

PasteboardSnapshot Pasteboard::snapshotAtHand(const PasteboardRequest& request) const
{
    return PasteboardSnapshot::ofContentAtHand(
        request, types(), [this](const QString& type) { return data(type); }, [this] { return string(); });
}
