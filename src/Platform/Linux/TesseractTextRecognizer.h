#pragma once

#include "Platform/TextRecognizer.h"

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
// loaded on first use and kept: loading the five models takes about a second.
// A language whose pack is not installed is left out; only when none of them
// is installed does recognition fail.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    // languages: Tesseract's "+"-joined language names; maxBands: at most this
    // many engines work on one page.
    explicit TesseractTextRecognizer(QString languages = defaultLanguages(), int maxBands = defaultMaxBands());
    ~TesseractTextRecognizer() override;

    QList<Line> recognize(const QImage& image, const CancellationToken& token) override;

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
    // The requested languages whose packs load, "+"-joined; empty when none does.
    const std::string& installedLanguages();

    const QString languages_;
    std::once_flag installedLanguagesFound_;
    std::string installedLanguages_;
    // One recognition at a time: an engine is not reentrant.
    std::mutex mutex_;
    // One slot per band, each touched only by its band's thread.
    std::vector<Engine> engines_;
};
