/*
 * Keeps a list of named handlers and calls the matching ones in order of registration, on the
 * posting thread. addObserver() returns a token whose destruction removes the entry; post() works
 * from a snapshot and looks each id up again before its call. One mutex guards the list but is not
 * held while a handler runs, so a handler may itself post, add or remove observers.
 */
#include "Platform/NotificationCenter.h"

#include <algorithm>

NotificationCenter::ObserverToken::ObserverToken(NotificationCenter* center, quint64 id)
    : center_(center)
    , id_(id)
{
}

NotificationCenter::ObserverToken::~ObserverToken()
{
    // The pointer is not owning: the centre must outlive its tokens.
    center_->removeObserver(id_);
}

std::unique_ptr<NotificationCenter::ObserverToken> NotificationCenter::addObserver(const QString& name, Handler handler)
{
    std::lock_guard lock(mutex_);
    // Ids are not reused, so the second lookup in post() can't mistake a newer observer for a
    // removed one.
    const quint64 id = nextId_++;
    entries_.push_back({ id, name, std::make_shared<Handler>(std::move(handler)) });
    return std::unique_ptr<ObserverToken>(new ObserverToken(this, id));
}

void NotificationCenter::post(const QString& name)
{
    // Sharing the handler keeps it alive even if it drops its own token while running; observers
    // added during this post wait for the next.
    std::vector<std::pair<quint64, std::shared_ptr<Handler>>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const Entry& entry : entries_) {
            if (entry.name == name) {
                targets.emplace_back(entry.id, entry.handler);
            }
        }
    }
    for (const auto& [id, handler] : targets) {
        // An observer removed by an earlier handler of this post is skipped.
        bool stillRegistered = false;
        {
            std::lock_guard lock(mutex_);
            stillRegistered
                = std::any_of(entries_.begin(), entries_.end(), [id = id](const Entry& e) { return e.id == id; });
        }
        if (stillRegistered) {
            (*handler)();
        }
    }
}

void NotificationCenter::removeObserver(quint64 id)
{
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}
