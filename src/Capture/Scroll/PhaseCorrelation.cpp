#include "Capture/Scroll/PhaseCorrelation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <vector>

namespace PhaseCorrelation {

namespace {

struct Complex {
    float re = 0;
    float im = 0;
};

// Columns beyond this are box-averaged first: the vertical translation keeps
// full resolution, and the horizontal one only has to be told from zero.
constexpr int maximumColumns = 128;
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

// In-place radix-2 transform of n = 2^k values; the inverse is unscaled.
class Fft {
public:
    explicit Fft(int n)
        : m_n(n)
        , m_twiddles(static_cast<size_t>(n / 2))
        , m_reversed(static_cast<size_t>(n))
    {
        for (int i = 0; i < n / 2; ++i) {
            const double angle = -2.0 * std::numbers::pi * i / n;
            m_twiddles[i] = { float(std::cos(angle)), float(std::sin(angle)) };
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

    void run(Complex* data, bool inverse) const
    {
        for (int i = 0; i < m_n; ++i) {
            if (i < m_reversed[i]) {
                std::swap(data[i], data[m_reversed[i]]);
            }
        }
        const float sign = inverse ? -1.0f : 1.0f;
        for (int size = 2; size <= m_n; size <<= 1) {
            const int half = size / 2;
            const int stride = m_n / size;
            for (int start = 0; start < m_n; start += size) {
                for (int k = 0; k < half; ++k) {
                    const Complex w = m_twiddles[size_t(k) * stride];
                    const float wim = sign * w.im;
                    Complex& a = data[start + k];
                    Complex& b = data[start + k + half];
                    const float tre = b.re * w.re - b.im * wim;
                    const float tim = b.re * wim + b.im * w.re;
                    b = { a.re - tre, a.im - tim };
                    a = { a.re + tre, a.im + tim };
                }
            }
        }
    }

private:
    int m_n;
    std::vector<Complex> m_twiddles;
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

    // Both real images in one complex transform: previous real, current
    // imaginary. Rows first, then transposed so that the columns are rows.
    std::vector<Complex> grid(size_t(nx) * ny);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const float w = wx[x] * wy[y];
            grid[size_t(y) * nx + x] = { a[size_t(y) * columns + x] * w, b[size_t(y) * columns + x] * w };
        }
    }
    const Fft rowFft(nx);
    const Fft columnFft(ny);
    for (int y = 0; y < rows; ++y) {
        rowFft.run(grid.data() + size_t(y) * nx, false);
    }
    std::vector<Complex> spectrum(size_t(nx) * ny);
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x) {
            spectrum[size_t(x) * ny + y] = grid[size_t(y) * nx + x];
        }
    }
    for (int x = 0; x < nx; ++x) {
        columnFft.run(spectrum.data() + size_t(x) * ny, false);
    }

    // Cross-power spectrum P · conj(C), normalised to unit magnitude, from
    // Z = P + iC: P(k) = (Z(k) + conj Z(-k)) / 2, C(k) = (Z(k) - conj Z(-k)) / 2i.
    std::vector<Complex> cross(spectrum.size());
    float largest = 0;
    for (int x = 0; x < nx; ++x) {
        const int mx = (nx - x) & (nx - 1);
        for (int y = 0; y < ny; ++y) {
            const int my = (ny - y) & (ny - 1);
            const Complex z = spectrum[size_t(x) * ny + y];
            const Complex zm = spectrum[size_t(mx) * ny + my];
            const Complex p { 0.5f * (z.re + zm.re), 0.5f * (z.im - zm.im) };
            const Complex c { 0.5f * (z.im + zm.im), -0.5f * (z.re - zm.re) };
            const Complex product { p.re * c.re + p.im * c.im, p.im * c.re - p.re * c.im };
            cross[size_t(x) * ny + y] = product;
            largest = std::max(largest, std::hypot(product.re, product.im));
        }
    }
    if (!(largest > 0)) {
        return std::nullopt;
    }
    const float floor = largest * 1e-6f;
    for (Complex& value : cross) {
        const float magnitude = std::hypot(value.re, value.im);
        value = magnitude > floor ? Complex { value.re / magnitude, value.im / magnitude } : Complex {};
    }
    cross[0] = {};

    // Back to the correlation surface, still transposed: surface[x * ny + y].
    for (int x = 0; x < nx; ++x) {
        columnFft.run(cross.data() + size_t(x) * ny, true);
    }
    std::vector<Complex> line(static_cast<size_t>(nx));
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x) {
            line[x] = cross[size_t(x) * ny + y];
        }
        rowFft.run(line.data(), true);
        for (int x = 0; x < nx; ++x) {
            cross[size_t(x) * ny + y] = line[x];
        }
    }
    const auto at = [&](int x, int y) { return cross[size_t((x + nx) % nx) * ny + size_t((y + ny) % ny)].re; };
    int peakX = 0;
    int peakY = 0;
    float peak = -std::numeric_limits<float>::infinity();
    double energy = 0;
    for (int x = 0; x < nx; ++x) {
        for (int y = 0; y < ny; ++y) {
            const float v = cross[size_t(x) * ny + y].re;
            energy += double(v) * v;
            if (v > peak) {
                peak = v;
                peakX = x;
                peakY = y;
            }
        }
    }
    const double rms = std::sqrt(energy / double(cross.size()));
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
