#pragma once

#include "Platform/TextRecognizer.h"

#include <condition_variable>
#include <functional>
#include <mutex>

// A recognizer that answers what the test scripts, for tests.
class FakeTextRecognizer final : public TextRecognizer {
public:
    using Script = std::function<QList<Line>(const QImage&, const CancellationToken&)>;

    explicit FakeTextRecognizer(Script script = {});
    QList<Line> recognize(const QImage& image, const CancellationToken& token) override;

    // A script that blocks until its token is cancelled, then throws.
    static Script waitForCancellation();

private:
    Script script_;
};
