#include "ScrollCapture/Stitching/PhaseCorrelation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <vector>

namespace PhaseCorrelation {

namespace {

// Columns beyond this are box-averaged first: the vertical translation keeps
// full resolution, and the horizontal one only has to be told from zero.
constexpr int maximumColumns = 64;
// The peak must be this many times the root mean square of the surface; the
// highest of pure noise over 10^5 points lies near 5.
constexpr double minimumPeakRatio = 10.0;

int nextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n) {
        p <<= 1;
    }
    return p;
}

// A grid of complex values, real and imaginary parts apart, row-major.
struct Grid {
    int columns = 0;
    int rows = 0;
    std::vector<float> re;
    std::vector<float> im;

    Grid(int columnCount, int rowCount)
        : columns(columnCount)
        , rows(rowCount)
        , re(size_t(columnCount) * rowCount, 0.0f)
        , im(size_t(columnCount) * rowCount, 0.0f)
    {
    }
    size_t at(int x, int y) const { return size_t(y) * columns + x; }
};

// Radix-2 transforms of length n = 2^k; the inverse is unscaled.
class Fft {
public:
    explicit Fft(int n)
        : m_n(n)
        , m_cos(size_t(std::max(n / 2, 1)))
        , m_sin(size_t(std::max(n / 2, 1)))
        , m_reversed(size_t(n))
    {
        for (int i = 0; i < n / 2; ++i) {
            const double angle = -2.0 * std::numbers::pi * i / n;
            m_cos[i] = float(std::cos(angle));
            m_sin[i] = float(std::sin(angle));
        }
        int bits = 0;
        while ((1 << bits) < n) {
            ++bits;
        }
        for (int i = 0; i < n; ++i) {
            int r = 0;
            for (int b = 0; b < bits; ++b) {
                r |= ((i >> b) & 1) << (bits - 1 - b);
            }
            m_reversed[i] = r;
        }
    }

    // One sequence of n contiguous values.
    void run(float* re, float* im, bool inverse) const
    {
        for (int i = 0; i < m_n; ++i) {
            if (i < m_reversed[i]) {
                std::swap(re[i], re[m_reversed[i]]);
                std::swap(im[i], im[m_reversed[i]]);
            }
        }
        const float sign = inverse ? -1.0f : 1.0f;
        for (int size = 2; size <= m_n; size <<= 1) {
            const int half = size / 2;
            const int stride = m_n / size;
            for (int start = 0; start < m_n; start += size) {
                for (int k = 0; k < half; ++k) {
                    butterfly(re, im, start + k, start + k + half, m_cos[k * stride], sign * m_sin[k * stride]);
                }
            }
        }
    }

    // Every column of the grid at once (n = grid rows): the butterflies
    // combine whole rows, so the inner loop runs along the row.
    void runColumns(Grid& grid, bool inverse) const
    {
        const int width = grid.columns;
        for (int i = 0; i < m_n; ++i) {
            if (i < m_reversed[i]) {
                std::swap_ranges(grid.re.begin() + grid.at(0, i), grid.re.begin() + grid.at(0, i) + width,
                    grid.re.begin() + grid.at(0, m_reversed[i]));
                std::swap_ranges(grid.im.begin() + grid.at(0, i), grid.im.begin() + grid.at(0, i) + width,
                    grid.im.begin() + grid.at(0, m_reversed[i]));
            }
        }
        const float sign = inverse ? -1.0f : 1.0f;
        for (int size = 2; size <= m_n; size <<= 1) {
            const int half = size / 2;
            const int stride = m_n / size;
            for (int start = 0; start < m_n; start += size) {
                for (int k = 0; k < half; ++k) {
                    const float wr = m_cos[k * stride];
                    const float wi = sign * m_sin[k * stride];
                    float* __restrict ar = grid.re.data() + grid.at(0, start + k);
                    float* __restrict ai = grid.im.data() + grid.at(0, start + k);
                    float* __restrict br = grid.re.data() + grid.at(0, start + k + half);
                    float* __restrict bi = grid.im.data() + grid.at(0, start + k + half);
                    for (int x = 0; x < width; ++x) {
                        const float tr = br[x] * wr - bi[x] * wi;
                        const float ti = br[x] * wi + bi[x] * wr;
                        br[x] = ar[x] - tr;
                        bi[x] = ai[x] - ti;
                        ar[x] += tr;
                        ai[x] += ti;
                    }
                }
            }
        }
    }

private:
    static void butterfly(float* re, float* im, int a, int b, float wr, float wi)
    {
        const float tr = re[b] * wr - im[b] * wi;
        const float ti = re[b] * wi + im[b] * wr;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
    }

