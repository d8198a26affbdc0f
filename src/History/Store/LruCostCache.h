#pragma once

#include <QString>

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

// Least recently used values bounded by count and by a total cost the caller
// gives with each value; safe to share between threads.
template <typename Value> class LruCostCache {
public:
    LruCostCache(std::size_t countLimit, qint64 costLimit)
        : countLimit_(countLimit)
        , costLimit_(costLimit)
    {
    }

    // A hit becomes the most recently used value.
    std::optional<Value> value(const QString& key) const
    {
        std::lock_guard guard(mutex_);
        const auto found = index_.find(key);
        if (found == index_.end()) {
            return std::nullopt;
        }
        order_.splice(order_.begin(), order_, found->second);
        return found->second->value;
    }

    // Replaces any value under the key, then drops the least recently used
    // values until both limits hold again.
    void insert(const QString& key, const Value& value, qint64 cost)
    {
        std::lock_guard guard(mutex_);
        eraseLocked(key);
        order_.push_front({ key, value, cost });
        index_[key] = order_.begin();
        total_ += cost;
        while (order_.size() > countLimit_ || total_ > costLimit_) {
            total_ -= order_.back().cost;
            index_.erase(order_.back().key);
            order_.pop_back();
        }
    }

    void remove(const QString& key)
    {
        std::lock_guard guard(mutex_);
        eraseLocked(key);
    }

    void clear()
    {
        std::lock_guard guard(mutex_);
        order_.clear();
        index_.clear();
        total_ = 0;
    }

private:
    struct Item {
        QString key;
        Value value;
        qint64 cost;
    };

    void eraseLocked(const QString& key)
    {
        if (const auto found = index_.find(key); found != index_.end()) {
            total_ -= found->second->cost;
            order_.erase(found->second);
            index_.erase(found);
        }
    }

    const std::size_t countLimit_;
    const qint64 costLimit_;
    mutable std::mutex mutex_;
    mutable std::list<Item> order_;
    std::unordered_map<QString, typename std::list<Item>::iterator> index_;
    qint64 total_ = 0;
};
