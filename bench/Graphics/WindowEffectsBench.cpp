/*
 * Times WindowEffects::withShadow at sizes 22 and 60 on a window picture with rounded corners,
 * which is made before the loop so that its drawing stays out of the figure.
 */
#include "Graphics/WindowEffects.h"

#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// A 2880 x 1800 px window (1440 x 900 points) with rounded corners.
PointImage windowImage()
{
    QImage pixels(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(240, 240, 245));
    // The temporary painter ends with this statement, before the next one reads the pixels.
    QPainter(&pixels).fillRect(QRect(0, 0, 2880, 80), QColor(200, 200, 210));
    return WindowEffects::roundedCorners(PointImage(pixels, QSizeF(1440, 900)), 16);
}

void BM_WithShadow(benchmark::State& state)
{
    const PointImage window = windowImage();
    const double size = static_cast<double>(state.range(0));
    for (auto _ : state) {
        PointImage out = WindowEffects::withShadow(window, size);
        benchmark::DoNotOptimize(out.pixels.constBits());
    }
}
BENCHMARK(BM_WithShadow)->Arg(22)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace
