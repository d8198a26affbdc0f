#pragma once

#include "Platform/TextRecognizer.h"

#include <memory>
#include <mutex>

namespace tesseract {
class TessBaseAPI;
}

// Text recognition with Tesseract and the installed language packs. The
// engine is loaded on first use and kept: loading the five models takes
// about a second.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    // languages: Tesseract's "+"-joined language names.
    explicit TesseractTextRecognizer(QString languages = defaultLanguages());
    ~TesseractTextRecognizer() override;

    QList<Line> recognize(const QImage& image, const CancellationToken& token) override;

    // Simplified and traditional Chinese, English, Japanese, Korean.
    static QString defaultLanguages();

private:
    void loadIfNeeded();

    const QString languages_;
    // One recognition at a time: the engine is not reentrant.
    std::mutex mutex_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
};
