// match() on display-sized frame pairs of five kinds, a whole capture of
// about 100 frames stitched into a 2000 x 40000 px image with a preview after
// every frame, and a frame with many small animations placed after a refused
// one, against that long image.
#include "ScrollCapture/Stitching/ScrollFrameMatcher.h"
#include "ScrollCapture/Stitching/ScrollOffsetEstimator.h"
#include "ScrollCapture/Stitching/ScrollStitcher.h"

#include "support/scroll/GeneratedPage.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <cstring>
#include <map>
#include <stdexcept>

namespace {

// CPU time of this thread, page faults included: on a loaded machine the
// wall time also holds the time other processes had the core.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double peakResidentMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Rows of a page `period` rows long, repeated without end.
QImage rowsOf(const QImage& page, int top, int height)
{
    QImage frame(page.width(), height, page.format());
    for (int y = 0; y < height; ++y) {
        std::memcpy(frame.scanLine(y), page.constScanLine((top + y) % page.height()), size_t(page.bytesPerLine()));
    }
    return frame;
}

// The same, each row also marked with its own number, so that no row of a
// long image made of them repeats.
QImage numberedRowsOf(const QImage& page, int top, int height)
{
    QImage frame = rowsOf(page, top, height);
    for (int y = 0; y < height; ++y) {
        const int n = top + y;
        reinterpret_cast<QRgb*>(frame.scanLine(y))[frame.width() / 2] = qRgb((n >> 16) & 255, (n >> 8) & 255, n & 255);
    }
    return frame;
}

enum class PairKind { easy, sticky, changing, ambiguous, animated };

struct FramePair {
    QImage previous;
    QImage current;
    ScrollFrameMatcher::Match expected;
};

FramePair makePair(int width, int height, PairKind kind)
{
    // Wide frames are drawn at half the width and stretched, as text on a
    // display at twice the scale is twice as wide in pixels.
    const QImage page = width > 2000 ? generatedPage(width / 2, 3 * height, 5)
                                           .scaled(width, 3 * height, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                     : generatedPage(width, 3 * height, 5);
    const int shift = height / 6;
    FramePair pair { rowsOf(page, height / 2, height), rowsOf(page, height / 2 + shift, height), {} };
    pair.expected = ScrollFrameMatcher::Match::shiftBy(shift, 0);
    switch (kind) {
    case PairKind::easy:
        break;
    case PairKind::sticky:
        for (QImage* frame : { &pair.previous, &pair.current }) {
            drawBar(*frame, QRect(0, 0, width, height / 10), 1);
            drawBar(*frame, QRect(0, height - height / 14, width, height / 14), 2);
        }
        break;
    case PairKind::changing:
        scribble(pair.previous, QRect(width / 10, height / 3, width * 7 / 10, height / 5), 1);
        scribble(pair.current, QRect(width / 10, height / 3, width * 7 / 10, height / 5), 2);
        break;
    case PairKind::animated: {
        // Small areas fixed to the page (spinners, avatars) that show
        // something else in every frame, several in view at once.
        const int side = height / 18;
        const int top[] = { height / 2, height / 2 + shift };
        QImage* frames[] = { &pair.previous, &pair.current };
        for (int k = 0; k < 24; ++k) {
            const int pageRow = height / 2 + k * height / 7;
            const int x = width / 8 + (k * 397) % (width * 3 / 4);
            for (int f = 0; f < 2; ++f) {
                scribble(*frames[f], QRect(x, pageRow - top[f], side, side), uint32_t(1000 * f + k));
            }
        }
        break;
    }
    case PairKind::ambiguous: {
        // Rows that repeat every 40: several shifts fit equally.
        const QImage tile = rowsOf(page, height, 40);
        pair.previous = rowsOf(tile, 0, height);
        pair.current = rowsOf(tile, 12, height);
        pair.expected = ScrollFrameMatcher::Match::unknown();
        break;
    }
    }
    return pair;
}

void BM_Match(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const auto kind = PairKind(state.range(2));
    const FramePair pair = makePair(width, height, kind);
    const auto match = ScrollFrameMatcher::match(pair.previous, pair.current, std::nullopt, true);
    // A wrong answer is a failed benchmark, not a figure.
    if (match.kind != pair.expected.kind || match.shift != pair.expected.shift) {
        state.SkipWithError(
            ("unexpected match: kind " + std::to_string(int(match.kind)) + " shift " + std::to_string(match.shift))
                .c_str());
        return;
    }
    const double cpuStart = threadCpuMs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScrollFrameMatcher::match(pair.previous, pair.current, std::nullopt, true));
    }
    state.counters["thread_cpu_ms"] = (threadCpuMs() - cpuStart) / double(state.iterations());
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}

void matchArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({ "width", "height", "kind" });
    for (const auto& size : { std::pair { 1440, 900 }, std::pair { 3840, 2160 } }) {
        for (int kind = 0; kind < 5; ++kind) {
            benchmark->Args({ size.first, size.second, kind });
        }
    }
}
BENCHMARK(BM_Match)->Apply(matchArguments)->Unit(benchmark::kMillisecond);

// 100 frames of 2000 x 800 px, each scrolled 392 rows on, give a long image
// of 2000 x 39608 px.
constexpr int captureWidth = 2000;
constexpr int frameHeight = 800;
constexpr int captureFrames = 100;
constexpr int captureStep = 392;

const QImage& capturedPage()
{
    static const QImage page = generatedPage(captureWidth, 6000, 8);
    return page;
}

void BM_StitchCapture(benchmark::State& state)
{
    const QImage& page = capturedPage();
    using Clock = std::chrono::steady_clock;
    double worstMs = 0;
    int worstFrame = 0;
    double appendMs = 0;
    double takeMs = 0;
    double cpuMs = 0;
    int64_t appended = 0;
    for (auto _ : state) {
        ScrollStitcher stitcher(std::make_unique<ScrollOffsetEstimator>(), captureFrames);
        Clock::duration total {};
        for (int i = 0; i < captureFrames; ++i) {
            const PointImage frame = PointImage::fromPixels(rowsOf(page, i * captureStep, frameHeight), 2.0);
            const auto start = Clock::now();
            const double cpuStart = threadCpuMs();
            const auto outcome = stitcher.add(frame);
            const auto thumbnail = stitcher.thumbnail();
            const auto spent = Clock::now() - start;
            cpuMs += threadCpuMs() - cpuStart;
            if (outcome != ScrollStitcher::Outcome::appended || !thumbnail) {
                state.SkipWithError("frame not appended");
                return;
            }
            total += spent;
            const double spentMs = std::chrono::duration<double, std::milli>(spent).count();
            if (spentMs > worstMs) {
                worstMs = spentMs;
                worstFrame = i;
            }
            appendMs += std::chrono::duration<double, std::milli>(spent).count();
            ++appended;
        }
        const auto start = Clock::now();
        const auto image = stitcher.takeImage();
        const auto spent = Clock::now() - start;
        if (!image || image->pixels.height() != frameHeight + (captureFrames - 1) * captureStep) {
            state.SkipWithError("wrong long image");
            return;
        }
        takeMs += std::chrono::duration<double, std::milli>(spent).count();
        state.SetIterationTime(std::chrono::duration<double>(total + spent).count());
    }
    state.counters["append_thumbnail_ms"] = appendMs / double(appended);
    state.counters["append_thumbnail_max_ms"] = worstMs;
    state.counters["worst_frame"] = worstFrame;
    state.counters["append_thumbnail_cpu_ms"] = cpuMs / double(appended);
    state.counters["take_ms"] = takeMs / double(state.iterations());
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_StitchCapture)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The long image of BM_StitchCapture with its rows numbered, then a frame of
// another page (refused) and a frame 200 rows on with six small animations:
// after the refusal it is checked against the whole long image.
void BM_PlaceAfterRefusal(benchmark::State& state)
{
    const QImage& page = capturedPage();
    const PointImage stranger = PointImage::fromPixels(generatedPage(captureWidth, frameHeight, 9), 2.0);
    const int lastTop = (captureFrames - 1) * captureStep;
    QImage animated = numberedRowsOf(page, lastTop + 200, frameHeight);
    for (int k = 0; k < 6; ++k) {
        scribble(animated, QRect(100 + k * 300, 60 + k * 120, 44, 44), uint32_t(k + 1));
    }
    const PointImage next = PointImage::fromPixels(animated, 2.0);
    double placeMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ScrollStitcher stitcher(std::make_unique<ScrollOffsetEstimator>(), captureFrames + 1);
        for (int i = 0; i < captureFrames; ++i) {
            stitcher.add(PointImage::fromPixels(numberedRowsOf(page, i * captureStep, frameHeight), 2.0));
        }
        if (stitcher.add(stranger) != ScrollStitcher::Outcome::rejected) {
            state.SkipWithError("frame of another page placed");
            return;
        }
        state.ResumeTiming();
        const double cpuStart = threadCpuMs();
        const auto outcome = stitcher.add(next);
        placeMs += threadCpuMs() - cpuStart;
        if (outcome != ScrollStitcher::Outcome::appended || stitcher.height() != lastTop + 200 + frameHeight) {
            state.SkipWithError("frame after the refusal not placed");
            return;
        }
    }
    state.counters["place_cpu_ms"] = placeMs / double(state.iterations());
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_PlaceAfterRefusal)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
