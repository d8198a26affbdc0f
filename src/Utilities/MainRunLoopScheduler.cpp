#include "Utilities/MainRunLoopScheduler.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWindow>

#include <deque>
#include <mutex>

namespace {

// How often held blocks look again while a menu or modal dialog stays open.
constexpr int kHeldRetryMs = 15;

bool menuOrModalIsOpen()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    if (QGuiApplication::modalWindow() != nullptr) {
        return true;
    }
    const auto windows = QGuiApplication::topLevelWindows();
    for (const QWindow* window : windows) {
        if (window->isVisible() && window->type() == Qt::Popup) {
            return true;
        }
    }
    return false;
}

// Blocks scheduled for the default mode. Plain state behind a mutex, so that
// the first caller may be any thread; everything that touches Qt objects (the
// draining and the retry timer) runs on the main thread only.
class DefaultModeQueue final {
public:
    static DefaultModeQueue& instance()
    {
        // Never destroyed: blocks may still be handed in while the program ends.
        static auto* queue = new DefaultModeQueue();
        return *queue;
    }

    void enqueue(MainRunLoopScheduler::Block block)
    {
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(std::move(block));
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this] { drain(); }, Qt::QueuedConnection);
    }

private:
    DefaultModeQueue() = default;

    // Main thread only.
    void drain()
    {
        for (;;) {
            if (menuOrModalIsOpen()) {
                scheduleRetry();
                return;
            }
            MainRunLoopScheduler::Block block;
            {
                std::lock_guard lock(mutex_);
                if (blocks_.empty()) {
                    return;
                }
                block = std::move(blocks_.front());
                blocks_.pop_front();
            }
            block();
        }
    }

    // Main thread only: one pending look at a time.
    void scheduleRetry()
    {
        if (retryScheduled_) {
            return;
        }
        retryScheduled_ = true;
        QTimer::singleShot(kHeldRetryMs, QCoreApplication::instance(), [this] {
            retryScheduled_ = false;
            drain();
        });
    }

    std::mutex mutex_;
    std::deque<MainRunLoopScheduler::Block> blocks_;
    bool retryScheduled_ = false;
};

} // namespace

namespace MainRunLoopScheduler {

void perform(Block block)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !block) {
        return;
    }
    QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

void performInDefaultMode(Block block)
{
    if (QCoreApplication::instance() == nullptr || !block) {
        return;
    }
    DefaultModeQueue::instance().enqueue(std::move(block));
}

} // namespace MainRunLoopScheduler
