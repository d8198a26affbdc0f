#pragma once

#include "Platform/IdleRelease.h"
#include "Platform/OneShotTimers.h"
#include "Platform/TextRecognizer.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

// Text recognition with Tesseract and the installed language packs. A page
// with enough text is cut into horizontal bands between its lines, each
// recognised by an engine of its own on a thread of its own. Engines are
// loaded on first use and kept while recognitions follow each other (loading
// the five models takes about a second); once none has run for the idle time
// they are let go, with the memory they held. A language whose pack is not
// installed is left out; only when none of them is installed does
// recognition fail.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    static constexpr std::chrono::milliseconds defaultIdleTime = std::chrono::seconds(60);

    // languages: Tesseract's "+"-joined language names; maxBands: at most this
    // many engines work on one page; timers: those that measure the idle
    // time (timers of its own when none are given).
    explicit TesseractTextRecognizer(QString languages = defaultLanguages(), int maxBands = defaultMaxBands(),
        std::unique_ptr<OneShotTimers> timers = nullptr, std::chrono::milliseconds idleTime = defaultIdleTime);
    ~TesseractTextRecognizer() override;

    QList<Line> recognize(const QImage& image, const CancellationToken& token) override;

    // Engines loaded now.
    int loadedEngineCount() const { return loadedEngines_.load(); }

    // Simplified and traditional Chinese, English, Japanese, Korean.
    static QString defaultLanguages();
    // Half the cores, at most three: each engine holds its own models.
    static int defaultMaxBands();

private:
    struct EngineDelete {
        void operator()(tesseract::TessBaseAPI* api) const;
    };
    using Engine = std::unique_ptr<tesseract::TessBaseAPI, EngineDelete>;

    tesseract::TessBaseAPI& engine(size_t index);
    // Frees the engines and hands the memory back to the system.
    void releaseEngines();
    // The requested languages whose packs load, "+"-joined; empty when none does.
    const std::string& installedLanguages();

    const QString languages_;
    std::once_flag installedLanguagesFound_;
    std::string installedLanguages_;
    // One recognition at a time: an engine is not reentrant.
    std::mutex mutex_;
    // One slot per band, each touched only by its band's thread, or by the
    // release while no recognition runs.
    std::vector<Engine> engines_;
    std::atomic<int> loadedEngines_ { 0 };
    // Declared last: the release stops before the engines go, the timers after it.
    std::unique_ptr<OneShotTimers> timers_;
    IdleRelease idleRelease_;
};
