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

// Blocks scheduled for the default mode. Lives on the main thread, like the
// application object that owns it.
class DefaultModeQueue final : public QObject {
public:
    explicit DefaultModeQueue(QObject* parent)
        : QObject(parent)
        , retry_(new QTimer(this))
    {
        retry_->setInterval(kHeldRetryMs);
        retry_->setSingleShot(true);
        connect(retry_, &QTimer::timeout, this, [this] { drain(); });
    }

    static DefaultModeQueue* instance()
    {
        static std::once_flag once;
        static DefaultModeQueue* queue = nullptr;
        std::call_once(once, [] {
            QCoreApplication* app = QCoreApplication::instance();
            queue = new DefaultModeQueue(nullptr);
            queue->moveToThread(app->thread());
            queue->setParent(app);
        });
        return queue;
    }

    void enqueue(MainRunLoopScheduler::Block block)
    {
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(std::move(block));
        }
        QMetaObject::invokeMethod(
            this, [this] { drain(); }, Qt::QueuedConnection);
    }

private:
    void drain()
    {
        for (;;) {
            if (menuOrModalIsOpen()) {
                retry_->start();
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

    std::mutex mutex_;
    std::deque<MainRunLoopScheduler::Block> blocks_;
    QTimer* retry_;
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
    DefaultModeQueue::instance()->enqueue(std::move(block));
}

} // namespace MainRunLoopScheduler
