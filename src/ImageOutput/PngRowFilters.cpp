/*
 * Picks and applies PNG row filters, which replace each byte by its difference from a prediction
 * made from neighbouring bytes. Both entry points walk a row in the same three parts: the first
 * pixel, which has no left neighbour, then blocks of sixteen bytes with SSE2, then the remaining
 * bytes singly. Predictions come from the unfiltered rows, not from earlier output, which is why
 * sixteen bytes can be handled at once. The scalar and vector helpers must agree exactly, or the
 * result would depend on a byte's place in the row.
 */
#include "ImageOutput/PngRowFilters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Distance from zero with the byte read as signed: 254 stands for -2 and gives 2, while 128 gives
// 128.
inline uint32_t magnitude(uint8_t filtered)
{
    return filtered < 128 ? filtered : 256u - filtered;
}

// With p = a + b - c, the distances from p to a, b and c reduce to these three. For a = 10, b =
// 20, c = 12 they are 8, 2 and 6, so b is chosen. The tie order a, b, c has to match the
// decoder's.
inline uint8_t paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return uint8_t((pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c));
}

// What each filter predicts a byte from: a to its left, b above, c above a.
// Filter 0 predicts nothing.
inline uint8_t predict(int filter, uint8_t a, uint8_t b, uint8_t c)
{
    switch (filter) {
    case 1:
        return a;
    case 2:
        return b;
    case 3:
        // The sum can reach 510, so it is formed in unsigned before halving, which rounds down.
        return uint8_t((unsigned(a) + b) >> 1);
    case 4:
        return paeth(a, b, c);
    default:
        return 0;
    }
}

#if defined(__SSE2__)

// Sixteen bytes at a time, the same arithmetic as above on unsigned bytes.
struct Lanes {
    __m128i x, a, b, c;

    // Needs i >= bpp and sixteen readable bytes from i in both rows; the loads need no alignment.
    Lanes(const uint8_t* cur, const uint8_t* prev, size_t i, int bpp)
        : x(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i)))
        , a(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i - bpp)))
        , b(_mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i)))
        , c(_mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i - bpp)))
    {
    }
};

inline __m128i absoluteDifference(__m128i x, __m128i y)
{
    // Saturation turns the negative difference into 0, so the OR keeps the other one: 10 and 250
    // give 0 | 240.
    return _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
}

// SSE2 has no unsigned byte comparison of this kind; the minimum equals x exactly when x <= y.
inline __m128i atMost(__m128i x, __m128i y)
{
    return _mm_cmpeq_epi8(_mm_min_epu8(x, y), x);
}

// Each mask byte must be all ones or all zeros, as the compare instructions leave it.
inline __m128i choose(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Takes the rounding back where a + b is odd, which the lowest bit of a ^ b shows: 3 and 4 average
// to 4 there, less 1 gives 3.
inline __m128i averageDown(__m128i a, __m128i b)
{
    // _mm_avg_epu8 rounds halves up.
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

inline __m128i paethLanes(__m128i a, __m128i b, __m128i c)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i pa = absoluteDifference(b, c);
    const __m128i pb = absoluteDifference(a, c);
    // |a + b - 2c| = |(b - c) + (a - c)|: the sum of the two distances when
    // both lie on one side of c, else their difference. A sum that saturates
    // at 255 still compares as the true one against pa and pb.
    const __m128i bBelow = _mm_cmpeq_epi8(_mm_subs_epu8(b, c), zero);
    // A value equal to c counts as below it. Its distance is then 0, so sum and difference give
    // the same pc.
    const __m128i aBelow = _mm_cmpeq_epi8(_mm_subs_epu8(a, c), zero);
    const __m128i oneSide = _mm_cmpeq_epi8(bBelow, aBelow);
    const __m128i pc = choose(oneSide, _mm_adds_epu8(pa, pb), absoluteDifference(pa, pb));
    const __m128i takeA = _mm_and_si128(atMost(pa, pb), atMost(pa, pc));
    return choose(takeA, a, choose(atMost(pb, pc), b, c));
}

inline __m128i predictLanes(int filter, const Lanes& l)
{
    switch (filter) {
    case 1:
        return l.a;
    case 2:
        return l.b;
    case 3:
        return averageDown(l.a, l.b);
    case 4:
        return paethLanes(l.a, l.b, l.c);
    default:
        return _mm_setzero_si128();
    }
}

// The unsigned minimum of v and -v equals magnitude(v), including 128, which negates to itself.
// The sum against zero then adds each group of eight bytes into a 64-bit half.
inline __m128i magnitudeSum(__m128i filtered)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_sad_epu8(_mm_min_epu8(filtered, _mm_sub_epi8(zero, filtered)), zero);
}

