#pragma once

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <memory>
#include <vector>

// Objects that end from inside their own calls, so they cannot be deleted on
// the spot: each goes once control is back in the event loop, or with this
// holder when that never comes (quit, end of a test). Main thread only.
template <class T> class DeferredDeletes {
public:
    DeferredDeletes() = default;
    DeferredDeletes(const DeferredDeletes&) = delete;
    DeferredDeletes& operator=(const DeferredDeletes&) = delete;

    void deleteLater(std::unique_ptr<T> object)
    {
        if (!object) {
            return;
        }
        T* ending = object.get();
        objects_.push_back(std::move(object));
        QMetaObject::invokeMethod(
            &context_,
            [this, ending] {
                const auto found = std::ranges::find_if(
                    objects_, [ending](const std::unique_ptr<T>& held) { return held.get() == ending; });
                if (found != objects_.end()) {
                    // Out of the list first: its destructor may end another.
                    const std::unique_ptr<T> done = std::move(*found);
                    objects_.erase(found);
                }
            },
            Qt::QueuedConnection);
    }

private:
    std::vector<std::unique_ptr<T>> objects_;
    // Goes first, taking the calls still queued with it.
    QObject context_;
};
