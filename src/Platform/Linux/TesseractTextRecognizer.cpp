#include "Platform/Linux/TesseractTextRecognizer.h"

#include "Platform/CancellationError.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <atomic>

namespace {

struct TextDelete {
    void operator()(char* text) const { delete[] text; }
};
using TextPtr = std::unique_ptr<char, TextDelete>;

// Tesseract reports pixel boxes with the origin at the top left.
QRectF normalisedBox(int left, int top, int right, int bottom, QSize size)
{
    const double w = size.width();
    const double h = size.height();
    return QRectF(left / w, 1.0 - bottom / h, (right - left) / w, (bottom - top) / h);
}

bool isCJKUnit(QChar unit)
{
    const ushort u = unit.unicode();
    return (u >= 0x3040 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF)
        || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF);
}

bool cancelRequested(void* flag, int /*words*/)
{
    return static_cast<std::atomic<bool>*>(flag)->load();
}

QList<TextRecognizer::Line> readLines(tesseract::TessBaseAPI& api, QSize size)
{
    using tesseract::RIL_SYMBOL;
    using tesseract::RIL_TEXTLINE;
    using tesseract::RIL_WORD;
    QList<TextRecognizer::Line> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it || it->Empty(RIL_SYMBOL)) {
        return lines;
    }
    TextRecognizer::Line line;
    do {
        int left = 0, top = 0, right = 0, bottom = 0;
        if (it->IsAtBeginningOf(RIL_TEXTLINE)) {
            line = {};
            if (it->BoundingBox(RIL_TEXTLINE, &left, &top, &right, &bottom)) {
                line.boundingBox = normalisedBox(left, top, right, bottom, size);
            }
        }
        const QString symbol = QString::fromUtf8(TextPtr(it->GetUTF8Text(RIL_SYMBOL)).get());
        if (!symbol.isEmpty()) {
            // Words are separated by a blank, except between two CJK characters.
            if (it->IsAtBeginningOf(RIL_WORD) && !line.text.isEmpty()
                && !(isCJKUnit(line.text.back()) && isCJKUnit(symbol.front()))) {
                line.text += QLatin1Char(' ');
                line.unitBoxes.append(QRectF());
            }
            const QRectF box = it->BoundingBox(RIL_SYMBOL, &left, &top, &right, &bottom)
                ? normalisedBox(left, top, right, bottom, size)
                : QRectF();
            line.text += symbol;
            for (qsizetype i = 0; i < symbol.size(); ++i) {
                line.unitBoxes.append(box);
            }
        }
        if (it->IsAtFinalElement(RIL_TEXTLINE, RIL_SYMBOL) && !line.text.isEmpty()) {
            lines.append(std::move(line));
            line = {};
        }
    } while (it->Next(RIL_SYMBOL));
    return lines;
}

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer(QString languages)
    : languages_(std::move(languages))
{
}

TesseractTextRecognizer::~TesseractTextRecognizer()
{
    if (api_) {
        api_->End();
    }
}

QString TesseractTextRecognizer::defaultLanguages()
{
    return QStringLiteral("chi_sim+chi_tra+eng+jpn+kor");
}

void TesseractTextRecognizer::loadIfNeeded()
{
    if (api_) {
        return;
    }
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // The engine's own diagnostics would go to stderr; the program logs nothing.
    api->SetVariable("debug_file", "/dev/null");
    if (api->Init(nullptr, languages_.toUtf8().constData(), tesseract::OEM_LSTM_ONLY) != 0) {
        throw Failure("the text recognition language data could not be loaded");
    }
    api->SetVariable("debug_file", "/dev/null");
    api_ = std::move(api);
}

QList<TextRecognizer::Line> TesseractTextRecognizer::recognize(const QImage& image, const CancellationToken& token)
{
    std::lock_guard lock(mutex_);
    CancellationError::checkCancellation(token);
    loadIfNeeded();
    // The engine's OpenMP workers spin while they wait: on a busy machine its
    // team made a page twenty times slower than this thread alone (and a
    // team sized by the load average still four times slower).
    omp_set_max_active_levels(0);
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    api_->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    // No resolution is given: the engine estimates it from the text, which is
    // several times faster on screen text than a fixed 70 dots per inch.

    std::atomic<bool> cancelled { false };
    CancellationHandlerScope onCancel(token, [&cancelled] { cancelled = true; });
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRequested;
    monitor.cancel_this = &cancelled;
    const int status = api_->Recognize(&monitor);
    if (cancelled || token.isCancelled()) {
        api_->Clear();
        throw CancellationError();
    }
    if (status != 0) {
        api_->Clear();
        throw Failure("text recognition failed");
    }
    QList<Line> lines = readLines(*api_, gray.size());
    api_->Clear();
    return lines;
}