inline uint64_t total(__m128i sums)
{
    return uint64_t(_mm_cvtsi128_si64(sums)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

#endif

} // namespace

namespace PngRowFilters {

int cheapest(const uint8_t* cur, const uint8_t* prev, size_t n, int bpp)
{
    uint64_t sums[5] = {};
    // Bytes of the first pixel take a and c as zero. Starting the vector loop after them keeps its
    // loads at i - bpp inside the row. With n = 100 and bpp = 3, six blocks cover bytes 3 to 98
    // and byte 99 is left to the scalar loop.
    const size_t lead = std::min<size_t>(size_t(bpp), n);
    for (size_t i = 0; i < lead; ++i) {
        for (int f = 0; f < 5; ++f) {
            sums[f] += magnitude(uint8_t(cur[i] - predict(f, 0, prev[i], 0)));
        }
    }
    size_t i = lead;
#if defined(__SSE2__)
    __m128i lanes[5]
        = { _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128() };
    for (; i + 16 <= n; i += 16) {
        const Lanes l(cur, prev, i, bpp);
        lanes[0] = _mm_add_epi64(lanes[0], magnitudeSum(l.x));
        lanes[1] = _mm_add_epi64(lanes[1], magnitudeSum(_mm_sub_epi8(l.x, l.a)));
        lanes[2] = _mm_add_epi64(lanes[2], magnitudeSum(_mm_sub_epi8(l.x, l.b)));
        lanes[3] = _mm_add_epi64(lanes[3], magnitudeSum(_mm_sub_epi8(l.x, averageDown(l.a, l.b))));
        lanes[4] = _mm_add_epi64(lanes[4], magnitudeSum(_mm_sub_epi8(l.x, paethLanes(l.a, l.b, l.c))));
    }
    for (int f = 0; f < 5; ++f) {
        sums[f] += total(lanes[f]);
    }
#endif
    for (; i < n; ++i) {
        const uint8_t a = cur[i - bpp];
        const uint8_t b = prev[i];
        const uint8_t c = prev[i - bpp];
        for (int f = 0; f < 5; ++f) {
            sums[f] += magnitude(uint8_t(cur[i] - predict(f, a, b, c)));
        }
    }
    int best = 0;
    for (int f = 1; f < 5; ++f) {
        // The strict comparison leaves a tie with the lower filter number.
        if (sums[f] < sums[best]) {
            best = f;
        }
    }
    return best;
}

// The output must not overlap cur, because later bytes still read their unfiltered left neighbours
// from it.
void apply(int filter, const uint8_t* cur, const uint8_t* prev, size_t n, int bpp, uint8_t* to)
{
    to[0] = uint8_t(filter);
    uint8_t* out = to + 1;
    if (filter == 0) {
        std::memcpy(out, cur, n);
        return;
    }
    const size_t lead = std::min<size_t>(size_t(bpp), n);
    for (size_t i = 0; i < lead; ++i) {
        out[i] = uint8_t(cur[i] - predict(filter, 0, prev[i], 0));
    }
    size_t i = lead;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const Lanes l(cur, prev, i, bpp);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(l.x, predictLanes(filter, l)));
    }
#endif
    for (; i < n; ++i) {
        out[i] = uint8_t(cur[i] - predict(filter, cur[i - bpp], prev[i], prev[i - bpp]));
    }
}

} // namespace PngRowFilters