    int m_n;
    std::vector<float> m_cos;
    std::vector<float> m_sin;
    std::vector<int> m_reversed;
};

// Flat in the middle, a cosine taper over an eighth at each end, so that the
// borders of the crop do not correlate with themselves.
std::vector<float> taper(int length)
{
    std::vector<float> weights(static_cast<size_t>(length), 1.0f);
    const int edge = std::max(length / 8, 1);
    for (int i = 0; i < edge && i < length; ++i) {
        const float w = 0.5f * (1.0f - float(std::cos(std::numbers::pi * (i + 0.5) / edge)));
        weights[i] = w;
        weights[length - 1 - i] = std::min(weights[length - 1 - i], w);
    }
    return weights;
}

// The image box-averaged to `columns` columns, as floats with the mean removed.
std::vector<float> reduced(const GrayImage& image, int factor, int columns)
{
    std::vector<float> out(size_t(columns) * image.height);
    double sum = 0;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.pixels + ptrdiff_t(y) * image.bytesPerRow;
        for (int c = 0; c < columns; ++c) {
            int value = 0;
            for (int i = 0; i < factor; ++i) {
                value += row[c * factor + i];
            }
            const float v = float(value) / float(factor);
            out[size_t(y) * columns + c] = v;
            sum += v;
        }
    }
    const float mean = float(sum / double(out.size()));
    for (float& v : out) {
        v -= mean;
    }
    return out;
}

// Mean absolute difference of the rows both images share at a vertical shift.
double rowDifference(const std::vector<float>& a, const std::vector<float>& b, int columns, int height, int shift)
{
    double sum = 0;
    long count = 0;
    for (int y = std::max(0, -shift); y < height && y + shift < height; ++y) {
        const float* current = b.data() + size_t(y) * columns;
        const float* previous = a.data() + size_t(y + shift) * columns;
        for (int c = 0; c < columns; ++c) {
            sum += std::abs(current[c] - previous[c]);
        }
        count += columns;
    }
    return count > 0 ? sum / double(count) : std::numeric_limits<double>::infinity();
}

// Offset of the apex of the parabola through three samples, within ±0.5.
double parabolicOffset(float before, float at, float after)
{
    const double curvature = double(before) - 2.0 * at + after;
    if (curvature >= 0) {
        return 0;
    }
    return std::clamp(0.5 * (double(before) - after) / curvature, -0.5, 0.5);
}

} // namespace

