#pragma once

#include <cstddef>
#include <cstdint>

// The five PNG row filters over rows of n sample bytes with bpp bytes per
// pixel; prev is the row above (zeros above the first row).
namespace PngRowFilters {

// The filter whose output has the smallest sum of magnitudes (bytes read as
// signed); the earlier filter wins a tie.
int cheapest(const uint8_t* cur, const uint8_t* prev, size_t n, int bpp);

// One row through one filter, behind its filter byte: n + 1 bytes at `to`.
void apply(int filter, const uint8_t* cur, const uint8_t* prev, size_t n, int bpp, uint8_t* to);

} // namespace PngRowFilters
