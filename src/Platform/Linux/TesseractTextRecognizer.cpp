#include "Platform/Linux/TesseractTextRecognizer.h"

#include "Platform/CancellationError.h"
#include "Platform/Linux/TextPageBands.h"
#include "Platform/ThreadOneShotTimers.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <malloc.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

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

// bandTop: the first row on the page of the band the engine was given.
QList<TextRecognizer::Line> readLines(tesseract::TessBaseAPI& api, QSize size, int bandTop)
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
                line.boundingBox = normalisedBox(left, top + bandTop, right, bottom + bandTop, size);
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
                ? normalisedBox(left, top + bandTop, right, bottom + bandTop, size)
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

// The engine's OpenMP workers spin while they wait: on a busy machine its
// team made a page twenty times slower than this thread alone (and a team
// sized by the load average still four times slower). Bands run on threads
// of our own instead.
void runEngineOnThisThread()
{
    omp_set_max_active_levels(0);
}

// Recognises one band of the page; boxes stay relative to the whole page.
QList<TextRecognizer::Line> recognizeBand(
    tesseract::TessBaseAPI& api, const QImage& gray, TextPageBands::Band band, std::atomic<bool>& cancelled)
{
    runEngineOnThisThread();
    // The band as an image of its own: the engine's rectangle option reads
    // a different page than the one it is cut from.
    api.SetImage(gray.constScanLine(band.top), gray.width(), band.height, 1, int(gray.bytesPerLine()));
    // No resolution is given: the engine estimates it from the text, which is
    // several times faster on screen text than a fixed 70 dots per inch.
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRequested;
    monitor.cancel_this = &cancelled;
    const int status = api.Recognize(&monitor);
    if (cancelled) {
        api.Clear();
        throw CancellationError();
    }
    if (status != 0) {
        api.Clear();
        throw TextRecognizer::Failure("text recognition failed");
    }
    QList<TextRecognizer::Line> lines = readLines(api, gray.size(), band.top);
    api.Clear();
    return lines;
}

} // namespace

void TesseractTextRecognizer::EngineDelete::operator()(tesseract::TessBaseAPI* api) const
{
    api->End();
    delete api;
}

TesseractTextRecognizer::TesseractTextRecognizer(
    QString languages, int maxBands, std::unique_ptr<OneShotTimers> timers, std::chrono::milliseconds idleTime)
    : languages_(std::move(languages))
    , engines_(size_t(std::max(1, maxBands)))
    , timers_(timers ? std::move(timers) : std::make_unique<ThreadOneShotTimers>())
    , idleRelease_(idleTime, *timers_, [this] { releaseEngines(); })
{
}

TesseractTextRecognizer::~TesseractTextRecognizer() = default;

QString TesseractTextRecognizer::defaultLanguages()
{
    return QStringLiteral("chi_sim+chi_tra+eng+jpn+kor");
}

int TesseractTextRecognizer::defaultMaxBands()
{
    return std::clamp(int(std::thread::hardware_concurrency() / 2), 1, 3);
}

tesseract::TessBaseAPI& TesseractTextRecognizer::engine(size_t index)
{
    Engine& slot = engines_[index];
    if (!slot) {
        Engine api(new tesseract::TessBaseAPI);
        // The engine's own diagnostics would go to stderr; the program logs nothing.
        api->SetVariable("debug_file", "/dev/null");
        if (api->Init(nullptr, languages_.toUtf8().constData(), tesseract::OEM_LSTM_ONLY) != 0) {
            // Some pack is missing: read with the ones that are there.
            const std::string& installed = installedLanguages();
            if (installed.empty() || api->Init(nullptr, installed.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
                throw Failure("the text recognition language data could not be loaded");
            }
        }
        api->SetVariable("debug_file", "/dev/null");
        slot = std::move(api);
        ++loadedEngines_;
    }
    return *slot;
}

void TesseractTextRecognizer::releaseEngines()
{
    for (Engine& slot : engines_) {
        slot.reset();
    }
    // The engines share their dictionaries through a cache that keeps them
    // after the last engine has gone.
    tesseract::TessBaseAPI::ClearPersistentCache();
    // The models were hundreds of small blocks in the arenas of the band
    // threads; without a trim most of them stay with the process.
    malloc_trim(0);
    loadedEngines_ = 0;
}

const std::string& TesseractTextRecognizer::installedLanguages()
{
    std::call_once(installedLanguagesFound_, [this] {
        for (const QString& language : languages_.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
            Engine probe(new tesseract::TessBaseAPI);
            probe->SetVariable("debug_file", "/dev/null");
            if (probe->Init(nullptr, language.toUtf8().constData(), tesseract::OEM_LSTM_ONLY) == 0) {
                installedLanguages_ += (installedLanguages_.empty() ? "" : "+") + language.toStdString();
            }
        }
    });
    return installedLanguages_;
}

QList<TextRecognizer::Line> TesseractTextRecognizer::recognize(const QImage& image, const CancellationToken& token)
{
    std::lock_guard lock(mutex_);
    // Keeps the engines for the whole recognition, or waits for a release
    // that has begun.
    const IdleRelease::Use use = idleRelease_.begin();
    CancellationError::checkCancellation(token);
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const QList<TextPageBands::Band> bands = TextPageBands::split(gray, int(engines_.size()));

    std::atomic<bool> cancelled { false };
    CancellationHandlerScope onCancel(token, [&cancelled] { cancelled = true; });
    std::vector<QList<Line>> results(size_t(bands.size()));
    std::vector<std::exception_ptr> errors(size_t(bands.size()));
    auto run = [&](size_t index) {
        try {
            results[index] = recognizeBand(engine(index), gray, bands[qsizetype(index)], cancelled);
        } catch (...) {
            // The other bands need not finish a page that has failed.
            cancelled = true;
            errors[index] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (size_t index = 1; index < results.size(); ++index) {
        helpers.emplace_back(run, index);
    }
    run(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (token.isCancelled()) {
        throw CancellationError();
    }
    // A real failure explains more than the cancellations it caused.
    std::exception_ptr cancellation;
    for (const std::exception_ptr& error : errors) {
        if (!error) {
            continue;
        }
        try {
            std::rethrow_exception(error);
        } catch (const CancellationError&) {
            cancellation = error;
        }
    }
    if (cancellation) {
        std::rethrow_exception(cancellation);
    }
    QList<Line> lines;
    for (QList<Line>& band : results) {
        lines.append(std::move(band));
    }
    return lines;
}
