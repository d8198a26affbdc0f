/*
 * Answers recognition calls by running a given script on the calling thread, or with no lines if
 * the script is empty.
 */
#include "Platform/FakeTextRecognizer.h"

#include "Platform/CancellationError.h"

#include <memory>

FakeTextRecognizer::FakeTextRecognizer(Script script)
    : script_(std::move(script))
{
}

QList<TextRecognizer::Line> FakeTextRecognizer::recognize(const QImage& image, const CancellationToken& token)
{
    return script_ ? script_(image, token) : QList<Line>();
}

FakeTextRecognizer::Script FakeTextRecognizer::waitForCancellation()
{
    return [](const QImage&, const CancellationToken& token) -> QList<Line> {
        auto state = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
        // The handler takes the mutex before notifying, so a cancellation cannot slip in between
        // the waiter's check of the token and its sleep.
        CancellationHandlerScope wake(token, [state] {
            std::lock_guard lock(state->first);
            state->second.notify_all();
        });
        std::unique_lock lock(state->first);
        state->second.wait(lock, [&] { return token.isCancelled(); });
        throw CancellationError();
    };
}
