#pragma once

#include <QString>

#include <functional>
#include <memory>

class QThread;
class QObject;

// One worker thread that runs submitted work in order. Work goes in by queued
// invocation; the thread is stopped with quit and wait, never terminated.
class SerialQueue {
public:
    explicit SerialQueue(const QString& label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return label_; }

    void async(std::function<void()> work);
    // Runs the work on the queue and waits for it. Never call it from the queue itself.
    void sync(const std::function<void()>& work);
    // Waits until everything submitted so far has run.
    void waitUntilIdle();

    bool isCurrent() const;
    // In test and sanitizer builds, ends the process with a message naming the
    // method when it is not running on this queue. Free otherwise.
    void check(const char* method) const;

private:
    QString label_;
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> worker_;
};
