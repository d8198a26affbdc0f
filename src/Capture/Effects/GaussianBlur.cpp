/*
 * Blurs 8-bit planes and four-channel images in place, approximating a Gaussian with three box
 * passes along each axis. Both entry points wrap their pixels in a Plane and call blur, whose
 * template argument C is the number of bytes per pixel. For a large sigma the picture is first
 * averaged down, blurred at the small size and interpolated back, which keeps the cost from
 * growing with sigma. The keep rectangle limits what this last step writes; the full-size path
 * changes the whole plane.
 */
#include "Capture/Effects/GaussianBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <vector>

namespace GaussianBlur {
namespace {

    // Runs body(begin, end) over [0, count) split across a few threads; rows
    // of the reduce and expand steps are independent of each other.
    template<typename Body>
    void parallelRanges(int count, Body body)
    {
        // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into
        // one thread.
        const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
        if (threads == 1 || count < 64) {
            body(0, count);
            return;
        }
        std::vector<std::thread> workers;
        // Rounded up so that the chunks cover all of count: 100 rows on 8 threads give chunks of
        // 13, seven for the workers, the last of them 91 to 100, and rows 0 to 13 for the calling
        // thread.
        const int chunk = (count + threads - 1) / threads;
        for (int begin = chunk; begin < count; begin += chunk) {
            workers.emplace_back(body, begin, std::min(count, begin + chunk));
        }
        body(0, std::min(count, chunk));
        // The bodies use references to the caller's locals, so all workers must end before this
        // returns.
        for (auto& worker : workers) {
            worker.join();
        }
    }

