#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// In-process notifications by name, with no object and no payload. Delivery is
// synchronous, on the thread that posts.
class NotificationCenter {
public:
    using Handler = std::function<void()>;

    // Keeps an observer registered for as long as it lives.
    class ObserverToken {
    public:
        ~ObserverToken();
        ObserverToken(const ObserverToken&) = delete;
        ObserverToken& operator=(const ObserverToken&) = delete;

    private:
        friend class NotificationCenter;
        ObserverToken(NotificationCenter* center, quint64 id);
        NotificationCenter* center_;
        quint64 id_;
    };

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    [[nodiscard]] std::unique_ptr<ObserverToken> addObserver(const QString& name, Handler handler);
    void post(const QString& name);

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

private:
    struct Entry {
        quint64 id;
        QString name;
        std::shared_ptr<Handler> handler;
    };
    void removeObserver(quint64 id);

    std::mutex mutex_;
    std::vector<Entry> entries_;
    quint64 nextId_ = 1;
};