std::optional<Translation> estimate(const GrayImage& previous, const GrayImage& current)
{
    if (previous.width != current.width || previous.height != current.height || previous.width < 4
        || previous.height < 4 || !previous.pixels || !current.pixels) {
        return std::nullopt;
    }
    const int factor = (previous.width + maximumColumns - 1) / maximumColumns;
    const int columns = previous.width / factor;
    const int rows = previous.height;
    const int nx = nextPowerOfTwo(columns);
    const int ny = nextPowerOfTwo(rows);
    const std::vector<float> a = reduced(previous, factor, columns);
    const std::vector<float> b = reduced(current, factor, columns);
    const std::vector<float> wx = taper(columns);
    const std::vector<float> wy = taper(rows);
    const Fft rowFft(nx);
    const Fft columnFft(ny);

    // Both real images in one complex transform: previous real, current
    // imaginary.
    Grid z(nx, ny);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const float w = wx[x] * wy[y];
            z.re[z.at(x, y)] = a[size_t(y) * columns + x] * w;
            z.im[z.at(x, y)] = b[size_t(y) * columns + x] * w;
        }
        rowFft.run(z.re.data() + z.at(0, y), z.im.data() + z.at(0, y), false);
    }
    columnFft.runColumns(z, false);

    // Cross-power spectrum P · conj(C), normalised to unit magnitude, from
    // Z = P + iC: P(k) = (Z(k) + conj Z(-k)) / 2, C(k) = (Z(k) - conj Z(-k)) / 2i.
    Grid cross(nx, ny);
    float largest = 0;
    for (int y = 0; y < ny; ++y) {
        const int my = (ny - y) & (ny - 1);
        for (int x = 0; x < nx; ++x) {
            const int mx = (nx - x) & (nx - 1);
            const float zr = z.re[z.at(x, y)];
            const float zi = z.im[z.at(x, y)];
            const float mr = z.re[z.at(mx, my)];
            const float mi = z.im[z.at(mx, my)];
            const float pr = 0.5f * (zr + mr);
            const float pi = 0.5f * (zi - mi);
            const float cr = 0.5f * (zi + mi);
            const float ci = -0.5f * (zr - mr);
            const float re = pr * cr + pi * ci;
            const float im = pi * cr - pr * ci;
            cross.re[cross.at(x, y)] = re;
            cross.im[cross.at(x, y)] = im;
            largest = std::max(largest, re * re + im * im);
        }
    }
    if (!(largest > 0)) {
        return std::nullopt;
    }
    // Compared squared: a magnitude below a millionth of the largest counts
    // as none.
    const float floor = largest * 1e-12f;
    for (size_t i = 0; i < cross.re.size(); ++i) {
        const float squared = cross.re[i] * cross.re[i] + cross.im[i] * cross.im[i];
        const float scale = squared > floor ? 1.0f / std::sqrt(squared) : 0.0f;
        cross.re[i] *= scale;
        cross.im[i] *= scale;
    }
    cross.re[0] = 0;
    cross.im[0] = 0;

    // Back to the correlation surface; its real part is the correlation.
    columnFft.runColumns(cross, true);
    for (int y = 0; y < ny; ++y) {
        rowFft.run(cross.re.data() + cross.at(0, y), cross.im.data() + cross.at(0, y), true);
    }
    const std::vector<float>& surface = cross.re;
    const auto at = [&](int x, int y) { return surface[cross.at((x + nx) % nx, (y + ny) % ny)]; };
    // Energy and highest value in eight lanes, so that the pass vectorises.
    constexpr int lanes = 8;
    float laneEnergy[lanes] = {};
    float laneHighest[lanes];
    std::fill_n(laneHighest, lanes, -std::numeric_limits<float>::infinity());
    for (size_t i = 0; i + lanes <= surface.size(); i += lanes) {
        for (int l = 0; l < lanes; ++l) {
            const float v = surface[i + l];
            laneEnergy[l] += v * v;
            laneHighest[l] = std::max(laneHighest[l], v);
        }
    }
    double energy = 0;
    float highest = -std::numeric_limits<float>::infinity();
    for (int l = 0; l < lanes; ++l) {
        energy += laneEnergy[l];
        highest = std::max(highest, laneHighest[l]);
    }
    const size_t peakIndex = size_t(std::find(surface.begin(), surface.end(), highest) - surface.begin());
    const float peak = surface[peakIndex];
    const int peakX = int(peakIndex % size_t(nx));
    const int peakY = int(peakIndex / size_t(nx));
    const double rms = std::sqrt(energy / double(surface.size()));
    if (!(rms > 0) || peak < minimumPeakRatio * rms) {
        return std::nullopt;
    }

    // The surface is circular: a peak at y stands for y or y - ny. Where both
    // are possible, the one under which the rows agree better wins.
    int shiftY = peakY;
    if (peakY != 0 && peakY - ny > -rows) {
        const int other = peakY - ny;
        if (peakY >= rows || rowDifference(a, b, columns, rows, other) < rowDifference(a, b, columns, rows, peakY)) {
            shiftY = other;
        }
    }
    const int shiftX = peakX > nx / 2 ? peakX - nx : peakX;
    Translation translation;
    translation.ty = shiftY + parabolicOffset(at(peakX, peakY - 1), peak, at(peakX, peakY + 1));
    translation.tx = (shiftX + parabolicOffset(at(peakX - 1, peakY), peak, at(peakX + 1, peakY))) * factor;
    return translation;
}

} // namespace PhaseCorrelation