    // Radii of three box passes whose sum approximates a Gaussian of sigma.
    std::array<int, 3> boxRadii(double sigma)
    {
        // Written as a negation so that NaN also ends up here.
        if (!(sigma > 0.0)) {
            return {0, 0, 0};
        }
        // Picks two neighbouring odd widths and how many passes use the smaller. For sigma 2 the
        // ideal width is the root of 17, about 4.12, so lower is 3 and upper 5; mIdeal is 1.5 and
        // m is 2. The passes are 3, 3 and 5 wide, with radii 1, 1 and 2.
        const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
        int lower = static_cast<int>(std::floor(ideal));
        // A window needs an odd width to have a pixel at its centre; an even one would shift the
        // picture.
        if (lower % 2 == 0) {
            --lower;
        }
        lower = std::max(lower, 1);
        const int upper = lower + 2;
        const double mIdeal
            = (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
        const int m = static_cast<int>(std::lround(mIdeal));
        std::array<int, 3> radii{};
        for (int i = 0; i < 3; ++i) {
            radii[i] = ((i < m ? lower : upper) - 1) / 2;
        }
        return radii;
    }

    // A view of pixels owned elsewhere. The stride is the distance between rows in bytes and may
    // be larger than the pixels of a row need.
    struct Plane {
        std::uint8_t* data;
        int width;
        int height;
        qsizetype stride;
        std::uint8_t* row(int y) const { return data + y * stride; }
    };

    // Keeps a running sum of the 2 * radius + 1 pixels around x, so the cost per pixel does not
    // depend on the radius. The source and destination must be different buffers, because pixels
    // left of x are still read after their results are written.
    template<int C>
    void boxHorizontal(const Plane& src, const Plane& dst, int radius, EdgeMode edges)
    {
        const int w = src.width;
        // The division by the window width becomes a multiplication in 1/65536 units. With radius
        // 1 the factor is 21845, and three pixels of 255 sum to 765, which gives 255 again after
        // the rounding shift.
        const std::uint32_t mul = static_cast<std::uint32_t>(std::lround(65536.0 / (2 * radius + 1)));
        for (int y = 0; y < src.height; ++y) {
            const std::uint8_t* in = src.row(y);
            std::uint8_t* out = dst.row(y);
            auto at = [&](int x, int c) -> std::uint32_t {
                if (x < 0 || x >= w) {
                    if (edges == EdgeMode::zero) {
                        return 0;
                    }
                    // Outside the row this mode repeats the nearest edge pixel, so the borders do
                    // not darken.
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
            // With 10 pixels and radius 2 the fast loop runs from 2 to 6, and at 6 it adds pixel
            // 9, the last one. If the window is wider than the row, hi equals lo and the checked
            // loops do all the work.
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

    // The same running sum, kept for a whole row of bytes at once, so that memory is walked along
    // the rows instead of down each column.
    template<int C>
    void boxVertical(const Plane& src, const Plane& dst, int radius, EdgeMode edges)
    {
        const int h = src.height;
        const int n = src.width * C;
        const std::uint32_t mul = static_cast<std::uint32_t>(std::lround(65536.0 / (2 * radius + 1)));
        std::vector<std::uint32_t> acc(static_cast<size_t>(n), 0);
        auto rowAt = [&](int y) -> const std::uint8_t* {
            if (y < 0 || y >= h) {
                if (edges == EdgeMode::zero) {
                    // A null row stands for zeros: the loops below skip it and the sums stay as
                    // they are.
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

    // Runs the three horizontal passes and then the three vertical ones. Each result is copied
    // back into the plane, because the next pass has to read what the previous one wrote.
    template<int C>
    void boxBlur(const Plane& plane, double sigmaX, double sigmaY, EdgeMode edges)
    {
        const auto rx = boxRadii(sigmaX);
        const auto ry = boxRadii(sigmaY);
        // Small sigmas end here too: at 0.5 all three widths come out as 1, so the radii are 0 and
        // the plane stays untouched.
        if (rx == std::array<int, 3>{} && ry == std::array<int, 3>{}) {
            return;
        }
        const qsizetype tmpStride = static_cast<qsizetype>(plane.width) * C;
        std::vector<std::uint8_t> tmp(static_cast<size_t>(tmpStride * plane.height));
        const Plane scratch{tmp.data(), plane.width, plane.height, tmpStride};
        for (int pass = 0; pass < 3; ++pass) {
            if (rx[pass] > 0) {
                boxHorizontal<C>(plane, scratch, rx[pass], edges);
                // Copied row by row, since the scratch rows are packed while the plane's may have
                // padding that must be left alone.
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
    // what they hold).
    template<int C>
    std::vector<std::uint8_t> downsample(const Plane& src, int fx, int fy, int smallW, int smallH)
    {
        std::vector<std::uint8_t> small(static_cast<size_t>(smallW) * smallH * C);
        std::vector<int> blockOf(static_cast<size_t>(src.width));
        for (int x = 0; x < src.width; ++x) {
            // The byte offset of each column's block, worked out once so that the inner loop needs
            // no division.
            blockOf[static_cast<size_t>(x)] = (x / fx) * C;
        }
        parallelRanges(smallH, [&](int firstRow, int endRow) {
        // One set of sums per range, so the threads share nothing that they write.
        std::vector<std::uint32_t> sums(static_cast<size_t>(smallW) * C);
        for (int sy = firstRow; sy < endRow; ++sy) {
            std::fill(sums.begin(), sums.end(), 0);
            const int y0 = sy * fy;
            const int y1 = std::min(src.height, y0 + fy);
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* in = src.row(y);
                for (int x = 0; x < src.width; ++x) {
                    std::uint32_t* s = &sums[static_cast<size_t>(blockOf[static_cast<size_t>(x)])];
                    for (int c = 0; c < C; ++c) {
                        s[c] += in[x * C + c];
                    }
                }
            }
            std::uint8_t* out = &small[static_cast<size_t>(sy) * smallW * C];
            for (int sx = 0; sx < smallW; ++sx) {
                // The last block may be narrower: with 10 columns in blocks of 4 the third block
                // holds 10 - 8 = 2. Dividing by the real number of pixels keeps it from coming out
                // too dark.
                const int cols = std::min(src.width, (sx + 1) * fx) - sx * fx;
                const std::uint32_t count = static_cast<std::uint32_t>(cols * (y1 - y0));
                for (int c = 0; c < C; ++c) {
                    out[sx * C + c] = static_cast<std::uint8_t>((sums[static_cast<size_t>(sx) * C + c] + count / 2) / count);
                }
            }
        }
        });
        return small;
    }

    // The two reduced samples that a full-size position lies between; i0 has the remaining weight,
    // 256 - w1.
    struct Tap {
        int i0;
        int i1;
        std::uint32_t w1; // weight of i1 in 1/256
    };

    std::vector<Tap> bilinearTaps(int fullSize, int smallSize, int factor)
    {
        std::vector<Tap> taps(static_cast<size_t>(fullSize));
        for (int i = 0; i < fullSize; ++i) {
            // Maps pixel centres, not corners, so the picture does not shift. With factor 4, pixel
            // 5 falls at 0.875, which mixes samples 0 and 1 with w1 = 224; pixel 0 falls at -0.375
            // and is held at sample 0.
            const double s = (i + 0.5) / factor - 0.5;
            int i0 = static_cast<int>(std::floor(s));
            double t = s - i0;
            if (i0 < 0) {
                i0 = 0;
                t = 0.0;
            }
            // Beyond the centre of the last sample there is nothing to mix with, so that sample is
            // repeated.
            if (i0 >= smallSize - 1) {
                i0 = smallSize - 1;
                t = 0.0;
            }
            taps[static_cast<size_t>(i)]
                = {i0, std::min(i0 + 1, smallSize - 1), static_cast<std::uint32_t>(std::lround(t * 256.0))};
        }
        return taps;
    }

    template<int C>
    void upsample(const std::vector<std::uint8_t>& small, int smallW, int smallH, int fx, int fy, const Plane& dst,
        const QRect& keep)
    {
        const auto xs = bilinearTaps(dst.width, smallW, fx);
        const auto ys = bilinearTaps(dst.height, smallH, fy);
        // The ranges count from the top of keep. An empty keep gives no rows, and the plane then
        // retains its unblurred pixels.
        parallelRanges(keep.height(), [&](int firstRow, int endRow) {
        std::vector<std::uint32_t> mixed(static_cast<size_t>(smallW) * C);
        for (int y = keep.top() + firstRow; y < keep.top() + endRow; ++y) {
            const Tap& ty = ys[static_cast<size_t>(y)];
            const std::uint8_t* r0 = &small[static_cast<size_t>(ty.i0) * smallW * C];
            const std::uint8_t* r1 = &small[static_cast<size_t>(ty.i1) * smallW * C];
            const std::uint32_t w1 = ty.w1;
            const std::uint32_t w0 = 256 - w1;
            for (int k = 0; k < smallW * C; ++k) {
                // Two reduced rows are mixed once per output row, before the horizontal step. The
                // values stay scaled by 256 so that rounding happens once, at the end.
                mixed[static_cast<size_t>(k)] = r0[k] * w0 + r1[k] * w1;
            }
            std::uint8_t* out = dst.row(y);
            for (int x = keep.left(); x <= keep.right(); ++x) {
                const Tap& tx = xs[static_cast<size_t>(x)];
                const std::uint32_t* a = &mixed[static_cast<size_t>(tx.i0) * C];
                const std::uint32_t* b = &mixed[static_cast<size_t>(tx.i1) * C];
                for (int c = 0; c < C; ++c) {
                    // Both weights add up to 256 * 256, so the largest value is 255 * 65536, which
                    // fits in 32 bits with the rounding term.
                    const std::uint32_t v = a[c] * (256 - tx.w1) + b[c] * tx.w1;
                    out[x * C + c] = static_cast<std::uint8_t>((v + 32768) >> 16);
                }
            }
        }
        });
    }

    // Below this sigma the full-size passes are cheap and exact enough.
    constexpr double reducedSigma = 4.0;

    template<int C>
    void blur(const Plane& plane, double sigmaX, double sigmaY, EdgeMode edges, QRect keep)
    {
        if (plane.width <= 0 || plane.height <= 0) {
            return;
        }
        // Negative, infinite and NaN sigmas count as no blur along that axis.
        sigmaX = std::isfinite(sigmaX) ? std::max(sigmaX, 0.0) : 0.0;
        sigmaY = std::isfinite(sigmaY) ? std::max(sigmaY, 0.0) : 0.0;
        // The factor grows by one for each 4 of sigma: 13 gives 3, and 8 is the first to give 2.
        // The cap at half the size leaves at least two samples along an axis that is reduced.
        const int fx = std::clamp(static_cast<int>(std::floor(sigmaX / reducedSigma)), 1, std::max(1, plane.width / 2));
        const int fy = std::clamp(static_cast<int>(std::floor(sigmaY / reducedSigma)), 1, std::max(1, plane.height / 2));
        if (fx == 1 && fy == 1) {
            boxBlur<C>(plane, sigmaX, sigmaY, edges);
            return;
        }
        const int smallW = (plane.width + fx - 1) / fx;
        const int smallH = (plane.height + fy - 1) / fy;
        auto small = downsample<C>(plane, fx, fy, smallW, smallH);
        // Reducing and scaling back blur by about a quarter of the factor squared
        // in variance; take that out of what is left to do.
        auto reduced = [](double sigma, int f) {
            // For sigma 20 and factor 5 this is the root of 400 - 6.25, divided by 5, or about
            // 3.97 reduced pixels. The lower bound of 0.25 keeps the root valid; an unreduced axis
            // with sigma 0 gets 0.5, for which boxRadii gives no blur.
            return std::sqrt(std::max(sigma * sigma - f * f / 4.0, 0.25)) / f;
        };
        boxBlur<C>(Plane{small.data(), smallW, smallH, static_cast<qsizetype>(smallW) * C}, reduced(sigmaX, fx),
            reduced(sigmaY, fy), edges);
        // A null keep stands for the whole plane; any other is cut to the plane, as upsample
        // indexes with it unchecked.
        keep = keep.isNull() ? QRect(0, 0, plane.width, plane.height)
                             : keep.intersected(QRect(0, 0, plane.width, plane.height));
        upsample<C>(small, smallW, smallH, fx, fy, plane, keep);
    }

} // namespace

// The caller keeps ownership of the data, which must hold height rows at the given stride with one
// byte per pixel.
void blurPlane(std::uint8_t* data, int width, int height, qsizetype stride, double sigmaX, double sigmaY,
    EdgeMode edges)
{
    blur<1>(Plane{data, width, height, stride}, sigmaX, sigmaY, edges, QRect());
}

void blurImage(QImage& image, double sigmaX, double sigmaY, EdgeMode edges, const QRect& keep)
{
    if (image.isNull()) {
        return;
    }
    // Averaging needs premultiplied colours, or the hidden colour of transparent pixels would
    // bleed into their neighbours. An image in another format stays converted afterwards.
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    // bits() detaches the image first, so other QImage copies that share its pixels do not change.
    blur<4>(Plane{image.bits(), image.width(), image.height(), image.bytesPerLine()}, sigmaX, sigmaY, edges, keep);
}

} // namespace GaussianBlur
