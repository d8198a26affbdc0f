#include "Graphics/GaussianBlur.h"

#include "Utilities/ParallelRanges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace GaussianBlur {
namespace {

// Radii of three box passes whose sum approximates a Gaussian of sigma.
std::array<int, 3> boxRadii(double sigma)
{
    if (!(sigma > 0.0)) {
        return { 0, 0, 0 };
    }
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double mIdeal = (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
    const int m = static_cast<int>(std::lround(mIdeal));
    std::array<int, 3> radii {};
    for (int i = 0; i < 3; ++i) {
        radii[i] = ((i < m ? lower : upper) - 1) / 2;
    }
    return radii;
}

struct Plane {
    std::uint8_t* data;
    int width;
    int height;
    qsizetype stride;
    std::uint8_t* row(int y) const { return data + y * stride; }
};

struct ConstPlane {
    const std::uint8_t* data;
    int width;
    int height;
    qsizetype stride;
    const std::uint8_t* row(int y) const { return data + y * stride; }
};

template <int C> void boxHorizontal(const Plane& src, const Plane& dst, int radius, EdgeMode edges)
{
    const int w = src.width;
    const std::uint32_t mul = static_cast<std::uint32_t>(std::lround(65536.0 / (2 * radius + 1)));
    for (int y = 0; y < src.height; ++y) {
        const std::uint8_t* in = src.row(y);
        std::uint8_t* out = dst.row(y);
        auto at = [&](int x, int c) -> std::uint32_t {
            if (x < 0 || x >= w) {
                if (edges == EdgeMode::zero) {
                    return 0;
                }
                x = std::clamp(x, 0, w - 1);
            }
            return in[x * C + c];
        };
        std::uint32_t sum[C] = {};
        for (int i = -radius; i <= radius; ++i) {
            for (int c = 0; c < C; ++c) {
                sum[c] += at(i, c);
            }
        }
        // Both window ends inside the row between lo and hi: no edge checks there.
        const int lo = std::min(radius, w);
        const int hi = std::max(lo, w - radius - 1);
        auto step = [&](int x) {
            for (int c = 0; c < C; ++c) {
                out[x * C + c] = static_cast<std::uint8_t>((sum[c] * mul + 32768) >> 16);
                sum[c] += at(x + radius + 1, c);
                sum[c] -= at(x - radius, c);
            }
        };
        for (int x = 0; x < lo; ++x) {
            step(x);
        }
        for (int x = lo; x < hi; ++x) {
            const std::uint8_t* add = in + (x + radius + 1) * C;
            const std::uint8_t* sub = in + (x - radius) * C;
            for (int c = 0; c < C; ++c) {
                out[x * C + c] = static_cast<std::uint8_t>((sum[c] * mul + 32768) >> 16);
                sum[c] += add[c];
                sum[c] -= sub[c];
            }
        }
        for (int x = hi; x < w; ++x) {
            step(x);
        }
    }
}

template <int C> void boxVertical(const Plane& src, const Plane& dst, int radius, EdgeMode edges)
{
    const int h = src.height;
    const int n = src.width * C;
    const std::uint32_t mul = static_cast<std::uint32_t>(std::lround(65536.0 / (2 * radius + 1)));
    std::vector<std::uint32_t> acc(static_cast<size_t>(n), 0);
    auto rowAt = [&](int y) -> const std::uint8_t* {
        if (y < 0 || y >= h) {
            if (edges == EdgeMode::zero) {
                return nullptr;
            }
            y = std::clamp(y, 0, h - 1);
        }
        return src.row(y);
    };
    std::uint32_t* a = acc.data();
    for (int i = -radius; i <= radius; ++i) {
        if (const std::uint8_t* r = rowAt(i)) {
            for (int k = 0; k < n; ++k) {
                a[k] += r[k];
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = dst.row(y);
        for (int k = 0; k < n; ++k) {
            out[k] = static_cast<std::uint8_t>((a[k] * mul + 32768) >> 16);
        }
        const std::uint8_t* add = rowAt(y + radius + 1);
        const std::uint8_t* sub = rowAt(y - radius);
        if (add) {
            for (int k = 0; k < n; ++k) {
                a[k] += add[k];
            }
        }
        if (sub) {
            for (int k = 0; k < n; ++k) {
                a[k] -= sub[k];
            }
        }
    }
}

template <int C> void boxBlur(const Plane& plane, double sigmaX, double sigmaY, EdgeMode edges)
{
    const auto rx = boxRadii(sigmaX);
    const auto ry = boxRadii(sigmaY);
    if (rx == std::array<int, 3> {} && ry == std::array<int, 3> {}) {
        return;
    }
    const qsizetype tmpStride = static_cast<qsizetype>(plane.width) * C;
    std::vector<std::uint8_t> tmp(static_cast<size_t>(tmpStride * plane.height));
    const Plane scratch { tmp.data(), plane.width, plane.height, tmpStride };
    for (int pass = 0; pass < 3; ++pass) {
        if (rx[pass] > 0) {
            boxHorizontal<C>(plane, scratch, rx[pass], edges);
            for (int y = 0; y < plane.height; ++y) {
                std::copy_n(scratch.row(y), tmpStride, plane.row(y));
            }
        }
    }
    for (int pass = 0; pass < 3; ++pass) {
        if (ry[pass] > 0) {
            boxVertical<C>(plane, scratch, ry[pass], edges);
            for (int y = 0; y < plane.height; ++y) {
                std::copy_n(scratch.row(y), tmpStride, plane.row(y));
            }
        }
    }
}

// Averages blocks of fx x fy pixels (partial blocks at the far edges average
// what they hold). Rows of a block are summed first, whole rows at a time,
// which the compiler turns into wide vector adds.
template <int C, typename Acc>
void downsampleRows(const ConstPlane& src, int fx, int fy, int smallW, std::uint8_t* small, int firstRow, int endRow)
{
    const int n = src.width * C;
    std::vector<Acc> acc(static_cast<size_t>(n));
    Acc* a = acc.data();
    for (int sy = firstRow; sy < endRow; ++sy) {
        const int y0 = sy * fy;
        const int y1 = std::min(src.height, y0 + fy);
        const std::uint8_t* first = src.row(y0);
        for (int k = 0; k < n; ++k) {
            a[k] = first[k];
        }
        for (int y = y0 + 1; y < y1; ++y) {
            const std::uint8_t* in = src.row(y);
            for (int k = 0; k < n; ++k) {
                a[k] = static_cast<Acc>(a[k] + in[k]);
            }
        }
        std::uint8_t* out = small + static_cast<size_t>(sy) * smallW * C;
        for (int sx = 0; sx < smallW; ++sx) {
            const int x0 = sx * fx;
            const int x1 = std::min(src.width, x0 + fx);
            std::uint32_t sums[C] = {};
            for (int x = x0; x < x1; ++x) {
                for (int c = 0; c < C; ++c) {
                    sums[c] += a[x * C + c];
                }
            }
            const std::uint32_t count = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
            for (int c = 0; c < C; ++c) {
                out[sx * C + c] = static_cast<std::uint8_t>((sums[c] + count / 2) / count);
            }
        }
    }
}

template <int C> std::vector<std::uint8_t> downsample(const ConstPlane& src, int fx, int fy, int smallW, int smallH)
{
    std::vector<std::uint8_t> small(static_cast<size_t>(smallW) * smallH * C);
    // 16-bit column sums hold up to 257 rows of 255.
    const bool narrow = fy <= 257;
    parallelRanges(smallH, std::max(1, 64 / fy), [&](int firstRow, int endRow) {
        if (narrow) {
            downsampleRows<C, std::uint16_t>(src, fx, fy, smallW, small.data(), firstRow, endRow);
        } else {
            downsampleRows<C, std::uint32_t>(src, fx, fy, smallW, small.data(), firstRow, endRow);
        }
    });
    return small;
}

struct Tap {
    int i0;
    int i1;
    std::uint32_t w1; // weight of i1 in 1/256
};

std::vector<Tap> bilinearTaps(int fullSize, int smallSize, int factor)
{
    std::vector<Tap> taps(static_cast<size_t>(fullSize));
    for (int i = 0; i < fullSize; ++i) {
        const double s = (i + 0.5) / factor - 0.5;
        int i0 = static_cast<int>(std::floor(s));
        double t = s - i0;
        if (i0 < 0) {
            i0 = 0;
            t = 0.0;
        }
        if (i0 >= smallSize - 1) {
            i0 = smallSize - 1;
            t = 0.0;
        }
        taps[static_cast<size_t>(i)]
            = { i0, std::min(i0 + 1, smallSize - 1), static_cast<std::uint32_t>(std::lround(t * 256.0)) };
    }
    return taps;
}

// out = r0 and r1 mixed with weight w1 / 256 of r1, from products that
// carry 16 bits of fraction. A function of its own, with n by value, so
// that the byte stores cannot alias the loop bound and the loop vectorises.
void mixRows(const std::uint16_t* r0, const std::uint16_t* r1, std::uint32_t w1, std::uint8_t* out, int n)
{
    // 16-bit weights let the compiler use widening 16 x 16 multiplies.
    const std::uint16_t b = static_cast<std::uint16_t>(w1);
    const std::uint16_t a = static_cast<std::uint16_t>(256 - w1);
    for (int k = 0; k < n; ++k) {
        const std::uint32_t v = static_cast<std::uint32_t>(r0[k] * a) + static_cast<std::uint32_t>(r1[k] * b);
        out[k] = static_cast<std::uint8_t>((v + 32768) >> 16);
    }
}

// Scales the reduced copy back up, bilinearly, into the keep rectangle of
// a full-size plane of fullW x fullH; dst points at keep's top-left pixel.
// The small rows are widened once (exact 16-bit products), then every
// output row mixes two of them: the same integer sums as mixing rows first.
template <int C>
void upsample(const std::vector<std::uint8_t>& small, int smallW, int smallH, int fx, int fy, int fullW, int fullH,
    const QRect& keep, const Plane& dst, const std::vector<Span>* unneeded)
{
    const auto xs = bilinearTaps(fullW, smallW, fx);
    const auto ys = bilinearTaps(fullH, smallH, fy);
    const int firstSmall = ys[static_cast<size_t>(keep.top())].i0;
    const int lastSmall = ys[static_cast<size_t>(keep.bottom())].i1;
    const int n = keep.width() * C;
    std::vector<std::uint16_t> wide(static_cast<size_t>(lastSmall - firstSmall + 1) * n);
    for (int r = firstSmall; r <= lastSmall; ++r) {
        const std::uint8_t* in = &small[static_cast<size_t>(r) * smallW * C];
        std::uint16_t* out = &wide[static_cast<size_t>(r - firstSmall) * n];
        for (int x = 0; x < keep.width(); ++x) {
            const Tap& tx = xs[static_cast<size_t>(keep.left() + x)];
            const std::uint8_t* a = in + tx.i0 * C;
            const std::uint8_t* b = in + tx.i1 * C;
            for (int c = 0; c < C; ++c) {
                out[x * C + c] = static_cast<std::uint16_t>(a[c] * (256 - tx.w1) + b[c] * tx.w1);
            }
        }
    }
    parallelRanges(keep.height(), 32, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            const Tap& ty = ys[static_cast<size_t>(keep.top() + y)];
            const std::uint16_t* r0 = &wide[static_cast<size_t>(ty.i0 - firstSmall) * n];
            const std::uint16_t* r1 = &wide[static_cast<size_t>(ty.i1 - firstSmall) * n];
            std::uint8_t* out = dst.row(y);
            // Columns of the row that are not needed, relative to keep.
            int skipBegin = n;
            int skipEnd = n;
            if (unneeded) {
                const Span& span = (*unneeded)[static_cast<size_t>(keep.top() + y)];
                skipBegin = std::clamp(span.begin - keep.left(), 0, keep.width()) * C;
                skipEnd = std::clamp(span.end - keep.left(), 0, keep.width()) * C;
                if (skipEnd <= skipBegin) {
                    skipBegin = skipEnd = n;
                }
            }
            mixRows(r0, r1, ty.w1, out, skipBegin);
            mixRows(r0 + skipEnd, r1 + skipEnd, ty.w1, out + skipEnd, n - skipEnd);
        }
    });
}

// Sigma per step of reduction for images: below twice this the full-size
// passes are cheap and exact enough.
constexpr double imageSigmaPerStep = 4.0;
// Alpha planes (shadows, drawn at partial opacity) take a coarser copy:
// the bilinear expansion then errs by under one level of 255.
constexpr double planeSigmaPerStep = 3.0;

int reductionFactor(double sigma, int size, double sigmaPerStep = imageSigmaPerStep)
{
    return std::clamp(static_cast<int>(std::floor(sigma / sigmaPerStep)), 1, std::max(1, size / 2));
}

double finiteSigma(double sigma)
{
    return std::isfinite(sigma) ? std::max(sigma, 0.0) : 0.0;
}

// Blurs src (with its edges as given) and writes the keep rectangle of the
// result to dst, which points at keep's top-left pixel. Only for sigmas
// that take the reduced copy; src may be the same memory as dst.
template <int C>
void blurReduced(const ConstPlane& src, double sigmaX, double sigmaY, EdgeMode edges, const QRect& keep,
    const Plane& dst, double sigmaPerStep = imageSigmaPerStep, const std::vector<Span>* unneeded = nullptr)
{
    const int fx = reductionFactor(sigmaX, src.width, sigmaPerStep);
    const int fy = reductionFactor(sigmaY, src.height, sigmaPerStep);
    const int smallW = (src.width + fx - 1) / fx;
    const int smallH = (src.height + fy - 1) / fy;
    auto small = downsample<C>(src, fx, fy, smallW, smallH);
    // Reducing and scaling back blur by about a quarter of the factor squared
    // in variance; take that out of what is left to do.
    auto reduced = [](double sigma, int f) { return std::sqrt(std::max(sigma * sigma - f * f / 4.0, 0.25)) / f; };
    boxBlur<C>(Plane { small.data(), smallW, smallH, static_cast<qsizetype>(smallW) * C }, reduced(sigmaX, fx),
        reduced(sigmaY, fy), edges);
    upsample<C>(small, smallW, smallH, fx, fy, src.width, src.height, keep, dst, unneeded);
}

template <int C>
void blur(const Plane& plane, double sigmaX, double sigmaY, EdgeMode edges, QRect keep,
    double sigmaPerStep = imageSigmaPerStep, const std::vector<Span>* unneeded = nullptr)
{
    if (plane.width <= 0 || plane.height <= 0) {
        return;
    }
    sigmaX = finiteSigma(sigmaX);
    sigmaY = finiteSigma(sigmaY);
    if (reductionFactor(sigmaX, plane.width, sigmaPerStep) == 1
        && reductionFactor(sigmaY, plane.height, sigmaPerStep) == 1) {
        boxBlur<C>(plane, sigmaX, sigmaY, edges);
        return;
    }
    keep = keep.isNull() ? QRect(0, 0, plane.width, plane.height)
                         : keep.intersected(QRect(0, 0, plane.width, plane.height));
    if (keep.isEmpty()) {
        return;
    }
    const Plane dst { plane.row(keep.top()) + keep.left() * C, keep.width(), keep.height(), plane.stride };
    blurReduced<C>(ConstPlane { plane.data, plane.width, plane.height, plane.stride }, sigmaX, sigmaY, edges, keep, dst,
        sigmaPerStep, unneeded);
}

} // namespace

void blurPlane(std::uint8_t* data, int width, int height, qsizetype stride, double sigmaX, double sigmaY,
    EdgeMode edges, const std::vector<Span>& unneeded)
{
    const bool useSpans = unneeded.size() == static_cast<size_t>(std::max(height, 0));
    blur<1>(Plane { data, width, height, stride }, sigmaX, sigmaY, edges, QRect(), planeSigmaPerStep,
        useSpans ? &unneeded : nullptr);
}

void blurImage(QImage& image, double sigmaX, double sigmaY, EdgeMode edges, const QRect& keep)
{
    if (image.isNull()) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    blur<4>(Plane { image.bits(), image.width(), image.height(), image.bytesPerLine() }, sigmaX, sigmaY, edges, keep);
}

QImage blurredArea(const QImage& source, const QRect& window, const QRect& keep, double sigmaX, double sigmaY)
{
    const QRect win = window.intersected(source.rect());
    const QRect area = keep.intersected(win);
    if (source.isNull() || area.isEmpty()) {
        return QImage();
    }
    sigmaX = finiteSigma(sigmaX);
    sigmaY = finiteSigma(sigmaY);
    const QRect local = area.translated(-win.topLeft());
    const bool direct
        = source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_RGB32;
    if (!direct || (reductionFactor(sigmaX, win.width()) == 1 && reductionFactor(sigmaY, win.height()) == 1)) {
        // Small sigmas blur the window in place; other formats need converting anyway.
        QImage work = source.copy(win).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (work.isNull()) {
            return QImage();
        }
        blurImage(work, sigmaX, sigmaY, EdgeMode::clamp, local);
        return work.copy(local);
    }
    QImage out(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) {
        return QImage();
    }
    const std::uint8_t* origin = source.constBits() + win.top() * source.bytesPerLine() + win.left() * 4;
    blurReduced<4>(ConstPlane { origin, win.width(), win.height(), source.bytesPerLine() }, sigmaX, sigmaY,
        EdgeMode::clamp, local, Plane { out.bits(), out.width(), out.height(), out.bytesPerLine() });
    return out;
}

} // namespace GaussianBlur
