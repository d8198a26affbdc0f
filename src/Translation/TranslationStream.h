#pragma once

#include "Platform/CancellationToken.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Text chunks of one translation as its producer delivers them, with an
// unbounded buffer: the producer never waits for the reader. The producer
// runs on a background thread from creation; destroying the stream (or the
// reader dropping it) cancels the producer, which closes its connection.
class TranslationStream {
public:
    using Yield = std::function<void(const QString&)>;
    // Delivers chunks through yield; returning ends the stream, an exception
    // ends it with that error.
    using Producer = std::function<void(const Yield& yield, const CancellationToken& token)>;

    explicit TranslationStream(Producer producer);
    ~TranslationStream();
    TranslationStream(const TranslationStream&) = delete;
    TranslationStream& operator=(const TranslationStream&) = delete;

    // The next chunk, or nothing once the stream ended normally. Throws the
    // stream's error, or CancellationError when the reader's token is cancelled.
    std::optional<QString> next(const CancellationToken& reader = CancellationToken());

    // A stream that ends at once with the error.
    static std::unique_ptr<TranslationStream> failed(std::exception_ptr error);

private:
    struct State;
    std::shared_ptr<State> state_;
};
